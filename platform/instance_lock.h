// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace yarro {

// The single-instance "mutex" of a program: an exclusive flock on a file of
// that name in the user's runtime directory ($XDG_RUNTIME_DIR, or
// /tmp/yarro-netbar-UID, made 0700 and ours). The lock goes with the process
// (also when it is killed), and the file is opened close-on-exec, so a
// program the holder starts never inherits it.
class InstanceLock {
 public:
  enum class Result {
    kAcquired,  // this process is the first instance
    kHeld,      // another process holds it
    kFailed,    // no lock could be made; callers take themselves as the first
  };

  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  Result Acquire(const std::string& name);
  // Closes the lock ("closing the mutex"), so that a program started next
  // can take it. Nothing when not held.
  void Release();
  bool Held() const { return fd_ >= 0; }

  // The runtime directory of this user, made when missing; empty when no
  // safe one can be had (a fallback directory owned by someone else, or a
  // link).
  static std::string RuntimeDirectory();

 private:
  int fd_ = -1;
};

}  // namespace yarro
