// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <random>

namespace yarro {

// Where the protocol's random bytes come from: cipher padding and salt, the
// sign-in key, a channel's first sequence number, the machine id's GUID.
// Tests pass their own source to get repeatable bytes.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual void Fill(std::uint8_t* out, std::size_t count) = 0;

  std::uint8_t NextByte();
  std::uint32_t Next32();
};

// One generator, seeded once from the operating system when first used, for
// the whole process. Packets built within the same second therefore never
// share their random bytes. Safe to use from several threads.
class SystemRandomSource final : public RandomSource {
 public:
  SystemRandomSource();
  void Fill(std::uint8_t* out, std::size_t count) override;

 private:
  std::mutex mutex_;
  std::mt19937_64 engine_;
};

// The process-wide SystemRandomSource.
RandomSource& SystemRandom();

}  // namespace yarro
