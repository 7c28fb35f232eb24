// SPDX-License-Identifier: MIT
#include "updater/zip/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace yarro::test {
namespace {

std::vector<unsigned char> RandomBytes(std::size_t size) {
  std::mt19937 random(7);
  std::vector<unsigned char> bytes(size);
  for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(random());
  return bytes;
}

std::uint32_t ZlibCrc(std::uint32_t crc, const unsigned char* data, std::size_t length) {
  return static_cast<std::uint32_t>(crc32_z(crc, data, length));
}

TEST(Crc32Test, CheckValue) {
  const unsigned char digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(UpdateCrc32(0, digits, sizeof digits), 0xCBF43926u);
}

// Lengths on both sides of every step of the folding (64-byte blocks,
// 16-byte lanes, the tail left to the table), at unaligned starts, begun
// from zero and continued from an earlier value.
TEST(Crc32Test, MatchesZlibAtEveryFoldingBoundary) {
  const std::vector<unsigned char> bytes = RandomBytes(70000);
  for (const std::size_t length : {0, 1, 15, 16, 17, 63, 64, 65, 79, 80, 81, 127, 128, 129, 191, 255, 4103, 65536}) {
    for (const std::size_t offset : {0, 1, 7, 8, 13}) {
      for (const std::uint32_t start : {0u, 0xFFFFFFFFu, 0x1D2C3B4Au}) {
        EXPECT_EQ(UpdateCrc32(start, bytes.data() + offset, length), ZlibCrc(start, bytes.data() + offset, length))
            << "length " << length << " offset " << offset << " start " << start;
      }
    }
  }
}

TEST(Crc32Test, PiecesGiveTheWholeValue) {
  const std::vector<unsigned char> bytes = RandomBytes(1 << 20);
  std::uint32_t crc = 0;
  for (std::size_t at = 0; at < bytes.size(); at += 70001) {
    crc = UpdateCrc32(crc, bytes.data() + at, std::min<std::size_t>(70001, bytes.size() - at));
  }
  EXPECT_EQ(crc, ZlibCrc(0, bytes.data(), bytes.size()));
}

}  // namespace
}  // namespace yarro::test
