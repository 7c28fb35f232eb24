// SPDX-License-Identifier: MIT
#include "tools/gatewayd/outbox_poller.h"

#include "protocol/commands.h"
#include "tools/gatewayd/log_text.h"
#include "tools/gatewayd/server_clock.h"

namespace yarro::gatewayd {
namespace {

// New rows taken per tick: a burst of `push` commands is worked off over
// a few ticks instead of stalling one.
constexpr int kNewRowsPerTick = 2000;
// Accounts whose pending messages are read per tick: after a restart of
// the server thousands of clients sign in at once, and one indexed read
// each (some 20 us) would otherwise stall a tick for their sum.
constexpr std::size_t kSignedInPerTick = 500;
// Finished rows deleted per pruning, at most once a second.
constexpr int kPrunedPerRound = 5000;
constexpr std::uint64_t kPruneIntervalMs = 1000;

}  // namespace

void OutboxPoller::Start() {
  database_.SettleEarlierRun(WallSeconds());
  lastId_ = database_.LastOutboxId();
}

void OutboxPoller::Tick(std::uint64_t nowMs, const ServerSettings& settings) {
  // First the writes, so that an account signed in again reads the
  // messages its last session gave back.
  const bool written = writes_.Flush(database_, WallSeconds());
  if (!written && !writeFailed_) LogLine("database writes wait: the file stays locked");
  if (written && writeFailed_) LogLine("database writes go through again");
  writeFailed_ = !written;
  if (!written) return;
  SendPendingOfSignedIn(nowMs);
  TakeNewRows(nowMs);
  Prune(nowMs, settings);
}

void OutboxPoller::AccountSignedIn(const std::string& account) {
  if (waiting_.insert(account).second) signedIn_.push_back(account);
}

void OutboxPoller::SendPendingOfSignedIn(std::uint64_t nowMs) {
  for (std::size_t n = 0; n < kSignedInPerTick && !signedIn_.empty(); ++n) {
    const std::string account = std::move(signedIn_.front());
    signedIn_.pop_front();
    waiting_.erase(account);
    Session* session = sessions_.Find(account);
    if (session == nullptr) continue;
    for (const OutboxEntry& entry : database_.PendingMessagesOf(account)) pushes_.StartMessage(entry, *session, nowMs);
  }
}

void OutboxPoller::TakeNewRows(std::uint64_t nowMs) {
  for (const OutboxEntry& entry : database_.OutboxAfter(lastId_, kNewRowsPerTick)) {
    lastId_ = entry.id;
    if (!entry.pending) continue;
    Session* session = sessions_.Find(entry.account);
    if (entry.command == CMD_FORCED_SIGN_OUT) {
      if (session == nullptr) {
        writes_.PushState(entry.id, "no-session");
        continue;
      }
      writes_.PushState(entry.id, "sent");
      const Session ended = *session;
      sessions_.End(entry.account);
      pushes_.ForceOut(ended, entry.id, nowMs);
    } else if (session != nullptr) {
      pushes_.StartMessage(entry, *session, nowMs);
    }
  }
}

void OutboxPoller::Prune(std::uint64_t nowMs, const ServerSettings& settings) {
  if (nowMs - lastPruneMs_ < kPruneIntervalMs) return;
  lastPruneMs_ = nowMs;
  database_.PruneFinished(WallSeconds() - settings.outboxRetentionSeconds, kPrunedPerRound);
}

}  // namespace yarro::gatewayd
