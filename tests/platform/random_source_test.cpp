// SPDX-License-Identifier: MIT
#include "platform/random_source.h"

#include <gtest/gtest.h>

#include <array>
#include <bitset>

namespace yarro {
namespace {

TEST(SystemRandomTest, IsOneGeneratorForTheWholeProcess) {
  EXPECT_EQ(&SystemRandom(), &SystemRandom());
}

// Back-to-back draws, well within one second, must differ: a generator
// reseeded from the clock in seconds would repeat itself here.
TEST(SystemRandomTest, DrawsWithinOneSecondDiffer) {
  std::array<std::uint8_t, 32> first{}, second{};
  SystemRandom().Fill(first.data(), first.size());
  SystemRandom().Fill(second.data(), second.size());
  EXPECT_NE(first, second);
}

TEST(SystemRandomTest, SeparateGeneratorsAreSeededApart) {
  SystemRandomSource a, b;
  std::array<std::uint8_t, 16> fromA{}, fromB{};
  a.Fill(fromA.data(), fromA.size());
  b.Fill(fromB.data(), fromB.size());
  EXPECT_NE(fromA, fromB);
}

TEST(SystemRandomTest, EveryByteValueTurnsUp) {
  std::bitset<256> seen;
  for (int i = 0; i < 100000 && !seen.all(); ++i) seen.set(SystemRandom().NextByte());
  EXPECT_TRUE(seen.all());
}

TEST(SystemRandomTest, OddLengthsAreFilledCompletely) {
  // 11 bytes straddle two 8-byte engine words; the last ones must be written.
  std::array<std::uint8_t, 11> bytes{};
  bool lastWritten = false;
  for (int i = 0; i < 64 && !lastWritten; ++i) {
    bytes.fill(0);
    SystemRandom().Fill(bytes.data(), bytes.size());
    lastWritten = bytes[10] != 0;
  }
  EXPECT_TRUE(lastWritten);
}

}  // namespace
}  // namespace yarro
