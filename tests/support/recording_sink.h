// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "protocol/notification.h"
#include "protocol/packet_channel.h"

namespace yarro::test {

// A NotificationSink that records every notification, with the deciphered
// body read during the call (the record and its channel are gone after it),
// and can run a handler of the test's inside the call.
class RecordingSink final : public NotificationSink {
 public:
  // One notification as recorded; `body` holds the plain reply only when `deciphered` is true, and
  // is empty otherwise.
  struct Entry {
    WindowHandle window = 0;
    NotifyCode code = NOTIFY_CLOSED;
    PendingRequest record;
    bool deciphered = false;
    std::vector<std::uint8_t> body;
  };
  using Handler = std::function<void(WindowHandle, NotifyCode, const PendingRequest&)>;

  void SetHandler(Handler handler) {
    std::lock_guard<std::mutex> hold(mutex_);
    handler_ = std::move(handler);
  }

  // The body is read before the handler runs. The handler is copied under the lock but called
  // without it, so a handler may call SetHandler, Entries or Count without blocking on the
  // non-recursive mutex.
  void Notify(WindowHandle window, NotifyCode code, const PendingRequest& record) override {
    Entry entry{window, code, record, false, {}};
    // Only a reply whose channel is set and deciphers gets a body; closes, failed replies and
    // undecipherable ones are recorded with `deciphered` false.
    if (code == NOTIFY_REPLY && record.channel != nullptr && record.channel->DecryptReceived()) {
      entry.deciphered = true;
      entry.body.assign(record.channel->PlainBody(), record.channel->PlainBody() + record.channel->PlainLength());
    }
    Handler handler;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      handler = handler_;
    }
    // The entry is appended only after the handler returns, so a WaitForCount that wakes has seen
    // every handler before it finish.
    if (handler) handler(window, code, record);
    std::lock_guard<std::mutex> hold(mutex_);
    entries_.push_back(std::move(entry));
    changed_.notify_all();
  }

  std::vector<Entry> Entries() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return entries_;
  }
  std::size_t Count() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return entries_.size();
  }
  // Counts every entry since construction, not only those arriving after the call; true once
  // `count` are there, false when `timeout` passes first.
  bool WaitForCount(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> hold(mutex_);
    return changed_.wait_for(hold, timeout, [&] { return entries_.size() >= count; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Entry> entries_;
  Handler handler_;
};

}  // namespace yarro::test
