// SPDX-License-Identifier: MIT
#include "protocol/cipher.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/support/fake_random.h"

namespace yarro {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A fixed key keeps the block answer and the length tables repeatable.
const std::uint8_t kKey[kTeaKeySize] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                        0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};

// Non-zero bytes, so that no truncation can make message bytes pass for the
// seven trailing zeros.
Bytes Message(std::size_t length) {
  Bytes message(length);
  for (std::size_t i = 0; i < length; ++i) message[i] = static_cast<std::uint8_t>(1 + i % 251);
  return message;
}

// The length table needs message + pad + 10 bytes with pad at most 7, so 17 spare bytes always
// fit; outLength then trims the buffer to the real size.
Bytes Encrypt(const Bytes& message, const std::uint8_t* key = kKey, RandomSource& random = SystemRandom()) {
  Bytes out(message.size() + 17);
  std::size_t outLength = 0;
  CipherEncrypt(message.data(), message.size(), key, out.data(), outLength, random);
  out.resize(outLength);
  return out;
}

// room is both the buffer size and the limit passed in through length. On success, length becomes
// the message size and the vector is cut to it; the default of 5120 exceeds every message here.
bool Decrypt(const Bytes& ciphertext, Bytes& message, std::size_t room = 5120, const std::uint8_t* key = kKey) {
  message.assign(room, 0);
  std::size_t length = room;
  const bool ok = CipherDecrypt(ciphertext.data(), ciphertext.size(), key, message.data(), length);
  if (ok) message.resize(length);
  return ok;
}

TEST(TeaBlockTest, KnownAnswer) {
  // From an independent implementation of the 16-cycle, big-endian block.
  const std::uint8_t plain[8] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
  const std::array<std::uint8_t, 8> expected = {0x20, 0x5f, 0x51, 0x55, 0x74, 0xf0, 0x82, 0x1c};
  std::array<std::uint8_t, 8> out{};
  TeaEncryptBlock(plain, kKey, out.data());
  EXPECT_EQ(out, expected);
}

// Passing one buffer as both input and output tests in-place use. Each of 200 random key and block
// pairs must change when encrypted and come back to the original when decrypted.
TEST(TeaBlockTest, DecryptUndoesEncryptInPlace) {
  for (int i = 0; i < 200; ++i) {
    std::uint8_t key[kTeaKeySize], block[8], original[8];
    SystemRandom().Fill(key, sizeof key);
    SystemRandom().Fill(block, sizeof block);
    std::copy(block, block + 8, original);
    TeaEncryptBlock(block, key, block);
    EXPECT_FALSE(std::equal(block, block + 8, original));
    TeaDecryptBlock(block, key, block);
    ASSERT_TRUE(std::equal(block, block + 8, original)) << "round " << i;
  }
}

struct LengthCase {
  std::size_t message;
  std::size_t ciphertext;
  unsigned pad;
};

class CipherLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(CipherLengthTest, EnciphersToTheStatedLengthAndBack) {
  const LengthCase& c = GetParam();
  // The length is message + pad + 10, with pad = (6 - message) mod 8 so the total is a multiple of
  // 8. For example, 69 gives pad 1 and 80 bytes; 7 gives pad 7 and 24 bytes.
  EXPECT_EQ(CipherOutputLength(c.message), c.ciphertext);

  const Bytes message = Message(c.message);
  const Bytes ciphertext = Encrypt(message);
  ASSERT_EQ(ciphertext.size(), c.ciphertext);

  // The pad length sits in the low 3 bits of the first plaintext byte.
  std::uint8_t first[8];
  // Deciphering just the first block is enough to read the pad length.
  TeaDecryptBlock(ciphertext.data(), kKey, first);
  EXPECT_EQ(first[0] & 7u, c.pad);

  Bytes back;
  ASSERT_TRUE(Decrypt(ciphertext, back));
  EXPECT_EQ(back, message);
}

INSTANTIATE_TEST_SUITE_P(Table, CipherLengthTest,
                         ::testing::Values(LengthCase{0, 16, 6}, LengthCase{1, 16, 5}, LengthCase{4, 16, 2},
                                           LengthCase{6, 16, 0}, LengthCase{7, 24, 7}, LengthCase{10, 24, 4},
                                           LengthCase{16, 32, 6}, LengthCase{32, 48, 6},
                                           LengthCase{69, 80, 1}, LengthCase{1000, 1016, 6},
                                           LengthCase{4000, 4016, 6}),
                         [](const auto& row) { return "Length" + std::to_string(row.param.message); });

// Random pad bytes make two encryptions of one message differ, while both still decrypt to it.
TEST(CipherTest, SameMessageTwiceGivesDifferentCiphertexts) {
  const Bytes message = Message(69);
  const Bytes first = Encrypt(message), second = Encrypt(message);
  EXPECT_NE(first, second);
  Bytes a, b;
  ASSERT_TRUE(Decrypt(first, a));
  ASSERT_TRUE(Decrypt(second, b));
  EXPECT_EQ(a, message);
  EXPECT_EQ(b, message);
}

// Two fresh fake sources give equal ciphertexts, so the cipher draws no randomness beyond the
// source passed in.
TEST(CipherTest, RandomBytesComeFromTheGivenSource) {
  test::FakeRandom one, other;
  EXPECT_EQ(Encrypt(Message(20), kKey, one), Encrypt(Message(20), kKey, other));
}

// 69 bytes of room holds the 69-byte message exactly; one byte less, or none, makes decryption
// fail.
TEST(CipherTest, RoomExactlyTheMessageLengthIsEnough) {
  const Bytes ciphertext = Encrypt(Message(69));
  Bytes back;
  EXPECT_TRUE(Decrypt(ciphertext, back, 69));
  EXPECT_FALSE(Decrypt(ciphertext, back, 68));
  EXPECT_FALSE(Decrypt(ciphertext, back, 0));
}

// A named length to which a valid ciphertext is cut.
struct RejectCase {
  const char* name;
  std::size_t length;
};

class CipherShapeRejectTest : public ::testing::TestWithParam<RejectCase> {};

// Lengths that are not whole blocks, or fewer than two, are refused before
// any block is deciphered.
TEST_P(CipherShapeRejectTest, RefusesLength) {
  const Bytes ciphertext = Encrypt(Message(200));
  Bytes cut(ciphertext.begin(), ciphertext.begin() + static_cast<std::ptrdiff_t>(GetParam().length));
  Bytes back;
  EXPECT_FALSE(Decrypt(cut, back));
}

// The table's shortest ciphertext is 16 bytes, so 8 is refused even though it is a whole block;
// the other lengths are not multiples of 8.
INSTANTIATE_TEST_SUITE_P(Table, CipherShapeRejectTest,
                         ::testing::Values(RejectCase{"Empty", 0}, RejectCase{"OneByte", 1},
                                           RejectCase{"OneBlock", 8}, RejectCase{"FifteenBytes", 15},
                                           RejectCase{"SeventeenBytes", 17}, RejectCase{"NotWholeBlocks", 81}),
                         [](const auto& row) { return std::string(row.param.name); });

// A 100-byte message gets pad 2 and 112 bytes, so every shorter prefix must fail, including
// whole-block ones such as 104.
TEST(CipherTest, EveryTruncationIsRejected) {
  const Bytes ciphertext = Encrypt(Message(100));
  for (std::size_t length = 0; length < ciphertext.size(); ++length) {
    Bytes cut(ciphertext.begin(), ciphertext.begin() + static_cast<std::ptrdiff_t>(length)), back;
    EXPECT_FALSE(Decrypt(cut, back)) << "length " << length;
  }
}

// Each of the 64 bits of the last block is flipped on its own, and FakeRandom keeps the
// ciphertexts reproducible. Length 0 gives only two blocks, so there the last block is also the
// second.
TEST(CipherTest, EveryBitFlipInTheLastBlockIsRejected) {
  test::FakeRandom random;
  for (std::size_t length : {0u, 69u, 100u}) {
    const Bytes ciphertext = Encrypt(Message(length), kKey, random);
    for (std::size_t bit = 0; bit < 64; ++bit) {
      Bytes damaged = ciphertext, back;
      damaged[damaged.size() - 8 + bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
      EXPECT_FALSE(Decrypt(damaged, back)) << "length " << length << " bit " << bit;
    }
  }
}

// Each key byte in turn has its low bit flipped; decryption must then fail, and the byte is
// restored before the next one is tried.
TEST(CipherTest, WrongKeyIsRejected) {
  std::uint8_t wrong[kTeaKeySize];
  std::copy(kKey, kKey + kTeaKeySize, wrong);
  for (std::size_t byte = 0; byte < kTeaKeySize; ++byte) {
    wrong[byte] ^= 0x01;
    const Bytes ciphertext = Encrypt(Message(69));
    Bytes back;
    EXPECT_FALSE(Decrypt(ciphertext, back, 5120, wrong)) << "key byte " << byte;
    wrong[byte] ^= 0x01;
  }
}

}  // namespace
}  // namespace yarro
