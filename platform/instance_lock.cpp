// SPDX-License-Identifier: MIT
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace yarro {

InstanceLock::~InstanceLock() { Release(); }

std::string InstanceLock::RuntimeDirectory() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
    return runtime;
  }
  // /tmp is shared by every user: the fallback must be a real directory of
  // ours that nobody else can write, or another user could hold our lock.
  const std::string directory = "/tmp/yarro-netbar-" + std::to_string(::getuid());
  if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat info {};
  if (::lstat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
      (info.st_mode & 0077) != 0) {
    return {};
  }
  return directory;
}

InstanceLock::Result InstanceLock::Acquire(const std::string& name) {
  if (fd_ >= 0) return Result::kAcquired;
  const std::string directory = RuntimeDirectory();
  if (directory.empty() || name.empty() || name.find('/') != std::string::npos) return Result::kFailed;
  const std::string path = directory + "/" + name;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Result::kFailed;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return held ? Result::kHeld : Result::kFailed;
  }
  fd_ = fd;
  return Result::kAcquired;
}

void InstanceLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the last descriptor drops the flock
  fd_ = -1;
}

}  // namespace yarro
