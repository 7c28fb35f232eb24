// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace yarro {

// The zip CRC-32 of `length` bytes, continued from `crc` (0 to start), the
// same value zlib's crc32() gives. On processors with carry-less multiply
// the bulk of the data is folded 64 bytes at a time, several times faster
// than a table walk; elsewhere, and for the last few bytes, zlib does it.
std::uint32_t UpdateCrc32(std::uint32_t crc, const unsigned char* data, std::size_t length);

}  // namespace yarro
