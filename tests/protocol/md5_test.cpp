// SPDX-License-Identifier: MIT
#include "protocol/md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace yarro {
namespace {

// Each byte becomes two lowercase hex digits. The three-character buffer holds the two digits plus
// the terminator.
std::string Hex(const std::uint8_t* bytes, std::size_t count) {
  std::string text;
  char pair[3];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    text += pair;
  }
  return text;
}

// Hashes the string's bytes and returns the 16-byte digest as 32 hex characters.
std::string Md5Hex(const std::string& data) {
  std::uint8_t digest[kMd5DigestSize];
  Md5(data.data(), data.size(), digest);
  return Hex(digest, sizeof digest);
}

struct DigestCase {
  const char* name;
  std::string input;
  const char* digest;
};

void PrintTo(const DigestCase& c, std::ostream* os) { *os << c.name; }

// The test suite of RFC 1321, appendix A.5, then lengths around the block
// boundary (the padding needs a second block from 56 bytes of tail on),
// with digests from an independent implementation.
std::string Pattern(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += static_cast<char>((i * 7 + 1) & 0xFF);
  return text;
}

// Padding adds a 0x80 byte and an 8-byte length: a 55-byte tail still fits one 64-byte block,
// while 56 needs a second. 63/64/65 straddle the first block edge, 119 and 120 repeat the 55/56
// case one block later, and a million bytes exercise many blocks.
const DigestCase kDigests[] = {
    {"Empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
    {"A", "a", "0cc175b9c0f1b6a831c399e269772661"},
    {"Abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"MessageDigest", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"Alphabet", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"Alphanumeric", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"EightyDigits", "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {"Length55", Pattern(55), "8c3eb046bcdb1f0ffe75fdbaf890cf13"},
    {"Length56", Pattern(56), "d5e0fa3122448ddd3d843a9c5ed9e839"},
    {"Length63", Pattern(63), "1dd0d6ddeb881b118518c2881555f34b"},
    {"Length64", Pattern(64), "7b412e00d38c31b0845a4f502d39d5e3"},
    {"Length65", Pattern(65), "ba03b626aceb7b09c86c2d544afe1dce"},
    {"Length119", Pattern(119), "dac58560b386c3d5b29ebbdec5197e10"},
    {"Length120", Pattern(120), "6818845a0494b5fade3155f6a8e47b15"},
    {"Length128", Pattern(128), "912f49566518d1b4c883f811d86ddecc"},
    {"MillionA", std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
};

class Md5KnownAnswerTest : public ::testing::TestWithParam<DigestCase> {};

TEST_P(Md5KnownAnswerTest, MatchesDigest) { EXPECT_EQ(Md5Hex(GetParam().input), GetParam().digest); }

INSTANTIATE_TEST_SUITE_P(Rfc1321AndBoundaries, Md5KnownAnswerTest, ::testing::ValuesIn(kDigests),
                         [](const auto& row) { return std::string(row.param.name); });

// The input starts one byte into the buffer. Its digest must equal that of the same bytes read
// from their own string.
TEST(Md5Test, ReadsUnalignedInput) {
  std::vector<char> buffer(1 + 200);
  const std::string text = Pattern(200);
  std::copy(text.begin(), text.end(), buffer.begin() + 1);
  std::uint8_t digest[kMd5DigestSize];
  Md5(buffer.data() + 1, text.size(), digest);
  EXPECT_EQ(Hex(digest, sizeof digest), Md5Hex(text));
}

}  // namespace
}  // namespace yarro
