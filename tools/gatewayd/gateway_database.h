// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace yarro::gatewayd {

using Hash = std::array<std::uint8_t, 16>;

struct Account {
  std::string name;
  Hash passwordHash2{};  // MD5 of MD5 of the password's GBK bytes
  bool frozen = false;
  bool refused = false;
  std::string registeredAddress;  // IPv4 text; empty: any address
};

// A push waiting in the outbox: a system message (command 5) or a forced
// sign-out (command 7).
struct OutboxEntry {
  std::int64_t id = 0;
  std::string account;
  int command = 5;
  int kind = 1;
  std::string title, content, link;  // UTF-8
  int repeat = 1;                    // copies sent back to back each time
};

// The server's SQLite file: accounts, settings, the outbox of pushes and
// kicks, and the sessions the running server publishes. The admin commands
// and the running server use it at once; every write is its own transaction
// and both sides wait for each other's locks.
class GatewayDatabase {
 public:
  static std::optional<GatewayDatabase> Open(const std::string& file);
  GatewayDatabase(GatewayDatabase&&) noexcept;
  GatewayDatabase& operator=(GatewayDatabase&&) = delete;
  ~GatewayDatabase();

  // Accounts.
  bool AddAccount(const std::string& name, const Hash& passwordHash2);
  bool RemoveAccount(const std::string& name);
  bool SetAccountFlag(const std::string& name, const std::string& flag, bool on);  // "frozen" or "refused"
  bool SetRegisteredAddress(const std::string& name, const std::string& address);
  bool SetPasswordHash2(const std::string& name, const Hash& passwordHash2);
  std::optional<Account> FindAccount(const std::string& name);

  // Settings: text values under the names of `yarro-gatewayd set`.
  bool SetSetting(const std::string& key, const std::string& value);
  std::string Setting(const std::string& key);  // the default when unset

  // The outbox.
  std::int64_t AddPush(const OutboxEntry& entry);  // 0 on failure
  std::vector<OutboxEntry> PendingPushes();
  void MarkPush(std::int64_t id, const std::string& state);
  void CountPushSent(std::int64_t id);
  void CountPushAck(std::int64_t id);

  // The sessions, as published by the running server.
  void PublishSession(const std::string& account, const std::string& address);
  void RemoveSession(const std::string& account);
  void ClearSessions();

  // One line per account, session and push, for `yarro-gatewayd status`.
  std::vector<std::string> StatusLines();

 private:
  explicit GatewayDatabase(sqlite3* db) : db_(db) {}
  bool Run(const char* sql, const std::vector<std::string>& texts);

  sqlite3* db_ = nullptr;
};

// The setting names `set` accepts, with their defaults.
bool IsKnownSetting(const std::string& key);
std::string DefaultSetting(const std::string& key);

}  // namespace yarro::gatewayd
