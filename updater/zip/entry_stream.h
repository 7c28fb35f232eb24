// SPDX-License-Identifier: MIT
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "updater/zip/archive_entry.h"

namespace yarro {

class ArchiveFile;

// The data of one entry, read in order through fixed buffers: 256 KiB of
// compressed input at a time, whatever the entry's size. Each inflate call
// ends when its input runs out and then copies up to 32 KiB of output into
// the sliding window, so large input steps mean few such copies. Stored data
// is read straight into the caller's buffer.
class EntryStream {
 public:
  static constexpr std::size_t kInputBufferBytes = 256 * 1024;

  EntryStream(const ArchiveFile& file, const ArchiveEntry& entry, std::uint64_t bytesBefore);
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
  std::size_t ReadStored(unsigned char* out, std::size_t room);

  const ArchiveFile& file_;
  const ArchiveEntry& entry_;
  std::uint64_t bytesBefore_;
  std::uint64_t dataOffset_ = 0;
  std::uint64_t nextInputOffset_ = 0;
  std::uint32_t compressedLeft_ = 0;
  std::uint32_t uncompressedLeft_ = 0;
  std::uint32_t crc_ = 0;
  bool inflating_ = false;
  bool streamEnded_ = false;
  z_stream inflater_{};
  // Allocated by Open for deflated data only, and left uninitialised: every
  // byte used is read first.
  std::unique_ptr<unsigned char[]> input_;
  const unsigned char* inputNext_ = nullptr;
  std::size_t inputAvailable_ = 0;
};

}  // namespace yarro
