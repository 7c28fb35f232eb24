// SPDX-License-Identifier: MIT
#include "protocol/cipher.h"

#include <cstring>

namespace yarro {
namespace {

// Bytes before the message: the pad-length byte, up to 7 pad bytes and the
// 2 salt bytes.
constexpr std::size_t kMaxPrefix = 1 + 7 + 2;

inline void XorBlock(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out) {
  std::uint64_t x, y;
  std::memcpy(&x, a, 8);
  std::memcpy(&y, b, 8);
  x ^= y;
  std::memcpy(out, &x, 8);
}

}  // namespace

void CipherEncrypt(const std::uint8_t* message, std::size_t length, const std::uint8_t key[kTeaKeySize],
                   std::uint8_t* out, std::size_t& outLength, RandomSource& random) {
  const std::size_t total = CipherOutputLength(length);
  const std::size_t pad = total - length - 10;
  const std::size_t prefix = 3 + pad;
  const std::size_t messageEnd = prefix + length;

  std::uint8_t head[kMaxPrefix];
  random.Fill(head, prefix);
  head[0] = static_cast<std::uint8_t>((head[0] & 0xF8) | pad);

  const std::uint8_t zero[kTeaBlockSize] = {};
  const std::uint8_t* previousCipher = zero;
  std::uint8_t previousX[kTeaBlockSize] = {};
  std::uint8_t plain[kTeaBlockSize];
  std::uint8_t x[kTeaBlockSize];
  for (std::size_t pos = 0; pos < total; pos += kTeaBlockSize) {
    if (pos >= prefix && pos + kTeaBlockSize <= messageEnd) {
      std::memcpy(plain, message + (pos - prefix), kTeaBlockSize);
    } else {
      for (std::size_t j = 0; j < kTeaBlockSize; ++j) {
        const std::size_t s = pos + j;
        plain[j] = s < prefix ? head[s] : s < messageEnd ? message[s - prefix] : 0;
      }
    }
    XorBlock(plain, previousCipher, x);
    TeaEncryptBlock(x, key, out + pos);
    XorBlock(out + pos, previousX, out + pos);
    std::memcpy(previousX, x, kTeaBlockSize);
    previousCipher = out + pos;
  }
  outLength = total;
}

bool CipherDecrypt(const std::uint8_t* ciphertext, std::size_t length, const std::uint8_t key[kTeaKeySize],
                   std::uint8_t* out, std::size_t& outLength) {
  if (length % kTeaBlockSize != 0 || length < 2 * kTeaBlockSize) return false;

  std::uint8_t x[kTeaBlockSize];
  TeaDecryptBlock(ciphertext, key, x);
  const std::size_t pad = x[0] & 7;
  if (length < pad + 10) return false;
  const std::size_t messageLength = length - pad - 10;
  if (messageLength > outLength) return false;
  outLength = messageLength;

  const std::size_t prefix = 3 + pad;
  const std::size_t messageEnd = prefix + messageLength;  // the 7 zero bytes follow
  const std::uint8_t zero[kTeaBlockSize] = {};
  const std::uint8_t* previousCipher = zero;
  std::uint8_t plain[kTeaBlockSize];
  std::uint8_t chained[kTeaBlockSize];
  for (std::size_t pos = 0; pos < length; pos += kTeaBlockSize) {
    if (pos > 0) {
      XorBlock(ciphertext + pos, x, chained);
      TeaDecryptBlock(chained, key, x);
    }
    XorBlock(x, previousCipher, plain);
    if (pos >= prefix && pos + kTeaBlockSize <= messageEnd) {
      std::memcpy(out + (pos - prefix), plain, kTeaBlockSize);
    } else {
      for (std::size_t j = 0; j < kTeaBlockSize; ++j) {
        const std::size_t s = pos + j;
        if (s < prefix) continue;
        if (s < messageEnd) {
          out[s - prefix] = plain[j];
        } else if (plain[j] != 0) {
          return false;
        }
      }
    }
    previousCipher = ciphertext + pos;
  }
  return true;
}

}  // namespace yarro
