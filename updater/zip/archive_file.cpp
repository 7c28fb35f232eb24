// SPDX-License-Identifier: MIT
#include "updater/zip/archive_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "updater/zip/zip_error.h"

namespace yarro {
namespace {

// Raises the errno value with the generic category, so callers see both the path and the POSIX
// error.
[[noreturn]] void ThrowFileError(const char* what, const std::filesystem::path& path, int error) {
  throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

}  // namespace

ArchiveFile::~ArchiveFile() { Close(); }

void ArchiveFile::Open(const std::filesystem::path& path) {
  // Reopening first releases the earlier descriptor and its lock.
  Close();
  // O_NONBLOCK: a fifo given as the archive must not hang the reader.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) ThrowFileError("cannot open the archive", path, errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    // A directory is reported as EISDIR; any other failure takes errno, or EINVAL when errno is
    // zero.
    const int error = S_ISDIR(info.st_mode) ? EISDIR : (errno != 0 ? errno : EINVAL);
    ::close(fd);
    ThrowFileError("cannot open the archive", path, error);
  }
  // LOCK_NB makes the call fail at once, instead of waiting, when another process holds an
  // exclusive lock.
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    ThrowFileError("the archive is being written", path, error);
  }
  fd_ = fd;
  // The size is taken once here; ReadExactlyAt bounds every read by it.
  size_ = static_cast<std::uint64_t>(info.st_size);
  path_ = path;
}

void ArchiveFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

std::size_t ArchiveFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t length) const {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
    // An interrupted read is retried; a zero return means end of file, so the loop ends with a
    // short count.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowFileError("cannot read the archive", path_, errno);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void ArchiveFile::ReadExactlyAt(std::uint64_t offset, void* buffer, std::size_t length) const {
  // Written so nothing overflows: with size 100, offset 90 and length 20, the test 20 > 100 - 90
  // fails before any read.
  if (offset > size_ || length > size_ - offset) Fail(kZipDamaged);
  if (ReadAt(offset, buffer, length) != length) Fail(kZipDamaged);
}

void ArchiveFile::Fail(int errorNumber) const { throw ZipError::FromErrorNumber(errorNumber, path_); }

}  // namespace yarro
