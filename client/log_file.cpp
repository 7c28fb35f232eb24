// SPDX-License-Identifier: MIT
#include "client/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace yarro {
namespace {

// Owner read and write only. Both open paths set the file's permission bits to this value.
constexpr mode_t kLogMode = 0600;

}  // namespace

LogFile::~LogFile() { Close(); }

LogFile::OpenResult LogFile::OpenExisting(const std::string& path) {
  // Releases any descriptor from an earlier open before fd_ is replaced, so one LogFile can be
  // opened again.
  Close();
  fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  // A missing file is told apart from other errors so that the caller can create it instead. In
  // both cases fd_ stays negative.
  if (fd_ < 0) return errno == ENOENT ? OpenResult::kMissing : OpenResult::kFailed;
  struct stat info {};
  // A directory or other non-regular file is refused and closed, so IsOpen() is false afterwards.
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    Close();
    return OpenResult::kFailed;
  }
  // Only the permission bits are compared: a file at 0644 is set to 0600, and one already at 0600
  // is left alone.
  if ((info.st_mode & 0777) != kLogMode) ::fchmod(fd_, kLogMode);
  return OpenResult::kOpened;
}

bool LogFile::CreateNew(const std::string& path) {
  Close();
  std::error_code ec;
  // The parent directories are made first. Errors go into ec and are not reported here; the open
  // below fails when the directory is still missing.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // O_EXCL makes this fail on an existing file, so an existing history is never replaced.
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kLogMode);
  if (fd_ < 0) return false;
  // The umask may have taken bits away; it never adds any.
  ::fchmod(fd_, kLogMode);
  return true;
}

void LogFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Reset even when nothing was open, so Close is idempotent and the destructor never closes
  // twice.
  fd_ = -1;
}

std::int64_t LogFile::QuerySize() const {
  struct stat info {};
  // A closed file and a failed fstat both give -1, so that "unknown" differs from an empty file.
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return -1;
  return info.st_size;
}

bool LogFile::ReadAt(std::uint64_t offset, void* out, std::size_t length) const {
  auto* p = static_cast<char*>(out);
  while (length > 0) {
    // pread leaves the descriptor's offset alone. EINTR is retried, and a zero return (end of
    // file) fails: 100 bytes at 90 of a 150-byte file get 60, then 0, so false.
    const ssize_t got = ::pread(fd_, p, length, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    offset += static_cast<std::uint64_t>(got);
    length -= static_cast<std::size_t>(got);
  }
  return true;
}

bool LogFile::WriteAt(std::uint64_t offset, const void* data, std::size_t length) {
  const auto* p = static_cast<const char*>(data);
  while (length > 0) {
    // A partial write continues from where it stopped. A zero or failed write ends the loop with
    // false.
    const ssize_t put = ::pwrite(fd_, p, length, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    offset += static_cast<std::uint64_t>(put);
    length -= static_cast<std::size_t>(put);
  }
  return true;
}

bool LogFile::Truncate(std::uint64_t size) {
  return fd_ >= 0 && ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
}

bool LogFile::Sync() { return fd_ >= 0 && ::fdatasync(fd_) == 0; }

void SyncDirectoryOf(const std::string& path) {
  const std::filesystem::path directory = std::filesystem::path(path).parent_path();
  const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace yarro
