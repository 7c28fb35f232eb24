// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/random_source.h"

namespace yarro::test {

// Repeatable "random" bytes: the given pattern over and over, or, without a
// pattern, 0, 1, 2, ... 255, 0, 1, ...
class FakeRandom final : public RandomSource {
 public:
  FakeRandom() = default;
  explicit FakeRandom(std::vector<std::uint8_t> pattern) : pattern_(std::move(pattern)) {}

  void Fill(std::uint8_t* out, std::size_t count) override {
    std::lock_guard<std::mutex> hold(mutex_);
    for (std::size_t i = 0; i < count; ++i, ++position_) {
      out[i] = pattern_.empty() ? static_cast<std::uint8_t>(position_)
                                : pattern_[position_ % pattern_.size()];
    }
  }

 private:
  std::mutex mutex_;
  std::vector<std::uint8_t> pattern_;
  std::size_t position_ = 0;
};

}  // namespace yarro::test
