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
};

}  // namespace

bool IsKnownSetting(const std::string& key) {
  return std::any_of(std::begin(kDefaults), std::end(kDefaults),
                     [&](const DefaultValue& d) { return key == d.key; });
}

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
  const bool narrowed = ::fchmod(fd, 0600) == 0;
  ::close(fd);
  if (!narrowed) return std::nullopt;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return std::nullopt;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  if (sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return std::nullopt;
  }
  return GatewayDatabase(db);
}

GatewayDatabase::GatewayDatabase(GatewayDatabase&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

GatewayDatabase::~GatewayDatabase() { sqlite3_close(db_); }

bool GatewayDatabase::Run(const char* sql, const std::vector<std::string>& texts) {
  SqliteStatement statement(db_, sql);
  if (!statement.ok()) return false;
  for (std::size_t i = 0; i < texts.size(); ++i) statement.BindText(static_cast<int>(i + 1), texts[i]);
  return statement.Step() == SQLITE_DONE && sqlite3_changes(db_) > 0;
}

bool GatewayDatabase::AddAccount(const std::string& name, const Hash& passwordHash2) {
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
  if (flag == "frozen") return Run(on ? "UPDATE accounts SET frozen = 1 WHERE name = ?1"
                                      : "UPDATE accounts SET frozen = 0 WHERE name = ?1", {name});
  if (flag == "refused") return Run(on ? "UPDATE accounts SET refused = 1 WHERE name = ?1"
                                       : "UPDATE accounts SET refused = 0 WHERE name = ?1", {name});
  return false;
}

bool GatewayDatabase::SetRegisteredAddress(const std::string& name, const std::string& address) {
  return Run("UPDATE accounts SET registered_address = ?2 WHERE name = ?1", {name, address});
}

bool GatewayDatabase::SetPasswordHash2(const std::string& name, const Hash& passwordHash2) {
  SqliteStatement update(db_, "UPDATE accounts SET password_hash2 = ?2 WHERE name = ?1");
  if (!update.ok()) return false;
  update.BindText(1, name);
  update.BindBlob(2, passwordHash2.data(), passwordHash2.size());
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
  if (sqlite3_column_bytes(select.get(), 0) == 16) {
    std::memcpy(account.passwordHash2.data(), sqlite3_column_blob(select.get(), 0), 16);
  }
  account.frozen = select.ColumnInt(1) != 0;
  account.refused = select.ColumnInt(2) != 0;
  account.registeredAddress = select.ColumnText(3);
  return account;
}

bool GatewayDatabase::SetSetting(const std::string& key, const std::string& value) {
  return Run("INSERT OR REPLACE INTO settings(key, value) VALUES (?1, ?2)", {key, value});
}

std::string GatewayDatabase::Setting(const std::string& key) {
  SqliteStatement select(db_, "SELECT value FROM settings WHERE key = ?1");
  if (select.ok()) {
    select.BindText(1, key);
    if (select.Step() == SQLITE_ROW) return select.ColumnText(0);
  }
  return DefaultSetting(key);
}

std::int64_t GatewayDatabase::AddPush(const OutboxEntry& entry) {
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

std::vector<OutboxEntry> GatewayDatabase::PendingPushes() {
  std::vector<OutboxEntry> entries;
  SqliteStatement select(db_,
                   "SELECT id, account, command, kind, title, content, link, repeat FROM outbox"
                   " WHERE state = 'pending' ORDER BY id");
  if (!select.ok()) return entries;
  while (select.Step() == SQLITE_ROW) {
    OutboxEntry entry;
    entry.id = select.ColumnInt(0);
    entry.account = select.ColumnText(1);
    entry.command = static_cast<int>(select.ColumnInt(2));
    entry.kind = static_cast<int>(select.ColumnInt(3));
    entry.title = select.ColumnText(4);
    entry.content = select.ColumnText(5);
    entry.link = select.ColumnText(6);
    entry.repeat = static_cast<int>(select.ColumnInt(7));
    entries.push_back(std::move(entry));
  }
  return entries;
}

void GatewayDatabase::MarkPush(std::int64_t id, const std::string& state) {
  SqliteStatement update(db_, "UPDATE outbox SET state = ?2 WHERE id = ?1");
  if (!update.ok()) return;
  update.BindInt(1, id);
  update.BindText(2, state);
  update.Step();
}

void GatewayDatabase::CountPushSent(std::int64_t id) {
  SqliteStatement update(db_, "UPDATE outbox SET sends = sends + 1 WHERE id = ?1");
  if (!update.ok()) return;
  update.BindInt(1, id);
  update.Step();
}

void GatewayDatabase::CountPushAck(std::int64_t id) {
  SqliteStatement update(db_, "UPDATE outbox SET acks = acks + 1, state = 'acked' WHERE id = ?1");
  if (!update.ok()) return;
  update.BindInt(1, id);
  update.Step();
}

void GatewayDatabase::PublishSession(const std::string& account, const std::string& address) {
  Run("INSERT OR REPLACE INTO sessions(account, address) VALUES (?1, ?2)", {account, address});
}

void GatewayDatabase::RemoveSession(const std::string& account) {
  Run("DELETE FROM sessions WHERE account = ?1", {account});
}

void GatewayDatabase::ClearSessions() { Run("DELETE FROM sessions", {}); }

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
