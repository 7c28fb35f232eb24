// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace yarro {

// Integers on the wire are big-endian.
inline std::uint16_t ReadBig16(const std::uint8_t* p) {
  // The first byte is promoted to int before shifting, so bytes 0x12 0x34 give 0x1234.
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

// Each byte is widened to 32 bits before shifting, so 0x80 << 24 does not overflow int; 01 02 03
// 04 gives 0x01020304.
inline std::uint32_t ReadBig32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

// High byte first, so 0x1234 writes 0x12 and then 0x34; `p` needs two writable bytes.
inline void WriteBig16(std::uint16_t value, std::uint8_t* p) {
  p[0] = static_cast<std::uint8_t>(value >> 8);
  p[1] = static_cast<std::uint8_t>(value);
}

// `p` needs four writable bytes; 0x01020304 writes 01 02 03 04.
inline void WriteBig32(std::uint32_t value, std::uint8_t* p) {
  p[0] = static_cast<std::uint8_t>(value >> 24);
  p[1] = static_cast<std::uint8_t>(value >> 16);
  p[2] = static_cast<std::uint8_t>(value >> 8);
  p[3] = static_cast<std::uint8_t>(value);
}

// The history file's integers are little-endian.
inline std::uint16_t ReadLittle16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Least significant byte first, so 04 03 02 01 gives 0x01020304.
inline std::uint32_t ReadLittle32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// 0x1234 writes 0x34 and then 0x12.
inline void WriteLittle16(std::uint16_t value, std::uint8_t* p) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}

// Inverse of ReadLittle32: 0x01020304 writes 04 03 02 01.
inline void WriteLittle32(std::uint32_t value, std::uint8_t* p) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
  p[2] = static_cast<std::uint8_t>(value >> 16);
  p[3] = static_cast<std::uint8_t>(value >> 24);
}

}  // namespace yarro
