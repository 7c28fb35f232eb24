// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace yarro {

inline constexpr std::size_t kMd5DigestSize = 16;

// The MD5 digest of RFC 1321 over `length` bytes at `data`. It turns a
// password into PasswordHash, and PasswordHash into PasswordHash2.
void Md5(const void* data, std::size_t length, std::uint8_t digest[kMd5DigestSize]);

}  // namespace yarro
