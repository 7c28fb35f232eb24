// SPDX-License-Identifier: MIT
#include "platform/registry.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/builtin_settings.h"
#include "platform/sqlite_statement.h"

namespace yarro {
namespace {

// How long a call waits for another process that holds the file's write
// lock. Transactions here are a few rows, so 5 s means something is stuck.
constexpr int kBusyTimeoutMs = 5000;

// Keys and values live in separate tables with no foreign key between them. Both key_path and name
// use NOCASE, which folds only ASCII letters, so names differing in non-ASCII case stay distinct.
// IF NOT EXISTS lets every open run this harmlessly.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS registry_keys ("
    "  path TEXT PRIMARY KEY COLLATE NOCASE);"
    "CREATE TABLE IF NOT EXISTS registry_values ("
    "  key_path TEXT NOT NULL COLLATE NOCASE,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  PRIMARY KEY (key_path, name));";

// "SOFTWARE\Yarro\" and "SOFTWARE\Yarro" name the same key.
std::string NormalizePath(std::string path) {
  while (!path.empty() && path.back() == '\\') path.pop_back();
  // Strips every trailing backslash, so "A\\\\" becomes "A" and a lone "\\" becomes the empty
  // path. Letter case is left to the NOCASE collation.
  return path;
}

// True only on SQLITE_OK; SQLite's error message is not collected.
bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Makes the store's directory and file (mode 0600, before SQLite ever writes
// to it) and opens it with its tables in place.
sqlite3* OpenStore() {
  const std::filesystem::path file = RegistryFilePath();
  std::error_code ec;
  // A failure here is ignored: the open below then fails and returns nullptr.
  std::filesystem::create_directories(file.parent_path(), ec);
  // The file is made here with 0600 so SQLite never creates it under the umask's wider default;
  // the fchmod that follows narrows an existing file too.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  ::fchmod(fd, 0600);
  ::close(fd);

  sqlite3* db = nullptr;
  // No SQLITE_OPEN_CREATE is needed because the file exists by now. The handle is closed even on
  // failure, since open_v2 may still allocate one.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  if (!Exec(db, kSchema)) {
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

// The lookup goes through the column's NOCASE collation, so "software\\yarro" finds
// "SOFTWARE\\Yarro". A statement that fails to prepare reads as a missing key.
bool KeyExists(sqlite3* db, const std::string& path) {
  SqliteStatement select(db, "SELECT 1 FROM registry_keys WHERE path = ?1");
  if (!select.ok()) return false;
  select.BindText(1, path);
  return select.Step() == SQLITE_ROW;
}

}  // namespace

std::string RegistryFilePath() { return YarroHome() + "/registry.db"; }

RegistryKey::RegistryKey(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

// The moved-from object keeps a null handle, and sqlite3_close on null does nothing, so its
// destructor is harmless.
RegistryKey::RegistryKey(RegistryKey&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), path_(std::move(other.path_)) {}

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept {
  if (this != &other) {
    // The target's own connection is closed before it takes the other's.
    sqlite3_close(db_);
    db_ = std::exchange(other.db_, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

RegistryKey::~RegistryKey() { sqlite3_close(db_); }

std::optional<RegistryKey> RegistryKey::Create(const std::string& path, bool* created) {
  if (created != nullptr) *created = false;
  sqlite3* db = OpenStore();
  if (db == nullptr) return std::nullopt;
  // The key owns db from here on, so every early return below closes the connection through its
  // destructor.
  RegistryKey key(db, NormalizePath(path));

  // IMMEDIATE takes the write lock up front, so two processes creating the
  // same key agree on which of them made it.
  if (!Exec(db, "BEGIN IMMEDIATE")) return std::nullopt;
  SqliteStatement insert(db, "INSERT OR IGNORE INTO registry_keys(path) VALUES (?1)");
  if (!insert.ok()) {
    Exec(db, "ROLLBACK");
    return std::nullopt;
  }
  insert.BindText(1, key.path_);
  if (insert.Step() != SQLITE_DONE) {
    Exec(db, "ROLLBACK");
    return std::nullopt;
  }
  // INSERT OR IGNORE changes no row when the key already exists, so made is true only for the
  // process whose insert landed inside the write lock.
  const bool made = sqlite3_changes(db) == 1;
  if (!Exec(db, "COMMIT")) {
    Exec(db, "ROLLBACK");
    return std::nullopt;
  }
  // `created` is set only after the commit, so a failed call leaves it false.
  if (created != nullptr) *created = made;
  return key;
}

std::optional<RegistryKey> RegistryKey::OpenExisting(const std::string& path) {
  sqlite3* db = OpenStore();
  if (db == nullptr) return std::nullopt;
  RegistryKey key(db, NormalizePath(path));
  if (!KeyExists(db, key.path_)) return std::nullopt;
  return key;
}

bool RegistryKey::BeginBatch() {
  // Batches do not nest: a second BeginBatch fails, as does one whose write lock is not granted
  // within the busy timeout.
  if (db_ == nullptr || batch_ || !Exec(db_, "BEGIN IMMEDIATE")) return false;
  batch_ = true;
  batchFailed_ = false;
  return true;
}

bool RegistryKey::CommitBatch() {
  if (!batch_) return false;
  // batch_ is cleared before committing, so later Set calls run in their own transactions even
  // when this commit fails and rolls back.
  batch_ = false;
  if (!batchFailed_ && Exec(db_, "COMMIT")) return true;
  Exec(db_, "ROLLBACK");
  return false;
}

bool RegistryKey::Set(const std::string& name, RegistryType type, const void* data, std::size_t size) {
  // The limit fits the int length that SQLite's bind takes. Inside a batch, the failure also dooms
  // the commit.
  if (db_ == nullptr || size > 0x7FFFFFFF) {
    if (batch_) batchFailed_ = true;
    return false;
  }
  if (!batch_ && !Exec(db_, "BEGIN IMMEDIATE")) return false;
  // The key's row is ensured with each value, so a written value always has a key that
  // OpenExisting can find.
  SqliteStatement key(db_, "INSERT OR IGNORE INTO registry_keys(path) VALUES (?1)");
  SqliteStatement value(db_,
                  "INSERT OR REPLACE INTO registry_values(key_path, name, type, data) VALUES (?1, ?2, ?3, ?4)");
  bool ok = key.ok() && value.ok();
  if (ok) {
    key.BindText(1, path_);
    ok = key.Step() == SQLITE_DONE;
  }
  if (ok) {
    value.BindText(1, path_);
    value.BindText(2, name);
    value.BindInt(3, static_cast<std::int64_t>(type));
    value.BindBlob(4, data, size);
    ok = value.Step() == SQLITE_DONE;
  }
  // Inside a batch nothing is committed here; a failure is only recorded for CommitBatch.
  if (batch_) {
    batchFailed_ = batchFailed_ || !ok;
    return ok;
  }
  if (ok && Exec(db_, "COMMIT")) return true;
  Exec(db_, "ROLLBACK");
  return false;
}

bool RegistryKey::SetString(const std::string& name, const std::string& value) {
  return Set(name, RegistryType::REG_SZ, value.data(), value.size());
}

bool RegistryKey::SetBinary(const std::string& name, const void* data, std::size_t size) {
  return Set(name, RegistryType::REG_BINARY, data, size);
}

// Worked case: a REG_SZ value "abc" is a 3-byte blob and needs 4. With room 4, "abc\0" is copied.
// With room 3, the result is false and *size becomes 4, with nothing copied. A null `size`
// succeeds only as a type-only query with null `data`.
bool RegistryKey::Query(const std::string& name, RegistryType* type, void* data, std::uint32_t* size) const {
  if (db_ == nullptr) return false;
  SqliteStatement select(db_, "SELECT type, data FROM registry_values WHERE key_path = ?1 AND name = ?2");
  if (!select.ok()) return false;
  select.BindText(1, path_);
  select.BindText(2, name);
  if (select.Step() != SQLITE_ROW) return false;

  const auto storedType = static_cast<RegistryType>(sqlite3_column_int(select.get(), 0));
  // The blob pointer stays valid only until `select` is finalized, so the copy must happen before
  // this function returns.
  const void* blob = sqlite3_column_blob(select.get(), 1);
  const auto blobSize = static_cast<std::uint32_t>(sqlite3_column_bytes(select.get(), 1));
  const bool terminated = storedType == RegistryType::REG_SZ;
  const std::uint32_t needed = blobSize + (terminated ? 1u : 0u);

  if (type != nullptr) *type = storedType;
  if (size == nullptr) return data == nullptr;
  const std::uint32_t room = *size;
  *size = needed;
  if (data == nullptr) return true;
  if (room < needed) return false;
  if (blobSize > 0) std::memcpy(data, blob, blobSize);
  if (terminated) static_cast<std::uint8_t*>(data)[blobSize] = 0;
  return true;
}

std::optional<std::string> RegistryKey::GetString(const std::string& name) const {
  RegistryType type{};
  std::uint32_t size = 0;
  // Two separate reads: if the value grows between them, the second read fails for lack of room
  // and the result is nullopt.
  if (!Query(name, &type, nullptr, &size) || type != RegistryType::REG_SZ) return std::nullopt;
  std::string text(size, '\0');
  if (!Query(name, &type, text.data(), &size) || type != RegistryType::REG_SZ) return std::nullopt;
  // Drops the terminating zero counted in size, so 4 becomes 3 for "abc".
  text.resize(size > 0 ? size - 1 : 0);
  return text;
}

std::optional<std::vector<std::uint8_t>> RegistryKey::GetBinary(const std::string& name) const {
  RegistryType type{};
  std::uint32_t size = 0;
  if (!Query(name, &type, nullptr, &size) || type != RegistryType::REG_BINARY) return std::nullopt;
  // For an empty value, bytes.data() may be null, which makes the second Query a length probe that
  // succeeds with size 0.
  std::vector<std::uint8_t> bytes(size);
  if (!Query(name, &type, bytes.data(), &size) || type != RegistryType::REG_BINARY) return std::nullopt;
  bytes.resize(size);
  return bytes;
}

bool RegistryKey::DeleteValue(const std::string& name) {
  if (db_ == nullptr) return false;
  SqliteStatement remove(db_, "DELETE FROM registry_values WHERE key_path = ?1 AND name = ?2");
  if (!remove.ok()) return false;
  remove.BindText(1, path_);
  remove.BindText(2, name);
  // True only when exactly one row went. The key's row remains even after its last value is
  // deleted.
  return remove.Step() == SQLITE_DONE && sqlite3_changes(db_) == 1;
}

}  // namespace yarro
