// SPDX-License-Identifier: MIT
#include "platform/random_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <set>
#include <vector>

namespace yarro {
namespace {

TEST(SystemRandomTest, IsOneSourceForTheWholeProcess) {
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

// Two sources must never replay each other's bytes, as two generators seeded
// alike (or one state copied into two places) would: no 8-byte window of one
// source's output turns up anywhere in the other's. Two independent 2 KiB
// streams share such a window with probability about 2^-42.
TEST(SystemRandomTest, TwoSourcesNeverRepeatEachOther) {
  constexpr std::size_t kBytes = 2048, kWindow = 8;
  SystemRandomSource a, b;
  std::vector<std::uint8_t> fromA(kBytes), fromB(kBytes);
  for (std::size_t i = 0; i < kBytes; i += 16) {  // interleaved, in key-sized draws
    a.Fill(fromA.data() + i, 16);
    b.Fill(fromB.data() + i, 16);
  }
  std::set<std::vector<std::uint8_t>> windowsOfA;
  for (std::size_t i = 0; i + kWindow <= kBytes; ++i) windowsOfA.emplace(fromA.begin() + i, fromA.begin() + i + kWindow);
  std::size_t shared = 0;
  for (std::size_t i = 0; i + kWindow <= kBytes; ++i) {
    shared += windowsOfA.count(std::vector<std::uint8_t>(fromB.begin() + i, fromB.begin() + i + kWindow));
  }
  EXPECT_EQ(shared, 0u);
}

TEST(SystemRandomTest, EveryByteValueTurnsUp) {
  std::bitset<256> seen;
  for (int i = 0; i < 100000 && !seen.all(); ++i) seen.set(SystemRandom().NextByte());
  EXPECT_TRUE(seen.all());
}

// The kernel hands out at most 256 bytes per call without a short read; a
// fill far above that, at an odd length, must still be written to its last
// byte. 1 MiB in 4 KiB pages: a page left all zero shows a short read that was
// not resumed (by chance: 2^-32768; for the last 13 bytes, 2^-104).
TEST(SystemRandomTest, LargeFillsAreWrittenToTheEnd) {
  constexpr std::size_t kBytes = (1u << 20) + 13, kPage = 4096;
  std::vector<std::uint8_t> bytes(kBytes, 0);
  SystemRandom().Fill(bytes.data(), bytes.size());
  for (std::size_t page = 0; page < kBytes; page += kPage) {
    const std::size_t end = std::min(page + kPage, kBytes);
    bool touched = false;
    for (std::size_t i = page; i < end && !touched; ++i) touched = bytes[i] != 0;
    EXPECT_TRUE(touched) << "bytes from " << page << " left unfilled";
  }
}

// Short fills, one byte past each length, must stop at their count.
TEST(SystemRandomTest, FillsWriteExactlyTheirCount) {
  for (std::size_t length : {1u, 7u, 11u, 16u, 257u}) {
    std::vector<std::uint8_t> bytes(length + 1, 0xA5);
    SystemRandom().Fill(bytes.data(), length);
    EXPECT_EQ(bytes[length], 0xA5) << "length " << length;
  }
}

}  // namespace
}  // namespace yarro
