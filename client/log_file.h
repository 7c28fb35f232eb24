// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace yarro {

// The history file as an open descriptor: whole reads and writes at an
// offset, flushes to the disk, and the file's size. Every call reports
// failure by its return value; a short read or write is a failure.
class LogFile {
 public:
  enum class OpenResult { kOpened, kMissing, kFailed };

  LogFile() = default;
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Opens an existing file for reading and writing. The file's mode is
  // narrowed to 0600 (it tells which messages the cafe got), as a file
  // made by an earlier version may be readable by others.
  OpenResult OpenExisting(const std::string& path);
  // Makes a new file, mode 0600 from the start; false when it exists.
  bool CreateNew(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // The size now, from the file system; -1 on failure.
  std::int64_t QuerySize() const;
  bool ReadAt(std::uint64_t offset, void* out, std::size_t length) const;
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t length);
  bool Truncate(std::uint64_t size);
  // Data and size on the disk before returning (fdatasync).
  bool Sync();

 private:
  int fd_ = -1;
};

// Makes the directory entry of a new or renamed file durable.
void SyncDirectoryOf(const std::string& path);

}  // namespace yarro
