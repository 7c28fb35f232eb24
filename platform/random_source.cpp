// SPDX-License-Identifier: MIT
#include "platform/random_source.h"

#include <array>
#include <cstring>

namespace yarro {

std::uint8_t RandomSource::NextByte() {
  std::uint8_t byte = 0;
  Fill(&byte, 1);
  return byte;
}

std::uint32_t RandomSource::Next32() {
  std::uint8_t bytes[4];
  Fill(bytes, sizeof bytes);
  return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
         static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

namespace {

// 256 bits from the kernel's generator (std::random_device reads getrandom
// on Linux) fill the engine's seed sequence.
std::mt19937_64 SeededEngine() {
  std::random_device device;
  std::array<std::uint32_t, 8> seed{};
  for (auto& word : seed) word = device();
  std::seed_seq sequence(seed.begin(), seed.end());
  return std::mt19937_64(sequence);
}

}  // namespace

SystemRandomSource::SystemRandomSource() : engine_(SeededEngine()) {}

void SystemRandomSource::Fill(std::uint8_t* out, std::size_t count) {
  std::lock_guard<std::mutex> hold(mutex_);
  while (count > 0) {
    const std::uint64_t word = engine_();
    const std::size_t take = count < sizeof word ? count : sizeof word;
    std::memcpy(out, &word, take);
    out += take;
    count -= take;
  }
}

RandomSource& SystemRandom() {
  static SystemRandomSource source;
  return source;
}

}  // namespace yarro
