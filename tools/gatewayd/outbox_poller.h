// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_set>

#include "tools/gatewayd/gateway_database.h"
#include "tools/gatewayd/pending_writes.h"
#include "tools/gatewayd/push_scheduler.h"
#include "tools/gatewayd/server_settings.h"
#include "tools/gatewayd/session_table.h"

namespace yarro::gatewayd {

// What the loop does with the outbox once per tick. Only the server and
// `push`/`kick` write the outbox, and those only add rows, so the server
// reads just what can be new to it: the rows added since the last one it
// saw, and the pending messages of an account that has just signed in.
// Rows that have finished (acked, unacked, no-session) are deleted once
// they are older than `outbox-retention`.
class OutboxPoller {
 public:
  OutboxPoller(GatewayDatabase& database, SessionTable& sessions, PushScheduler& pushes, PendingWrites& writes)
      : database_(database), sessions_(sessions), pushes_(pushes), writes_(writes) {}

  // At start-up: an earlier run's pending kicks have no session to end.
  void Start();
  // Its pending messages are sent at the next tick (or, after a burst of
  // sign-ins, one of the next few).
  void AccountSignedIn(const std::string& account);
  // Writes the tick's queued changes, then sends what is new.
  void Tick(std::uint64_t nowMs, const ServerSettings& settings);

 private:
  void SendPendingOfSignedIn(std::uint64_t nowMs);
  void TakeNewRows(std::uint64_t nowMs);
  void Prune(std::uint64_t nowMs, const ServerSettings& settings);

  GatewayDatabase& database_;
  SessionTable& sessions_;
  PushScheduler& pushes_;
  PendingWrites& writes_;
  std::deque<std::string> signedIn_;  // in order of sign-in, each once
  std::unordered_set<std::string> waiting_;
  std::int64_t lastId_ = 0;
  std::uint64_t lastPruneMs_ = 0;
  bool writeFailed_ = false;
};

}  // namespace yarro::gatewayd
