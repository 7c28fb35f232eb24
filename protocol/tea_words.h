// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "protocol/byte_order.h"

namespace yarro {

// The TEA rounds on a block held as two words, for the block functions and
// for the cipher's chaining loop (which keeps its blocks in registers and
// reads the key once per message).
struct TeaKeyWords {
  std::uint32_t k0, k1, k2, k3;
};

inline TeaKeyWords LoadTeaKey(const std::uint8_t* key) {
  return {ReadBig32(key), ReadBig32(key + 4), ReadBig32(key + 8), ReadBig32(key + 12)};
}

inline constexpr std::uint32_t kTeaDelta = 0x9E3779B9;
inline constexpr int kTeaCycles = 16;

inline void TeaEncryptWords(std::uint32_t& y, std::uint32_t& z, const TeaKeyWords& k) {
  std::uint32_t sum = 0;
#pragma GCC unroll 16
  for (int i = 0; i < kTeaCycles; ++i) {
    sum += kTeaDelta;
    y += ((z << 4) + k.k0) ^ (z + sum) ^ ((z >> 5) + k.k1);
    z += ((y << 4) + k.k2) ^ (y + sum) ^ ((y >> 5) + k.k3);
  }
}

inline void TeaDecryptWords(std::uint32_t& y, std::uint32_t& z, const TeaKeyWords& k) {
  std::uint32_t sum = kTeaDelta * kTeaCycles;  // 0xE3779B90, modulo 2^32
#pragma GCC unroll 16
  for (int i = 0; i < kTeaCycles; ++i) {
    z -= ((y << 4) + k.k2) ^ (y + sum) ^ ((y >> 5) + k.k3);
    y -= ((z << 4) + k.k0) ^ (z + sum) ^ ((z >> 5) + k.k1);
    sum -= kTeaDelta;
  }
}

}  // namespace yarro
