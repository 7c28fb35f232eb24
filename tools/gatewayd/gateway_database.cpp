// SPDX-License-Identifier: MIT
#include "tools/gatewayd/gateway_database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/sqlite_statement.h"

namespace yarro::gatewayd {
namespace {

// The admin commands and the server share the file; a write waits this long
// for the other side's lock before it fails.
constexpr int kBusyTimeoutMs = 5000;
// The running server's batched writes wait at most this long (half a tick).
constexpr int kBatchBusyTimeoutMs = 50;

// Each CREATE runs on every open and leaves existing tables alone. An outbox row starts as
// 'pending' with no sends or acks, and sessions holds one address per account.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS accounts ("
    "  name TEXT PRIMARY KEY, password_hash2 BLOB NOT NULL,"
    "  frozen INTEGER NOT NULL DEFAULT 0, refused INTEGER NOT NULL DEFAULT 0,"
    "  registered_address TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS outbox ("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT, account TEXT NOT NULL, command INTEGER NOT NULL,"
    "  kind INTEGER NOT NULL DEFAULT 1, title TEXT NOT NULL DEFAULT '', content TEXT NOT NULL DEFAULT '',"
    "  link TEXT NOT NULL DEFAULT '', repeat INTEGER NOT NULL DEFAULT 1,"
    "  state TEXT NOT NULL DEFAULT 'pending', sends INTEGER NOT NULL DEFAULT 0,"
    "  acks INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS sessions (account TEXT PRIMARY KEY, address TEXT NOT NULL);";

// Added to files of earlier versions on open; those versions ignore them.
// finished_at: when the row reached acked, unacked or no-session (seconds
// since the epoch). The indexes serve the server's reads: an account's
// pending messages at its sign-in, and the finished rows past retention.
constexpr const char* kFinishedColumn = "ALTER TABLE outbox ADD COLUMN finished_at INTEGER";
// Rows that are already finished when the column is added get the migration time, so their
// retention counts from then.
constexpr const char* kStampOldFinishedRows =
    "UPDATE outbox SET finished_at = CAST(strftime('%s', 'now') AS INTEGER)"
    " WHERE state IN ('acked', 'unacked', 'no-session')";
// The second index covers finished rows only, which are the rows PruneFinished looks up by
// finished_at.
constexpr const char* kIndexes =
    "CREATE INDEX IF NOT EXISTS outbox_account_state ON outbox(account, state);"
    "CREATE INDEX IF NOT EXISTS outbox_finished ON outbox(finished_at) WHERE finished_at IS NOT NULL;";

// A row in one of these states gets finished_at; 'pending' and 'sent' do not.
bool IsFinishedState(const std::string& state) {
  return state == "acked" || state == "unacked" || state == "no-session";
}

bool HasColumn(sqlite3* db, const char* table, const char* column) {
  SqliteStatement info(db, (std::string("PRAGMA table_info(") + table + ")").c_str());
  while (info.ok() && info.Step() == SQLITE_ROW) {
    if (info.ColumnText(1) == column) return true;
  }
  return false;
}

// The first check runs without a lock, so a file that already has the column needs no write
// transaction. BEGIN IMMEDIATE takes the write lock before the second check, so two processes
// opening the same old file add the column only once. The column and its stamps commit together or
// not at all. The indexes come last because the second one names finished_at.
bool Migrate(sqlite3* db) {
  if (!HasColumn(db, "outbox", "finished_at")) {
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    // Another process may have added it while this one waited for the lock.
    const bool ok = HasColumn(db, "outbox", "finished_at") ||
                    (sqlite3_exec(db, kFinishedColumn, nullptr, nullptr, nullptr) == SQLITE_OK &&
                     sqlite3_exec(db, kStampOldFinishedRows, nullptr, nullptr, nullptr) == SQLITE_OK);
    if (sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK || !ok) return false;
  }
  return sqlite3_exec(db, kIndexes, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Columns are read in kEntryColumns' order. Only 'pending' sets pending, so a 'sent' or finished
// row reads as not pending.
OutboxEntry ReadEntry(const SqliteStatement& row) {
  OutboxEntry entry;
  entry.id = row.ColumnInt(0);
  entry.account = row.ColumnText(1);
  entry.command = static_cast<int>(row.ColumnInt(2));
  entry.kind = static_cast<int>(row.ColumnInt(3));
  entry.title = row.ColumnText(4);
  entry.content = row.ColumnText(5);
  entry.link = row.ColumnText(6);
  entry.repeat = static_cast<int>(row.ColumnInt(7));
  entry.pending = row.ColumnText(8) == "pending";
  return entry;
}

constexpr const char* kEntryColumns = "SELECT id, account, command, kind, title, content, link, repeat, state FROM outbox";

struct DefaultValue {
  const char* key;
  const char* value;
};

// keepalive-period is sent as it is stored, so any text can be tried on a
// client; the rest are read by the server.
constexpr DefaultValue kDefaults[] = {
    {"keepalive-period", "30"},
    {"maintenance", "0"},
    {"min-version", "1.0"},
    {"update-available", "0"},
    {"update-argument", ""},
    {"update-mandatory", "0"},
    {"duplicate-sign-in", "refuse"},
    {"password-refusal", ""},   // message sent with a refused password change
    {"sign-in-result", ""},     // a code to answer every sign-in with, for trials
    {"session-timeout", "120"}, // seconds of silence before a session is dropped
    // Bytes of replies kept for retransmitted requests; a request whose
    // reply would not fit is refused. A keep-alive's entry takes about 190
    // bytes, so 64 MiB holds the 8 s of some 40,000 requests a second.
    {"reply-cache-bytes", "67108864"},
    {"outbox-retention", "86400"},  // seconds a finished outbox row is kept
};

}  // namespace

// True only for a key listed in kDefaults; the set command accepts no other.
bool IsKnownSetting(const std::string& key) {
  return std::any_of(std::begin(kDefaults), std::end(kDefaults),
                     [&](const DefaultValue& d) { return key == d.key; });
}

// An unknown key gives the empty string, the same as a key whose default is empty, so only
// IsKnownSetting tells them apart.
std::string DefaultSetting(const std::string& key) {
  for (const auto& d : kDefaults) {
    if (key == d.key) return d.value;
  }
  return {};
}

std::optional<GatewayDatabase> GatewayDatabase::Open(const std::string& file) {
  // The file holds password hashes: it is made (or narrowed) to mode 0600
  // before SQLite opens it, so no other user can open it in between, and
  // SQLite gives its journal the file's own mode.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  // fchmod narrows a file that already existed with a wider mode; the mode given to open applies
  // only to a new file.
  const bool narrowed = ::fchmod(fd, 0600) == 0;
  ::close(fd);
  if (!narrowed) return std::nullopt;
  sqlite3* db = nullptr;
  // READWRITE without CREATE, since the file exists by now. sqlite3_open_v2 may return a handle
  // even on failure, and closing a null handle does nothing, so the handle is closed either way.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return std::nullopt;
  }
  // Admin commands keep this wait; ApplyWrites lowers it only for the length of one batch.
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // Write-ahead logging: the admin commands read while the server writes,
  // and a commit waits for one flush of the log instead of two of the
  // journal and the file. A power failure may lose the last commits, never the
  // file's consistency; the log files take the database's mode.
  if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK || !Migrate(db)) {
    sqlite3_close(db);
    return std::nullopt;
  }
  return GatewayDatabase(db);
}

// The moved-from object keeps a null handle, which sqlite3_close in its destructor ignores.
GatewayDatabase::GatewayDatabase(GatewayDatabase&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

GatewayDatabase::~GatewayDatabase() { sqlite3_close(db_); }

// Binds texts to ?1, ?2 and so on in order. Succeeds only when the statement finished and changed
// at least one row, which is how an UPDATE or DELETE naming no existing account returns false.
// ClearSessions on an empty table also returns false.
bool GatewayDatabase::Run(const char* sql, const std::vector<std::string>& texts) {
  SqliteStatement statement(db_, sql);
  if (!statement.ok()) return false;
  for (std::size_t i = 0; i < texts.size(); ++i) statement.BindText(static_cast<int>(i + 1), texts[i]);
  return statement.Step() == SQLITE_DONE && sqlite3_changes(db_) > 0;
}

bool GatewayDatabase::AddAccount(const std::string& name, const Hash& passwordHash2) {
  // There is no row count check here: a duplicate name breaks the primary key, so Step returns a
  // constraint error and the call fails.
  SqliteStatement insert(db_, "INSERT INTO accounts(name, password_hash2) VALUES (?1, ?2)");
  if (!insert.ok()) return false;
  insert.BindText(1, name);
  insert.BindBlob(2, passwordHash2.data(), passwordHash2.size());
  return insert.Step() == SQLITE_DONE;
}

bool GatewayDatabase::RemoveAccount(const std::string& name) {
  return Run("DELETE FROM accounts WHERE name = ?1", {name});
}

bool GatewayDatabase::SetAccountFlag(const std::string& name, const std::string& flag, bool on) {
  // Each flag and value maps to fixed SQL, so the column name never comes from the caller's text.
  // An unknown flag changes nothing and returns false.
  if (flag == "frozen") return Run(on ? "UPDATE accounts SET frozen = 1 WHERE name = ?1"
                                      : "UPDATE accounts SET frozen = 0 WHERE name = ?1", {name});
  if (flag == "refused") return Run(on ? "UPDATE accounts SET refused = 1 WHERE name = ?1"
                                       : "UPDATE accounts SET refused = 0 WHERE name = ?1", {name});
  return false;
}

bool GatewayDatabase::SetRegisteredAddress(const std::string& name, const std::string& address) {
  // texts[0] binds to ?1, so the name matches the WHERE clause and the address goes to ?2.
  return Run("UPDATE accounts SET registered_address = ?2 WHERE name = ?1", {name, address});
}

bool GatewayDatabase::SetPasswordHash2(const std::string& name, const Hash& passwordHash2) {
  SqliteStatement update(db_, "UPDATE accounts SET password_hash2 = ?2 WHERE name = ?1");
  if (!update.ok()) return false;
  update.BindText(1, name);
  update.BindBlob(2, passwordHash2.data(), passwordHash2.size());
  // Succeeds only when exactly one row changed, so a missing account returns false.
  return update.Step() == SQLITE_DONE && sqlite3_changes(db_) == 1;
}

std::optional<Account> GatewayDatabase::FindAccount(const std::string& name) {
  SqliteStatement select(db_,
                   "SELECT password_hash2, frozen, refused, registered_address FROM accounts WHERE name = ?1");
  if (!select.ok()) return std::nullopt;
  select.BindText(1, name);
  if (select.Step() != SQLITE_ROW) return std::nullopt;
  Account account;
  account.name = name;
  // The hash is copied only when the stored blob is exactly 16 bytes; any other length leaves
  // Account's own value.
  if (sqlite3_column_bytes(select.get(), 0) == 16) {
    std::memcpy(account.passwordHash2.data(), sqlite3_column_blob(select.get(), 0), 16);
  }
  account.frozen = select.ColumnInt(1) != 0;
  account.refused = select.ColumnInt(2) != 0;
  account.registeredAddress = select.ColumnText(3);
  return account;
}

bool GatewayDatabase::SetSetting(const std::string& key, const std::string& value) {
  // INSERT OR REPLACE both adds a key and overwrites one; in either case a row changes, so Run
  // returns true.
  return Run("INSERT OR REPLACE INTO settings(key, value) VALUES (?1, ?2)", {key, value});
}

std::int64_t GatewayDatabase::AddPush(const OutboxEntry& entry) {
  // state, sends, acks and finished_at take their column defaults: 'pending', 0, 0 and null.
  SqliteStatement insert(db_,
                   "INSERT INTO outbox(account, command, kind, title, content, link, repeat)"
                   " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  if (!insert.ok()) return 0;
  insert.BindText(1, entry.account);
  insert.BindInt(2, entry.command);
  insert.BindInt(3, entry.kind);
  insert.BindText(4, entry.title);
  insert.BindText(5, entry.content);
  insert.BindText(6, entry.link);
  insert.BindInt(7, entry.repeat);
  if (insert.Step() != SQLITE_DONE) return 0;
  return sqlite3_last_insert_rowid(db_);
}

// Holds only the keys that were set; keys never set are missing, and DefaultSetting supplies their
// values.
std::map<std::string, std::string> GatewayDatabase::StoredSettings() {
  std::map<std::string, std::string> settings;
  SqliteStatement select(db_, "SELECT key, value FROM settings");
  while (select.ok() && select.Step() == SQLITE_ROW) settings[select.ColumnText(0)] = select.ColumnText(1);
  return settings;
}

std::int64_t GatewayDatabase::DataVersion() {
  SqliteStatement select(db_, "PRAGMA data_version");
  return select.ok() && select.Step() == SQLITE_ROW ? select.ColumnInt(0) : -1;
}

std::int64_t GatewayDatabase::LastOutboxId() {
  SqliteStatement select(db_, "SELECT COALESCE(MAX(id), 0) FROM outbox");
  // Returns 0 for an empty outbox, so a later OutboxAfter from that id starts at the first row.
  return select.ok() && select.Step() == SQLITE_ROW ? select.ColumnInt(0) : 0;
}

std::vector<OutboxEntry> GatewayDatabase::OutboxAfter(std::int64_t id, int limit) {
  std::vector<OutboxEntry> entries;
  // Pages through the outbox by id, in every state. After a call that returned ids 6 to 9, passing
  // 9 gives the rows from 10 on, at most limit of them.
  SqliteStatement select(db_, (std::string(kEntryColumns) + " WHERE id > ?1 ORDER BY id LIMIT ?2").c_str());
  select.BindInt(1, id);
  select.BindInt(2, limit);
  while (select.ok() && select.Step() == SQLITE_ROW) entries.push_back(ReadEntry(select));
  return entries;
}

// Returns system messages only, oldest first; kicks never come back from here. The
// outbox_account_state index serves the lookup.
std::vector<OutboxEntry> GatewayDatabase::PendingMessagesOf(const std::string& account) {
  std::vector<OutboxEntry> entries;
  SqliteStatement select(
      db_, (std::string(kEntryColumns) + " WHERE account = ?1 AND state = 'pending' AND command = ?2 ORDER BY id")
               .c_str());
  select.BindText(1, account);
  select.BindInt(2, CMD_SYSTEM_MESSAGE);
  while (select.ok() && select.Step() == SQLITE_ROW) entries.push_back(ReadEntry(select));
  return entries;
}

// Kicks still pending or sent are marked no-session at nowSeconds, so they are not sent again.
// Messages marked sent go back to pending, where PendingMessagesOf finds them again. Pending
// messages stay as they are, and failures of either update are ignored.
void GatewayDatabase::SettleEarlierRun(std::int64_t nowSeconds) {
  SqliteStatement kicks(db_,
                        "UPDATE outbox SET state = 'no-session', finished_at = ?1"
                        " WHERE state IN ('pending', 'sent') AND command = ?2");
  kicks.BindInt(1, nowSeconds);
  kicks.BindInt(2, CMD_FORCED_SIGN_OUT);
  kicks.Step();
  SqliteStatement messages(db_, "UPDATE outbox SET state = 'pending' WHERE state = 'sent' AND command = ?1");
  messages.BindInt(1, CMD_SYSTEM_MESSAGE);
  messages.Step();
}

// The LIMIT in the subquery bounds how many rows one call deletes: with limit 500 and 1,200 rows
// past the cutoff, three calls clear them. Returns the number deleted, or 0 on failure.
int GatewayDatabase::PruneFinished(std::int64_t beforeSeconds, int limit) {
  SqliteStatement remove(db_,
                         "DELETE FROM outbox WHERE id IN (SELECT id FROM outbox"
                         " WHERE finished_at IS NOT NULL AND finished_at < ?1 LIMIT ?2)");
  remove.BindInt(1, beforeSeconds);
  remove.BindInt(2, limit);
  return remove.ok() && remove.Step() == SQLITE_DONE ? sqlite3_changes(db_) : 0;
}

bool GatewayDatabase::ApplyWrites(const std::vector<DatabaseWrite>& writes, std::int64_t nowSeconds) {
  if (writes.empty()) return true;
  // The server's loop waits for this: behind a lock it gives up soon and
  // tries again the next tick instead of holding back every datagram.
  sqlite3_busy_timeout(db_, kBatchBusyTimeoutMs);
  const bool ok = WriteBatch(writes, nowSeconds);
  // The normal wait is restored whether the batch succeeded or not.
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  return ok;
}

bool GatewayDatabase::WriteBatch(const std::vector<DatabaseWrite>& writes, std::int64_t nowSeconds) {
  // BEGIN IMMEDIATE takes the write lock up front, so the batch either waits within the busy
  // timeout here or fails before any write.
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  // Each statement is prepared once and reused for every write of its kind through bind, step and
  // reset.
  SqliteStatement state(db_, "UPDATE outbox SET state = ?2, finished_at = ?3 WHERE id = ?1");
  SqliteStatement sent(db_, "UPDATE outbox SET sends = sends + ?2 WHERE id = ?1");
  SqliteStatement ack(db_, "UPDATE outbox SET acks = acks + 1, state = 'acked', finished_at = ?2 WHERE id = ?1");
  // One session row per account: a new address replaces the old one.
  SqliteStatement publish(db_, "INSERT OR REPLACE INTO sessions(account, address) VALUES (?1, ?2)");
  SqliteStatement remove(db_, "DELETE FROM sessions WHERE account = ?1");
  bool ok = state.ok() && sent.ok() && ack.ok() && publish.ok() && remove.ok();
  for (const DatabaseWrite& write : writes) {
    // The first failed write stops the loop and the whole batch rolls back, so none of its writes
    // is kept.
    if (!ok) break;
    SqliteStatement* statement = nullptr;
    switch (write.kind) {
      case DatabaseWrite::Kind::kPushState:
        statement = &state;
        state.BindInt(1, write.id);
        state.BindText(2, write.text);
        if (IsFinishedState(write.text)) {
          state.BindInt(3, nowSeconds);
        } else {
          // sqlite3_reset keeps earlier bindings, so an unfinished state binds null explicitly
          // instead of inheriting the last finished_at.
          sqlite3_bind_null(state.get(), 3);
        }
        break;
      case DatabaseWrite::Kind::kPushSent:
        statement = &sent;
        sent.BindInt(1, write.id);
        sent.BindInt(2, write.count);
        break;
      case DatabaseWrite::Kind::kPushAck:
        statement = &ack;
        ack.BindInt(1, write.id);
        ack.BindInt(2, nowSeconds);
        break;
      case DatabaseWrite::Kind::kPublishSession:
        statement = &publish;
        publish.BindText(1, write.account);
        publish.BindText(2, write.text);
        break;
      case DatabaseWrite::Kind::kRemoveSession:
        statement = &remove;
        remove.BindText(1, write.account);
        break;
    }
    ok = statement->Step() == SQLITE_DONE;
    sqlite3_reset(statement->get());
  }
  if (ok && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

void GatewayDatabase::ClearSessions() { Run("DELETE FROM sessions", {}); }

// Three groups, in order: accounts by name, sessions by account, and outbox rows by id. Integer
// columns are printed in their text form.
std::vector<std::string> GatewayDatabase::StatusLines() {
  std::vector<std::string> lines;
  {
    SqliteStatement select(db_, "SELECT name, frozen, refused, registered_address FROM accounts ORDER BY name");
    while (select.ok() && select.Step() == SQLITE_ROW) {
      lines.push_back("account " + select.ColumnText(0) + " frozen=" + select.ColumnText(1) +
                      " refused=" + select.ColumnText(2) + " address=" + select.ColumnText(3));
    }
  }
  {
    SqliteStatement select(db_, "SELECT account, address FROM sessions ORDER BY account");
    while (select.ok() && select.Step() == SQLITE_ROW) {
      lines.push_back("session " + select.ColumnText(0) + " " + select.ColumnText(1));
    }
  }
  {
    SqliteStatement select(db_, "SELECT id, account, command, state, sends, acks FROM outbox ORDER BY id");
    while (select.ok() && select.Step() == SQLITE_ROW) {
      lines.push_back("push " + select.ColumnText(0) + " account=" + select.ColumnText(1) +
                      " command=" + select.ColumnText(2) + " state=" + select.ColumnText(3) +
                      " sends=" + select.ColumnText(4) + " acks=" + select.ColumnText(5));
    }
  }
  return lines;
}

}  // namespace yarro::gatewayd
