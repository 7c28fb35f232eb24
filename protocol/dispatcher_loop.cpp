// SPDX-License-Identifier: MIT
#include <algorithm>
#include <deque>
#include <vector>

#include "protocol/commands.h"
#include "protocol/gateway_session.h"

namespace yarro {
namespace {

struct Outcome {
  NotifyCode code;
  PendingRequest record;
};

// Tick counts wrap after 49.7 days: compare by the signed difference.
bool AtOrAfter(std::uint32_t now, std::uint32_t deadline) {
  return static_cast<std::int32_t>(now - deadline) >= 0;
}

// A request started after this pass read the clock has a last send time
// later than `now`: its age is negative, not 49 days.
bool ResendDue(std::uint32_t now, std::uint32_t lastSendTime) {
  return static_cast<std::int32_t>(now - lastSendTime) > static_cast<std::int32_t>(GatewaySession::kResendIntervalMs);
}

}  // namespace

void GatewaySession::Notify(WindowHandle window, NotifyCode code, const PendingRequest& record) {
  NotificationSink* sink = sink_;
  if (sink != nullptr && window != 0) sink->Notify(window, code, record);
}

// One pass after another: receive for up to 100 ms, deliver a push, then
// under the request lock pick the requests that are answered, expired or due
// for resending, and after releasing it resend and notify. A failed receive
// closes every pending request and tells both push windows; the loop then
// ends, unless a handler started a new request meanwhile.
void GatewaySession::DispatcherLoop() {
  std::deque<std::uint16_t> recentPushes;  // numbers of the last pushes delivered
  try {
    while (!stopping_) {
      int received = channel_.Receive();
      const std::uint32_t now = clock_.Now();
      std::uint16_t command = 0, sequence = 0;
      if (received > 0 && !channel_.ReceivedHeader(command, sequence)) received = 0;

      if (received > 0 && IsPushCommand(command)) {
        const WindowHandle target = command == CMD_SYSTEM_MESSAGE ? systemMessageWindow_.load()
                                                                  : forcedSignOutWindow_.load();
        if (target != 0) {
          if (std::find(recentPushes.begin(), recentPushes.end(), sequence) == recentPushes.end()) {
            // The window reads the push from a snapshot, so that a datagram
            // it builds meanwhile cannot disturb what it reads.
            std::unique_ptr<PacketChannel> snapshot = channel_.Snapshot();
            if (recentPushes.size() == kRecentPushCount) recentPushes.pop_front();
            recentPushes.push_back(sequence);
            PendingRequest record;
            record.owner = target;
            record.type = command;
            record.sequence = sequence;
            record.channel = snapshot.get();
            Notify(target, NOTIFY_REPLY, record);
          }
          // Delivered or a duplicate: never taken for a reply.
          received = 0;
        }
      }

      std::vector<Outcome> outcomes;
      std::vector<std::uint32_t> resends;
      {
        std::lock_guard<std::mutex> hold(requestMutex_);
        if (received < 0) {
          for (const PendingRequest& request : pending_) outcomes.push_back({NOTIFY_CLOSED, request});
          pending_.clear();
          for (WindowHandle window : {systemMessageWindow_.load(), forcedSignOutWindow_.load()}) {
            PendingRequest record;
            record.owner = window;
            record.channel = &channel_;
            outcomes.push_back({NOTIFY_CLOSED, record});
          }
        }
        bool matched = false;
        for (auto it = pending_.begin(); it != pending_.end();) {
          if (AtOrAfter(now, it->deadline)) {
            outcomes.push_back({NOTIFY_TIMEOUT, *it});
            it = pending_.erase(it);
          } else if (received > 0 && !matched && it->sequence == sequence) {
            outcomes.push_back({NOTIFY_REPLY, *it});
            it = pending_.erase(it);
            matched = true;
          } else {
            if (ResendDue(now, it->lastSendTime)) {
              resends.push_back(it->copyId);
              it->lastSendTime = now;
            }
            ++it;
          }
        }
      }

      for (std::uint32_t copyId : resends) channel_.Resend(copyId);
      for (const Outcome& outcome : outcomes) {
        if (outcome.record.copyId != 0) channel_.ReleaseCopy(outcome.record.copyId);
      }
      for (const Outcome& outcome : outcomes) Notify(outcome.record.owner, outcome.code, outcome.record);

      if (received < 0) {
        std::lock_guard<std::mutex> hold(requestMutex_);
        // A handler that started a request while being told of the lost
        // connection has it sent on a new socket; keep serving it.
        if (pending_.empty() || stopping_) {
          dispatcherRunning_ = false;
          return;
        }
      }
    }
  } catch (...) {
    // An unexpected failure ends the dispatcher; the next request starts a
    // new one.
  }
  std::lock_guard<std::mutex> hold(requestMutex_);
  dispatcherRunning_ = false;
}

}  // namespace yarro
