// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace yarro {

// The archive file, open read-only. A shared lock keeps other writers that
// take the lock (the extractor's own target files) out while the archive is
// read; readers may still open it.
class ArchiveFile {
 public:
  ArchiveFile() = default;
  ~ArchiveFile();
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  // Throws std::filesystem::filesystem_error when the file cannot be opened
  // or is locked by a writer.
  void Open(const std::filesystem::path& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  const std::filesystem::path& path() const { return path_; }
  std::uint64_t size() const { return size_; }

  // Reads up to `length` bytes at `offset`; fewer only at the end of the file.
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t length) const;
  // Reads exactly `length` bytes at `offset`, or raises ZipError (damaged).
  void ReadExactlyAt(std::uint64_t offset, void* buffer, std::size_t length) const;

  // Raises ZipError with one of the reader's error numbers for this archive.
  [[noreturn]] void Fail(int errorNumber) const;

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::filesystem::path path_;
};

}  // namespace yarro
