// SPDX-License-Identifier: MIT
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "tools/gatewayd/gateway_database.h"
#include "tools/gatewayd/pending_writes.h"
#include "tools/gatewayd/server_datagram.h"
#include "tools/gatewayd/session_table.h"
#include "tools/gatewayd/udp_socket.h"

namespace yarro::gatewayd {

// The pushes on their way: system messages and forced sign-outs sent and
// not yet acknowledged. Each is repeated once a second until acknowledged,
// a system message at most 30 times, a forced sign-out 5. The resend times
// wait in a queue in order of time, and an acknowledgement is found by its
// account and sequence number (system messages) or among the account's few
// kicks (forced sign-outs, whose acknowledgement has a sequence of its own),
// so no tick and no datagram looks at every push.
class PushScheduler {
 public:
  PushScheduler(const UdpSocket& socket, PendingWrites& writes) : socket_(socket), writes_(writes) {}

  bool InFlight(std::int64_t id) const { return pushes_.count(id) != 0; }
  std::size_t size() const { return pushes_.size(); }

  // Sends a system message of the outbox to `session`.
  void StartMessage(const OutboxEntry& entry, Session& session, std::uint64_t nowMs);
  // Sends command 7 to a session that has ended; it stays known only as a
  // push waiting for its acknowledgement. `outboxId` 0 for a kick by a
  // second sign-in.
  void ForceOut(const Session& session, std::int64_t outboxId, std::uint64_t nowMs);
  // The account has a new session, or its session moved to another port:
  // its messages in flight go out again under the session's key, to its
  // address, with new sequence numbers.
  void FollowSession(Session& session, std::uint64_t nowMs);
  // The account's session ended: its messages in flight wait in the outbox
  // for its next session.
  void SessionEnded(const std::string& account);

  void HandleAck(const ClientDatagram& ack, const sockaddr_in& from);
  // Resends what is due and gives up what has been sent often enough.
  void ResendDue(std::uint64_t nowMs);

 private:
  struct PushInFlight {
    OutboxEntry entry;
    sockaddr_in address{};
    Hash key{};
    std::uint16_t sequence = 0;
    std::uint64_t lastSentMs = 0;
    int sends = 0;
  };
  using SequenceKey = std::pair<std::string, std::uint16_t>;

  void Add(PushInFlight push, std::uint64_t nowMs);
  void Send(PushInFlight& push, std::uint64_t nowMs);
  void Forget(std::int64_t id);
  bool MatchesMessageAck(const PushInFlight& push, const ClientDatagram& ack) const;

  const UdpSocket& socket_;
  PendingWrites& writes_;
  std::unordered_map<std::int64_t, PushInFlight> pushes_;
  std::unordered_map<std::string, std::set<std::int64_t>> byAccount_;
  std::map<SequenceKey, std::int64_t> messageBySequence_;
  std::deque<std::pair<std::uint64_t, std::int64_t>> resendQueue_;  // due time, id; earliest first
  std::int64_t lastInternalId_ = 0;  // ids of kicks that are not in the outbox
};

}  // namespace yarro::gatewayd
