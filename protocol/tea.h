// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace yarro {

inline constexpr std::size_t kTeaBlockSize = 8;
inline constexpr std::size_t kTeaKeySize = 16;

// One 8-byte block through 16 cycles of TEA. Block and key are read as
// big-endian 32-bit words (y, z and k0..k3); the result is written the same
// way. `in` and `out` may be the same buffer.
void TeaEncryptBlock(const std::uint8_t in[kTeaBlockSize], const std::uint8_t key[kTeaKeySize],
                     std::uint8_t out[kTeaBlockSize]);
void TeaDecryptBlock(const std::uint8_t in[kTeaBlockSize], const std::uint8_t key[kTeaKeySize],
                     std::uint8_t out[kTeaBlockSize]);

}  // namespace yarro
