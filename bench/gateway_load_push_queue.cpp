// SPDX-License-Identifier: MIT
#include "bench/gateway_load_push_queue.h"

namespace yarro::bench {

// thread_ is the last member, so Run starts only after the database, mutex and queue exist.
PushQueue::PushQueue(LoadDatabase database) : database_(std::move(database)), thread_([this] { Run(); }) {}

// Run still writes every batch already queued before it returns; join waits for that.
PushQueue::~PushQueue() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void PushQueue::Queue(std::vector<std::string> accounts) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    batches_.push_back(std::move(accounts));
  }
  wake_.notify_one();
}

void PushQueue::Run() {
  std::unique_lock<std::mutex> hold(mutex_);
  for (;;) {
    wake_.wait(hold, [this] { return stopping_ || !batches_.empty(); });
    if (batches_.empty()) return;  // stopping, and everything queued is written
    std::vector<std::string> batch = std::move(batches_.front());
    batches_.pop_front();
    // The write runs without the lock, so Queue never waits on the database.
    hold.unlock();
    // A failed batch counts every one of its accounts as failed.
    if (database_.QueuePushes(batch).size() != batch.size()) failed_ += static_cast<long>(batch.size());
    hold.lock();
  }
}

}  // namespace yarro::bench
