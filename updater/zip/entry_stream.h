// SPDX-License-Identifier: MIT
#pragma once

#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "updater/zip/archive_entry.h"

namespace yarro {

class ArchiveFile;

// The data of one entry, read in order through fixed buffers: 16,384 bytes of
// compressed input at a time, whatever the entry's size.
class EntryStream {
 public:
  static constexpr std::size_t kInputBufferBytes = 16384;

  EntryStream(const ArchiveFile& file, const ArchiveEntry& entry, std::uint64_t bytes_before);
  ~EntryStream();
  EntryStream(const EntryStream&) = delete;
  EntryStream& operator=(const EntryStream&) = delete;

  // Checks the local header against the central one and starts the inflater.
  // False for an entry that cannot be read here (encrypted: no password is
  // ever set); raises ZipError on a damaged archive.
  bool Open();

  // Up to `length` bytes of the entry's data; fewer once the entry is done.
  // Never more than the central directory's uncompressed size in total.
  std::size_t Read(unsigned char* buffer, std::size_t length);

  // True when every byte the central directory promised has come; the CRC-32
  // is then checked (ZipError cause 11 on a mismatch).
  bool CheckComplete() const;

  // For an entry with flag bit 3: the data descriptor after the data, with or
  // without its signature, must repeat the central CRC-32 and sizes.
  void CheckDataDescriptor() const;

 private:
  void Refill();
  std::size_t Inflate(unsigned char* out, std::size_t room);
  std::size_t CopyStored(unsigned char* out, std::size_t room);

  const ArchiveFile& file_;
  const ArchiveEntry& entry_;
  std::uint64_t bytes_before_;
  std::uint64_t data_offset_ = 0;
  std::uint64_t next_input_offset_ = 0;
  std::uint32_t compressed_left_ = 0;
  std::uint32_t uncompressed_left_ = 0;
  std::uint32_t crc_ = 0;
  bool inflating_ = false;
  bool stream_ended_ = false;
  z_stream inflater_{};
  std::array<unsigned char, kInputBufferBytes> input_{};
  const unsigned char* input_next_ = nullptr;
  std::size_t input_available_ = 0;
};

}  // namespace yarro
