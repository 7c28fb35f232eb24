// SPDX-License-Identifier: MIT
#include "protocol/cipher.h"

#include "protocol/byte_order.h"
#include "protocol/tea_words.h"

namespace yarro {
namespace {

// Bytes before the message: the pad-length byte, up to 7 pad bytes and the
// 2 salt bytes.
constexpr std::size_t kMaxPrefix = 1 + 7 + 2;

}  // namespace

// Blocks are handled as two big-endian words each, so that XOR on words is
// XOR on the block's bytes and the chaining values stay in registers.
void CipherEncrypt(const std::uint8_t* message, std::size_t length, const std::uint8_t key[kTeaKeySize],
                   std::uint8_t* out, std::size_t& outLength, RandomSource& random) {
  const std::size_t total = CipherOutputLength(length);
  const std::size_t pad = total - length - 10;
  const std::size_t prefix = 3 + pad;
  const std::size_t messageEnd = prefix + length;  // the 7 zero bytes follow

  std::uint8_t head[kMaxPrefix];
  random.Fill(head, prefix);
  head[0] = static_cast<std::uint8_t>((head[0] & 0xF8) | pad);

  const TeaKeyWords k = LoadTeaKey(key);
  std::uint32_t cy = 0, cz = 0;  // C(i-1), the previous ciphertext block
  std::uint32_t xy = 0, xz = 0;  // X(i-1), the previous block before TEA
  std::uint8_t edge[kTeaBlockSize];
  for (std::size_t pos = 0; pos < total; pos += kTeaBlockSize) {
    const std::uint8_t* plain = edge;
    if (pos >= prefix && pos + kTeaBlockSize <= messageEnd) {
      plain = message + (pos - prefix);
    } else {
      for (std::size_t j = 0; j < kTeaBlockSize; ++j) {
        const std::size_t s = pos + j;
        edge[j] = s < prefix ? head[s] : s < messageEnd ? message[s - prefix] : 0;
      }
    }
    const std::uint32_t ny = ReadBig32(plain) ^ cy, nz = ReadBig32(plain + 4) ^ cz;  // X(i)
    std::uint32_t y = ny, z = nz;
    TeaEncryptWords(y, z, k);
    cy = y ^ xy;
    cz = z ^ xz;
    xy = ny;
    xz = nz;
    WriteBig32(cy, out + pos);
    WriteBig32(cz, out + pos + 4);
  }
  outLength = total;
}

bool CipherDecrypt(const std::uint8_t* ciphertext, std::size_t length, const std::uint8_t key[kTeaKeySize],
                   std::uint8_t* out, std::size_t& outLength) {
  if (length % kTeaBlockSize != 0 || length < 2 * kTeaBlockSize) return false;

  const TeaKeyWords k = LoadTeaKey(key);
  std::uint32_t xy = ReadBig32(ciphertext), xz = ReadBig32(ciphertext + 4);  // X(0)
  TeaDecryptWords(xy, xz, k);
  const std::size_t pad = (xy >> 24) & 7;
  if (length < pad + 10) return false;
  const std::size_t messageLength = length - pad - 10;
  if (messageLength > outLength) return false;
  outLength = messageLength;

  const std::size_t prefix = 3 + pad;
  const std::size_t messageEnd = prefix + messageLength;  // the 7 zero bytes follow
  std::uint32_t py = 0, pz = 0;  // C(i-1)
  std::uint8_t plain[kTeaBlockSize];
  for (std::size_t pos = 0; pos < length; pos += kTeaBlockSize) {
    const std::uint32_t cy = ReadBig32(ciphertext + pos), cz = ReadBig32(ciphertext + pos + 4);
    if (pos > 0) {
      xy ^= cy;
      xz ^= cz;
      TeaDecryptWords(xy, xz, k);
    }
    if (pos >= prefix && pos + kTeaBlockSize <= messageEnd) {
      WriteBig32(xy ^ py, out + (pos - prefix));
      WriteBig32(xz ^ pz, out + (pos - prefix) + 4);
    } else {
      WriteBig32(xy ^ py, plain);
      WriteBig32(xz ^ pz, plain + 4);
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
    py = cy;
    pz = cz;
  }
  return true;
}

}  // namespace yarro
