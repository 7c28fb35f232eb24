// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/commands.h"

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
  int command = CMD_SYSTEM_MESSAGE;
  int kind = 1;
  std::string title, content, link;  // UTF-8
  int repeat = 1;                    // copies sent back to back each time
  bool pending = true;               // state 'pending': not yet handed to a session
};

// A change the running server makes to the outbox or the sessions table.
// The server queues them while it handles datagrams and writes a tick's
// worth in one transaction (ApplyWrites).
struct DatabaseWrite {
  enum class Kind {
    kPushState,       // `id` to state `text`; acked, unacked and no-session rows are finished
    kPushSent,        // `count` more copies of `id` sent
    kPushAck,         // `id` acknowledged (and finished)
    kPublishSession,  // `account` signed in, described by `text`
    kRemoveSession,   // `account`'s session ended
  };
  Kind kind = Kind::kPushState;
  std::int64_t id = 0;
  int count = 0;
  std::string account;
  std::string text;
};

// The server's SQLite file: accounts, settings, the outbox of pushes and
// kicks, and the sessions the running server publishes. The admin commands
// and the running server use it at once; an admin write is its own
// transaction, the server's are batched (ApplyWrites), and both sides wait
// for each other's locks.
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

  // All stored settings; the ones never set are absent.
  std::map<std::string, std::string> StoredSettings();
  // Changes whenever another connection (an admin command) commits; -1 on
  // failure.
  std::int64_t DataVersion();

  // The outbox. The running server reads only what can have changed: rows
  // added since the last one it saw, and an account's pending messages
  // when it signs in. Rows finish (acked, unacked, no-session) with the
  // time in `finished_at` and are deleted after the retention.
  std::int64_t AddPush(const OutboxEntry& entry);  // 0 on failure
  std::int64_t LastOutboxId();
  // Up to `limit` rows with an id above `id`, in order of id.
  std::vector<OutboxEntry> OutboxAfter(std::int64_t id, int limit);
  std::vector<OutboxEntry> PendingMessagesOf(const std::string& account);
  // What an earlier run left in flight: its sessions are gone, so its kicks
  // have nothing to end, and its messages on the way ("sent", never
  // acknowledged) wait again for their account's next sign-in.
  void SettleEarlierRun(std::int64_t nowSeconds);
  // Deletes up to `limit` rows finished before `beforeSeconds`; the count.
  int PruneFinished(std::int64_t beforeSeconds, int limit);

  // Writes `writes` in order in one transaction; false (and nothing
  // written) when the file stays locked past a short wait or a write fails.
  bool ApplyWrites(const std::vector<DatabaseWrite>& writes, std::int64_t nowSeconds);

  // The sessions, as published by the running server.
  void ClearSessions();

  // One line per account, session and push, for `yarro-gatewayd status`.
  std::vector<std::string> StatusLines();

 private:
  explicit GatewayDatabase(sqlite3* db) : db_(db) {}
  bool Run(const char* sql, const std::vector<std::string>& texts);
  bool WriteBatch(const std::vector<DatabaseWrite>& writes, std::int64_t nowSeconds);

  sqlite3* db_ = nullptr;
};

// The setting names `set` accepts, with their defaults.
bool IsKnownSetting(const std::string& key);
std::string DefaultSetting(const std::string& key);

}  // namespace yarro::gatewayd
