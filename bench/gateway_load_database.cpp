// SPDX-License-Identifier: MIT
#include "bench/gateway_load_database.h"

#include <sqlite3.h>

#include <cstdio>
#include <utility>

#include "platform/sqlite_statement.h"
#include "tests/support/client_datagrams.h"
#include "tests/support/program_run.h"

namespace yarro::bench {
namespace {

// The server holds the file's write lock for one statement at a time; a
// batch of queued messages waits at most this long for it.
constexpr int kBusyTimeoutMs = 5000;

// Runs one admin command with the given standard input and treats exit code 0 as success; on
// failure it names only the program and its first argument, so argv needs at least two entries.
bool Admin(const std::vector<std::string>& argv, const std::string& input = "") {
  const test::ProgramResult result = test::RunProgram(argv, input);
  if (result.exitCode == 0) return true;
  std::fprintf(stderr, "gateway_load: `%s %s` failed\n", argv[0].c_str(), argv[1].c_str());
  return false;
}

}  // namespace

// Five zero-padded digits after the prefix, e.g. index 42 gives "cafe00042"; the 16-byte buffer
// holds that plus the terminator, and snprintf truncates anything longer.
std::string LoadDatabase::AccountName(int index) {
  char name[16];
  std::snprintf(name, sizeof name, "cafe%05d", index);
  return name;
}

std::optional<LoadDatabase> LoadDatabase::Create(const std::string& server, const std::string& file, int accounts,
                                                 int periodSeconds) {
  // The first account and the setting through the admin commands: they make
  // the file, its mode and the server's schema.
  if (!Admin({server, "account", "add", "--db", file, AccountName(0), "--password-stdin"},
             std::string(kPassword) + "\n") ||
      !Admin({server, "set", "--db", file, "keepalive-period", std::to_string(periodSeconds)})) {
    return std::nullopt;
  }
  // A second connection of its own, opened only after the admin commands have created the file,
  // since Open does not create one.
  std::optional<LoadDatabase> opened = Open(file);
  if (!opened) return std::nullopt;
  LoadDatabase& database = *opened;
  sqlite3* db = database.db_;

  // The rest of the accounts as the admin command writes them.
  const test::Bytes hash2 = test::PasswordHash2(kPassword);
  // All remaining accounts go in one transaction, so N accounts cost a single commit rather than
  // one per row; the loop starts at 1 because account 0 already exists.
  if (!database.Exec("BEGIN")) return std::nullopt;
  SqliteStatement insert(db, "INSERT INTO accounts(name, password_hash2) VALUES (?1, ?2)");
  for (int i = 1; i < accounts && insert.ok(); ++i) {
    insert.BindText(1, AccountName(i));
    insert.BindBlob(2, hash2.data(), hash2.size());
    if (insert.Step() != SQLITE_DONE) break;
    // Reset lets the same prepared statement be stepped again; the next iteration rebinds both
    // parameters.
    sqlite3_reset(insert.get());
  }
  if (!database.Exec("COMMIT")) {
    std::fprintf(stderr, "gateway_load: cannot add the accounts: %s\n", sqlite3_errmsg(db));
    return std::nullopt;
  }
  return opened;
}

// Opened read-write without create, so the file must already exist; a failed open can still
// allocate a handle, which is closed here.
std::optional<LoadDatabase> LoadDatabase::Open(const std::string& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    std::fprintf(stderr, "gateway_load: cannot open %s\n", file.c_str());
    return std::nullopt;
  }
  // Writes then wait up to kBusyTimeoutMs for the running server's lock instead of failing at once
  // with SQLITE_BUSY.
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  return LoadDatabase(db);
}

// The moved-from object is left holding null, so its destructor's sqlite3_close does nothing and
// the handle is closed exactly once.
LoadDatabase::LoadDatabase(LoadDatabase&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

LoadDatabase::~LoadDatabase() { sqlite3_close(db_); }

bool LoadDatabase::Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool LoadDatabase::HasColumn(const char* table, const char* column) {
  SqliteStatement info(db_, (std::string("PRAGMA table_info(") + table + ")").c_str());
  while (info.ok() && info.Step() == SQLITE_ROW) {
    if (info.ColumnText(1) == column) return true;
  }
  return false;
}

bool LoadDatabase::PrefillAcked(int count, int accounts) {
  // A server that keeps the time a message was finished (to drop it after
  // the outbox retention) finds these finished now.
  const bool timed = HasColumn("outbox", "finished_at");
  if (!Exec("BEGIN")) return false;
  SqliteStatement insert(db_, timed ? "INSERT INTO outbox(account, command, kind, title, content, state, sends, acks,"
                                      " finished_at) VALUES (?1, 5, 1, ?2, 'Delivered before the benchmark started.',"
                                      " 'acked', 1, 1, CAST(strftime('%s', 'now') AS INTEGER))"
                                    : "INSERT INTO outbox(account, command, kind, title, content, state, sends, acks)"
                                      " VALUES (?1, 5, 1, ?2, 'Delivered before the benchmark started.', 'acked', 1, 1)");
  bool ok = insert.ok();
  for (int i = 0; i < count && ok; ++i) {
    // Messages are dealt round-robin over the accounts: with count 5 and accounts 2, they go to
    // cafe00000, cafe00001, cafe00000, cafe00001, cafe00000.
    insert.BindText(1, AccountName(i % accounts));
    insert.BindText(2, "Old notice " + std::to_string(i));
    ok = insert.Step() == SQLITE_DONE;
    sqlite3_reset(insert.get());
  }
  if (!ok) {
    std::fprintf(stderr, "gateway_load: cannot fill the outbox: %s\n", sqlite3_errmsg(db_));
    Exec("ROLLBACK");
    return false;
  }
  return Exec("COMMIT");
}

std::vector<std::int64_t> LoadDatabase::QueuePushes(const std::vector<std::string>& accounts) {
  std::vector<std::int64_t> ids;
  // BEGIN IMMEDIATE takes the write lock up front, so the busy timeout is spent waiting here
  // rather than partway through the batch.
  if (accounts.empty() || !Exec("BEGIN IMMEDIATE")) return ids;
  SqliteStatement insert(db_,
                         "INSERT INTO outbox(account, command, kind, title, content, link)"
                         " VALUES (?1, 5, 1, 'Load notice', 'A message queued by the load benchmark.', '')");
  for (const std::string& account : accounts) {
    insert.BindText(1, account);
    // Any failed insert rolls the whole batch back and returns no ids, so callers see either every
    // message queued, with ids in the order of `accounts`, or none.
    if (!insert.ok() || insert.Step() != SQLITE_DONE) {
      Exec("ROLLBACK");
      return {};
    }
    ids.push_back(sqlite3_last_insert_rowid(db_));
    sqlite3_reset(insert.get());
  }
  if (!Exec("COMMIT")) return {};
  return ids;
}

// Rows per outbox state, keyed by the state text; std::map yields them sorted by that name.
std::map<std::string, std::int64_t> LoadDatabase::CountByState() {
  std::map<std::string, std::int64_t> counts;
  SqliteStatement select(db_, "SELECT state, count(*) FROM outbox GROUP BY state");
  while (select.ok() && select.Step() == SQLITE_ROW) counts[select.ColumnText(0)] = select.ColumnInt(1);
  return counts;
}

}  // namespace yarro::bench
