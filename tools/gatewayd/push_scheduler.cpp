// SPDX-License-Identifier: MIT
#include "tools/gatewayd/push_scheduler.h"

#include <algorithm>
#include <vector>

#include "protocol/body_layout.h"
#include "protocol/byte_order.h"
#include "protocol/commands.h"
#include "tools/gatewayd/log_text.h"
#include "tools/gatewayd/wire_text.h"

namespace yarro::gatewayd {
namespace {

// Each send books a check this many milliseconds later. A push is sent again only if nothing newer
// has replaced that slot.
constexpr std::uint64_t kPushResendMs = 1000;
// ResendDue gives a push up once its sends reach this limit. A forced sign-out uses kMaxKickSends
// instead.
constexpr int kMaxMessageSends = 30;
constexpr int kMaxKickSends = 5;
// --repeat: copies sent back to back each time.
constexpr int kMaxCopies = 10;

// A system message has a fixed-length area holding the id (32 bits) and kind (16 bits),
// big-endian, followed by the title, content and link as wire text. MatchesMessageAck compares the
// id at the same 32-bit width.
std::vector<std::uint8_t> PushBody(const OutboxEntry& entry) {
  if (entry.command != CMD_SYSTEM_MESSAGE) return {0};  // a forced sign-out: any one byte
  std::vector<std::uint8_t> plain(body_layout::kMessageTitleLength, 0);
  WriteBig32(static_cast<std::uint32_t>(entry.id), &plain[body_layout::kMessageId]);
  WriteBig16(static_cast<std::uint16_t>(entry.kind), &plain[body_layout::kMessageKind]);
  AppendText(plain, WireText(entry.title));
  AppendText(plain, WireText(entry.content));
  AppendText(plain, WireText(entry.link));
  return plain;
}

}  // namespace

// The push is indexed by account and, for a system message, by (account, sequence). Send then gets
// the stored copy inside pushes_, so lastSentMs and sends update the entry the scheduler keeps.
void PushScheduler::Add(PushInFlight push, std::uint64_t nowMs) {
  const std::int64_t id = push.entry.id;
  byAccount_[push.entry.account].insert(id);
  if (push.entry.command == CMD_SYSTEM_MESSAGE) messageBySequence_[{push.entry.account, push.sequence}] = id;
  Send(pushes_[id] = std::move(push), nowMs);
}

void PushScheduler::Send(PushInFlight& push, std::uint64_t nowMs) {
  // The body is rebuilt and enciphered on every send, under the key the push carries at that time.
  const auto datagram = BuildServerDatagram(static_cast<std::uint16_t>(push.entry.command), push.sequence,
                                            Encipher(PushBody(push.entry), push.key.data()));
  // A repeat of 0 or less still sends one copy, and 25 sends 10. All copies count as one send
  // toward the limits.
  const int copies = std::clamp(push.entry.repeat, 1, kMaxCopies);
  for (int i = 0; i < copies; ++i) socket_.SendTo(push.address, datagram);
  writes_.PushSent(push.entry.id, copies);
  push.lastSentMs = nowMs;
  ++push.sends;
  // The queue stays in time order because nowMs never decreases and the delay is constant. Earlier
  // slots of the same id stay in the queue and are skipped as stale by ResendDue.
  resendQueue_.emplace_back(nowMs + kPushResendMs, push.entry.id);
}

// Removes the push from every index but leaves its resend slots in place. The sequence entry is
// erased only while it still points to this id.
void PushScheduler::Forget(std::int64_t id) {
  const auto it = pushes_.find(id);
  if (it == pushes_.end()) return;
  const OutboxEntry& entry = it->second.entry;
  if (entry.command == CMD_SYSTEM_MESSAGE) {
    const auto bySequence = messageBySequence_.find({entry.account, it->second.sequence});
    if (bySequence != messageBySequence_.end() && bySequence->second == id) messageBySequence_.erase(bySequence);
  }
  const auto account = byAccount_.find(entry.account);
  if (account != byAccount_.end()) {
    account->second.erase(id);
    // An account with no pushes left is erased, so FollowSession and SessionEnded return early for
    // it.
    if (account->second.empty()) byAccount_.erase(account);
  }
  pushes_.erase(it);  // its slots in the resend queue go stale
}

// A message already in flight is not started twice. Its outbox state becomes "sent" before the
// first copy goes out.
void PushScheduler::StartMessage(const OutboxEntry& entry, Session& session, std::uint64_t nowMs) {
  if (entry.command != CMD_SYSTEM_MESSAGE || InFlight(entry.id)) return;
  PushInFlight push;
  push.entry = entry;
  push.address = session.address;
  push.key = session.key;
  push.sequence = session.TakePushSequence();
  writes_.PushState(entry.id, "sent");
  Add(std::move(push), nowMs);
}

void PushScheduler::ForceOut(const Session& session, std::int64_t outboxId, std::uint64_t nowMs) {
  PushInFlight push;
  // A kick without an outbox id gets -1, then -2, and so on. PendingWrites drops writes for these
  // ids, so such kicks are never written.
  push.entry.id = outboxId > 0 ? outboxId : --lastInternalId_;
  push.entry.account = session.account;
  push.entry.command = CMD_FORCED_SIGN_OUT;
  push.address = session.address;
  push.key = session.key;
  // The sequence is read without TakePushSequence, since the session is only read here.
  push.sequence = session.nextPushSequence;
  LogLine("forcing " + session.account + " at " + AddressText(session.address) + " out");
  Add(std::move(push), nowMs);
}

void PushScheduler::FollowSession(Session& session, std::uint64_t nowMs) {
  const auto account = byAccount_.find(session.account);
  if (account == byAccount_.end()) return;
  // The ids are copied because Forget and Add change this account's set while the loop runs.
  const std::vector<std::int64_t> ids(account->second.begin(), account->second.end());
  for (const std::int64_t id : ids) {
    // This copy outlives the Forget below, which erases the stored push.
    PushInFlight push = pushes_.at(id);
    if (push.entry.command != CMD_SYSTEM_MESSAGE) continue;  // a kick belongs to the session it ended
    Forget(id);
    push.address = session.address;
    push.key = session.key;
    push.sequence = session.TakePushSequence();
    // Clearing sends gives the new session the full number of sends.
    push.sends = 0;
    Add(std::move(push), nowMs);
  }
}

void PushScheduler::SessionEnded(const std::string& account) {
  const auto found = byAccount_.find(account);
  if (found == byAccount_.end()) return;
  const std::vector<std::int64_t> ids(found->second.begin(), found->second.end());
  for (const std::int64_t id : ids) {
    if (pushes_.at(id).entry.command != CMD_SYSTEM_MESSAGE) continue;
    // The state goes back to "pending" before the push is forgotten, so the outbox offers it to
    // the next session.
    writes_.PushState(id, "pending");
    Forget(id);
  }
}

bool PushScheduler::MatchesMessageAck(const PushInFlight& push, const ClientDatagram& ack) const {
  const auto body = Decipher(ack.body, push.key.data());
  // A body that does not decipher, or is too short to hold the id and kind, never matches.
  if (!body || body->size() < body_layout::kAckMessageKind + 2) return false;
  // The id and the kind must both be the push's own.
  return ReadBig32(body->data() + body_layout::kAckMessageId) == static_cast<std::uint32_t>(push.entry.id) &&
         ReadBig16(body->data() + body_layout::kAckMessageKind) == static_cast<std::uint16_t>(push.entry.kind);
}

// A message ack is found through (account, sequence), then checked against the sender's address
// and the deciphered body. A kick ack is found by scanning the account's pushes. Any other command
// is ignored. A match queues the ack write and forgets the push.
void PushScheduler::HandleAck(const ClientDatagram& ack, const sockaddr_in& from) {
  std::int64_t matched = 0;
  if (ack.command == CMD_SYSTEM_MESSAGE) {
    const auto found = messageBySequence_.find({ack.account, ack.sequence});
    if (found == messageBySequence_.end()) return;
    const PushInFlight& push = pushes_.at(found->second);
    if (!SameAddress(push.address, from) || !MatchesMessageAck(push, ack)) return;
    matched = found->second;
  } else if (ack.command == CMD_FORCED_SIGN_OUT) {
    // Acknowledged with the client's own next sequence number: any kick of
    // the account sent to this address whose key the body deciphers under.
    const auto account = byAccount_.find(ack.account);
    if (account == byAccount_.end()) return;
    for (const std::int64_t id : account->second) {
      const PushInFlight& push = pushes_.at(id);
      if (push.entry.command == CMD_FORCED_SIGN_OUT && SameAddress(push.address, from) &&
          Decipher(ack.body, push.key.data())) {
        matched = id;
        break;
      }
    }
    if (matched == 0) return;
  } else {
    return;
  }
  const PushInFlight& push = pushes_.at(matched);
  writes_.PushAck(matched);
  LogLine("ack of " + std::string(ack.command == CMD_SYSTEM_MESSAGE ? "message " : "forced sign-out ") +
          std::to_string(push.entry.id) + " from " + ack.account);
  Forget(matched);
}

void PushScheduler::ResendDue(std::uint64_t nowMs) {
  // Slots are in due order, so the loop stops at the first slot not yet due.
  while (!resendQueue_.empty() && resendQueue_.front().first <= nowMs) {
    const auto [due, id] = resendQueue_.front();
    resendQueue_.pop_front();
    const auto it = pushes_.find(id);
    // Acknowledged, given up, or sent again since (a later slot waits).
    if (it == pushes_.end() || it->second.lastSentMs + kPushResendMs != due) continue;
    PushInFlight& push = it->second;
    const int limit = push.entry.command == CMD_FORCED_SIGN_OUT ? kMaxKickSends : kMaxMessageSends;
    // With a limit of 5, a kick sent at 0, 1000, …, 4000 has 5 sends when the 5000 slot is
    // checked, so it is given up without a sixth send.
    if (push.sends >= limit) {
      writes_.PushState(id, "unacked");
      Forget(id);
    } else {
      Send(push, nowMs);
    }
  }
}

}  // namespace yarro::gatewayd
