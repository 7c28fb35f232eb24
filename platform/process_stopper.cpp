// SPDX-License-Identifier: MIT
#include "platform/process_stopper.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <system_error>
#include <vector>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/process_list.h"

namespace yarro {
namespace {

using Clock = std::chrono::steady_clock;

class PidfdControl : public ProcessControl {
 public:
  int Open(pid_t pid) override {
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    return fd < 0 ? -1 : static_cast<int>(fd);
  }

  // ESRCH: it has ended already, which is what was asked for.
  bool Signal(int handle, int signal) override {
    return ::syscall(SYS_pidfd_send_signal, handle, signal, nullptr, 0) == 0 || errno == ESRCH;
  }

  // A pidfd becomes readable when its process ends (a zombie has ended).
  bool WaitForEnd(int handle, std::chrono::milliseconds limit) override {
    const auto deadline = Clock::now() + limit;
    for (;;) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      pollfd entry{handle, POLLIN, 0};
      const int ready = ::poll(&entry, 1, static_cast<int>(std::max<long long>(0, left.count())));
      if (ready > 0) return true;
      if (ready == 0) return false;
      if (errno != EINTR) return false;
    }
  }

  void Close(int handle) override { ::close(handle); }
};

std::chrono::milliseconds Until(Clock::time_point deadline) {
  return std::max(std::chrono::milliseconds(0),
                  std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()));
}

// Sends `signal` to each and keeps those still running after `limit`.
std::vector<int> SignalAndWait(ProcessControl& control, const std::vector<int>& handles, int signal,
                               std::chrono::milliseconds limit) {
  for (const int handle : handles) control.Signal(handle, signal);
  const auto deadline = Clock::now() + limit;
  std::vector<int> running;
  for (const int handle : handles) {
    if (!control.WaitForEnd(handle, Until(deadline))) running.push_back(handle);
  }
  return running;
}

}  // namespace

ProcessControl& SystemProcessControl() {
  static PidfdControl control;
  return control;
}

bool StopProgramProcesses(const std::filesystem::path& program, const StopTimes& times,
                          ProcessControl& control) {
  std::error_code ec;
  const auto canonical = std::filesystem::weakly_canonical(program, ec);
  if (ec || canonical.empty()) return false;

  // The process is checked again once its handle is held: from then on the
  // id cannot pass to another process between the check and the signal.
  std::vector<int> handles;
  const pid_t self = ::getpid();
  for (const pid_t pid : RunningProcessIds()) {
    if (pid == self || !RunsProgramForThisUser(pid, canonical)) continue;
    const int handle = control.Open(pid);
    if (handle < 0) continue;
    if (RunsProgramForThisUser(pid, canonical)) handles.push_back(handle);
    else control.Close(handle);
  }

  const auto afterTerm = SignalAndWait(control, handles, SIGTERM, times.afterTerm);
  const auto afterKill = SignalAndWait(control, afterTerm, SIGKILL, times.afterKill);
  for (const int handle : handles) control.Close(handle);
  return afterKill.empty();
}

}  // namespace yarro
