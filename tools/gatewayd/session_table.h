// SPDX-License-Identifier: MIT
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tools/gatewayd/gateway_database.h"
#include "tools/gatewayd/pending_writes.h"

namespace yarro::gatewayd {

struct Session {
  std::string account;
  sockaddr_in address{};
  Hash key{};
  std::uint16_t nextPushSequence = 1;
  std::uint64_t lastSeenMs = 0;
  // The newest request sequence number seen from the client; only a
  // newer one may move the session to another port.
  std::uint16_t lastSequence = 0;
  Hash machineId{};  // the sign-in block's; all zeros when the client had none

  // The number for the next push; 0 is skipped, as the client skips it.
  std::uint16_t TakePushSequence();
};

// One session per signed-in account, published in the database's sessions
// table (through the queued writes). Silence is found without looking at
// every session: each time a session is heard from, its account and the
// time go to the back of a queue, so the queue's front holds the oldest
// times; an entry whose session has been heard from since is stale and is
// dropped when it reaches the front.
class SessionTable {
 public:
  explicit SessionTable(PendingWrites& writes) : writes_(writes) {}

  // Called with the account of every session that ends (signed out, kicked,
  // replaced by another machine's sign-in, expired), after it is gone.
  void OnEnded(std::function<void(const std::string&)> handler) { onEnded_ = std::move(handler); }

  Session* Find(const std::string& account);
  // Makes `session` the account's one session (an earlier one is replaced
  // without OnEnded: the account is still signed in) and publishes it.
  Session& Open(Session session, const std::string& description, std::uint64_t nowMs);
  void Touch(Session& session, std::uint64_t nowMs);
  void End(const std::string& account);
  // Ends the sessions silent for more than `timeoutMs`; their accounts.
  std::vector<std::string> EndSilent(std::uint64_t nowMs, std::uint64_t timeoutMs);

  std::size_t size() const { return sessions_.size(); }

 private:
  PendingWrites& writes_;
  std::function<void(const std::string&)> onEnded_;
  std::unordered_map<std::string, Session> sessions_;
  std::deque<std::pair<std::uint64_t, std::string>> byLastSeen_;  // oldest first
};

}  // namespace yarro::gatewayd
