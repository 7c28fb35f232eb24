// SPDX-License-Identifier: MIT
#include "protocol/tea.h"

#include "protocol/byte_order.h"

namespace yarro {
namespace {

constexpr std::uint32_t kDelta = 0x9E3779B9;
constexpr int kCycles = 16;
constexpr std::uint32_t kDecryptSum = kDelta * kCycles;  // 0xE3779B90, modulo 2^32

}  // namespace

void TeaEncryptBlock(const std::uint8_t in[kTeaBlockSize], const std::uint8_t key[kTeaKeySize],
                     std::uint8_t out[kTeaBlockSize]) {
  std::uint32_t y = ReadBig32(in), z = ReadBig32(in + 4);
  const std::uint32_t k0 = ReadBig32(key), k1 = ReadBig32(key + 4);
  const std::uint32_t k2 = ReadBig32(key + 8), k3 = ReadBig32(key + 12);
  std::uint32_t sum = 0;
  for (int i = 0; i < kCycles; ++i) {
    sum += kDelta;
    y += ((z << 4) + k0) ^ (z + sum) ^ ((z >> 5) + k1);
    z += ((y << 4) + k2) ^ (y + sum) ^ ((y >> 5) + k3);
  }
  WriteBig32(y, out);
  WriteBig32(z, out + 4);
}

void TeaDecryptBlock(const std::uint8_t in[kTeaBlockSize], const std::uint8_t key[kTeaKeySize],
                     std::uint8_t out[kTeaBlockSize]) {
  std::uint32_t y = ReadBig32(in), z = ReadBig32(in + 4);
  const std::uint32_t k0 = ReadBig32(key), k1 = ReadBig32(key + 4);
  const std::uint32_t k2 = ReadBig32(key + 8), k3 = ReadBig32(key + 12);
  std::uint32_t sum = kDecryptSum;
  for (int i = 0; i < kCycles; ++i) {
    z -= ((y << 4) + k2) ^ (y + sum) ^ ((y >> 5) + k3);
    y -= ((z << 4) + k0) ^ (z + sum) ^ ((z >> 5) + k1);
    sum -= kDelta;
  }
  WriteBig32(y, out);
  WriteBig32(z, out + 4);
}

}  // namespace yarro
