// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/gateway_load_database.h"

namespace yarro::bench {

// Queues system messages in the outbox from a thread of its own, on its own
// connection, so that waiting for the server's write lock never holds up
// the cafes' loop (and so their round-trip times).
class PushQueue {
 public:
  explicit PushQueue(LoadDatabase database);
  ~PushQueue();
  PushQueue(const PushQueue&) = delete;
  PushQueue& operator=(const PushQueue&) = delete;

  // One message for each account, in one transaction, soon.
  void Queue(std::vector<std::string> accounts);
  // Messages that could not be queued.
  long Failed() const { return failed_.load(); }

 private:
  void Run();

  LoadDatabase database_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::vector<std::string>> batches_;
  bool stopping_ = false;
  std::atomic<long> failed_{0};
  std::thread thread_;
};

}  // namespace yarro::bench
