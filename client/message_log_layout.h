// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/byte_order.h"
#include "protocol/cipher.h"

namespace yarro {

// The history file's integers are little-endian (protocol/byte_order.h).

// File header, 18 bytes at offset 0: mark 01 04, 4 reserved bytes, record
// count, offset of the first record (18 once one exists), offset of the last.
inline constexpr std::size_t kLogHeaderSize = 18;
inline constexpr std::uint8_t kLogMark0 = 0x01;
inline constexpr std::uint8_t kLogMark1 = 0x04;
inline constexpr std::uint32_t kFirstRecordOffset = 18;

// Each record: link (0 on the last record, else 8 + data length), data
// length n, then n bytes of ciphertext.
inline constexpr std::size_t kRecordHeaderSize = 8;

// A text of the wire has a one-byte length, so no text exceeds 255 bytes.
inline constexpr std::size_t kMaxTextBytes = 255;
// Plain form: 2 zero bytes, 16 bytes of time, three 4-byte text offsets
// (30 bytes in all), then three NUL-terminated texts.
inline constexpr std::size_t kPlainFixedSize = 30;
inline constexpr std::size_t kMinPlainLength = kPlainFixedSize + 3;
inline constexpr std::size_t kMaxPlainLength = 3 * kMaxTextBytes + kMinPlainLength;
// The largest data length a sound record can have (808 bytes); anything
// longer is damage, and is never allocated or read.
inline constexpr std::size_t kMaxDataLength = CipherOutputLength(kMaxPlainLength);
// The smallest: the cipher's output is at least two 8-byte blocks.
inline constexpr std::size_t kMinDataLength = CipherOutputLength(kMinPlainLength);

struct LogHeader {
  std::uint32_t reserved = 0;
  std::uint32_t count = 0;
  std::uint32_t firstOffset = 0;
  std::uint32_t lastOffset = 0;
};

struct RecordHeader {
  std::uint32_t link = 0;
  std::uint32_t length = 0;
};

// True when the 18 bytes carry the mark; `header` is then filled in.
inline bool DecodeLogHeader(const std::uint8_t* p, LogHeader& header) {
  if (p[0] != kLogMark0 || p[1] != kLogMark1) return false;
  header.reserved = ReadLittle32(p + 2);
  header.count = ReadLittle32(p + 6);
  header.firstOffset = ReadLittle32(p + 10);
  header.lastOffset = ReadLittle32(p + 14);
  return true;
}

inline void EncodeLogHeader(const LogHeader& header, std::uint8_t* p) {
  p[0] = kLogMark0;
  p[1] = kLogMark1;
  WriteLittle32(header.reserved, p + 2);
  WriteLittle32(header.count, p + 6);
  WriteLittle32(header.firstOffset, p + 10);
  WriteLittle32(header.lastOffset, p + 14);
}

inline RecordHeader DecodeRecordHeader(const std::uint8_t* p) { return {ReadLittle32(p), ReadLittle32(p + 4)}; }

inline void EncodeRecordHeader(const RecordHeader& header, std::uint8_t* p) {
  WriteLittle32(header.link, p);
  WriteLittle32(header.length, p + 4);
}

// A data length that a record written by the cipher can have: within the
// bounds above and a whole number of 8-byte blocks.
inline bool DataLengthIsSound(std::uint32_t length) {
  return length >= kMinDataLength && length <= kMaxDataLength && length % 8 == 0;
}

// The link a record carries when another follows it.
inline std::uint32_t LinkToNext(std::uint32_t length) {
  return static_cast<std::uint32_t>(kRecordHeaderSize) + length;
}

}  // namespace yarro
