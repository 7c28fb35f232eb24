// SPDX-License-Identifier: MIT
#include "tools/sign-update/new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace yarro {

bool WriteNewFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  // O_EXCL refuses a path that exists and O_NOFOLLOW a link there; the umask still narrows the
  // mode at creation.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return false;
  // Restores the exact mode the umask may have cut: 0644 under umask 077 would otherwise end up
  // 0600.
  bool ok = ::fchmod(fd, mode) == 0;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote <= 0) ok = false;
    else done += static_cast<std::size_t>(wrote);
  }
  // fsync and close run even after a failed write, so the descriptor is never left open.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (!ok) ::unlink(path.c_str());
  return ok;
}

bool ReplaceFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  std::filesystem::path temporary = path;
  temporary += ".new-" + std::to_string(::getpid());
  ::unlink(temporary.c_str());
  if (!WriteNewFile(temporary, bytes, mode)) return false;
  // rename swaps the target in one step because the temporary name sits in the same directory.
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace yarro
