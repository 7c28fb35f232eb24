// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace yarro {

// Value types of the settings store, with the numbers the desktop registry
// gives them.
enum class RegistryType : std::uint32_t {
  REG_SZ = 1,      // text; read back with a terminating zero byte
  REG_BINARY = 3,  // raw bytes
};

// One key of the settings store ("the registry"): a typed key-value store in
// the SQLite file $YARRO_HOME/registry.db (mode 0600). Key paths keep their
// backslashes ("SOFTWARE\Yarro\"); a trailing backslash and letter case do not
// matter. The value named "" is the key's default value.
//
// Every call is one SQLite transaction, and a second process using the same
// file waits for it (busy timeout) instead of failing, so the client and its
// updater can both use the store.
class RegistryKey {
 public:
  // Opens the key, creating it (and the store file and its directory) when
  // missing. `created` tells whether this call made the key. nullopt when the
  // store cannot be opened.
  static std::optional<RegistryKey> Create(const std::string& path, bool* created = nullptr);
  // Opens the key only if it exists.
  static std::optional<RegistryKey> OpenExisting(const std::string& path);

  RegistryKey(RegistryKey&&) noexcept;
  RegistryKey& operator=(RegistryKey&&) noexcept;
  ~RegistryKey();

  bool SetString(const std::string& name, const std::string& value);
  bool SetBinary(const std::string& name, const void* data, std::size_t size);

  // Reads a value as the desktop registry does. On entry `size` is the room
  // at `data`; on return it is the value's length (a REG_SZ value counts its
  // terminating zero). False when the value is missing, or when the room is
  // too small (nothing is copied then, `size` tells the room needed). `data`
  // may be null to ask only for the type and length.
  bool Query(const std::string& name, RegistryType* type, void* data, std::uint32_t* size) const;

  // Conveniences over Query: nullopt when missing or of the other type.
  std::optional<std::string> GetString(const std::string& name) const;
  std::optional<std::vector<std::uint8_t>> GetBinary(const std::string& name) const;

  // False when there was no such value.
  bool DeleteValue(const std::string& name);

  // Several writes as one transaction, so they cost one sync of the file
  // and land together or not at all: Set calls between BeginBatch and
  // CommitBatch join it. CommitBatch is false, keeping none of them, when
  // any of them failed.
  bool BeginBatch();
  bool CommitBatch();

  const std::string& path() const { return path_; }

 private:
  RegistryKey(sqlite3* db, std::string path);
  bool Set(const std::string& name, RegistryType type, const void* data, std::size_t size);

  sqlite3* db_ = nullptr;
  std::string path_;
  bool batch_ = false;
  bool batchFailed_ = false;
};

// The store's file: $YARRO_HOME/registry.db.
std::string RegistryFilePath();

}  // namespace yarro
