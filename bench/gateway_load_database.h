// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace yarro::bench {

// The load benchmark's side of the server's database file: made with the
// server's own admin command (so that its schema is the server's), then
// filled in bulk with SQL, because one admin command per account would take
// minutes for 20,000 accounts. Used before the server starts and, while it
// runs, to queue system messages as `yarro-gatewayd push` does.
class LoadDatabase {
 public:
  static std::string AccountName(int index);  // "cafe00042"
  static constexpr const char* kPassword = "load-password";

  // Makes `file` with `accounts` accounts, all with kPassword, and the
  // keep-alive period; nullopt (after a message) when anything fails.
  static std::optional<LoadDatabase> Create(const std::string& server, const std::string& file, int accounts,
                                            int periodSeconds);
  // Another connection to a file Create made.
  static std::optional<LoadDatabase> Open(const std::string& file);
  LoadDatabase(LoadDatabase&& other) noexcept;
  LoadDatabase& operator=(LoadDatabase&&) = delete;
  ~LoadDatabase();

  // `count` system messages in the state an acknowledged one ends in,
  // spread over the first `accounts` accounts, in one transaction.
  bool PrefillAcked(int count, int accounts);
  // Queues one system message for each account given, in one transaction;
  // their outbox ids in the same order (empty on failure).
  std::vector<std::int64_t> QueuePushes(const std::vector<std::string>& accounts);
  // Outbox rows by state.
  std::map<std::string, std::int64_t> CountByState();

 private:
  explicit LoadDatabase(sqlite3* db) : db_(db) {}
  bool Exec(const char* sql);
  bool HasColumn(const char* table, const char* column);

  sqlite3* db_ = nullptr;
};

}  // namespace yarro::bench
