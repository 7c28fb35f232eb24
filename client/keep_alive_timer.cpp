// SPDX-License-Identifier: MIT
#include "client/keep_alive_timer.h"

#include "protocol/reply_readers.h"

namespace yarro {
namespace {

constexpr int kMillisecondsPerSecond = 1000;

}  // namespace

KeepAliveTimer::KeepAliveTimer(std::function<void()> onTick, QObject* parent)
    : QObject(parent), onTick_(std::move(onTick)) {
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (onTick_) onTick_();
  });
}

void KeepAliveTimer::Start() { timer_.start(static_cast<int>(kFirstKeepAliveSeconds) * kMillisecondsPerSecond); }

void KeepAliveTimer::Stop() { timer_.stop(); }

void KeepAliveTimer::TakeReply(const std::uint8_t* body, std::size_t length) {
  // Asked with 0 as the current period, the reader answers 0 exactly when
  // the period stays as it is.
  const std::uint32_t seconds = ReadKeepAlivePeriod(body, length, 0);
  if (seconds != 0) {
    timer_.stop();
    timer_.start(static_cast<int>(seconds) * kMillisecondsPerSecond);
  }
  emit ReplyTaken(timer_.interval());
}

}  // namespace yarro
