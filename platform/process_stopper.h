// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <filesystem>

#include <sys/types.h>

namespace yarro {

// What stopping a process needs from the system, over a handle that stays
// bound to one process however its id is reused (a pidfd). Tests put in a
// control that refuses to let a process end.
class ProcessControl {
 public:
  virtual ~ProcessControl() = default;
  // A handle on process `pid`, or -1 when there is none to be had.
  virtual int Open(pid_t pid) = 0;
  // False when the signal could not be sent to a process still running.
  virtual bool Signal(int handle, int signal) = 0;
  // Waits up to `limit`; true once the process has ended.
  virtual bool WaitForEnd(int handle, std::chrono::milliseconds limit) = 0;
  virtual void Close(int handle) = 0;
};

// The system's: pidfd_open, pidfd_send_signal, poll on the pidfd.
ProcessControl& SystemProcessControl();

struct StopTimes {
  // The client saves nothing on SIGTERM, but Qt ends its event loop and the
  // web engine's helpers go with it; 3 s is ample on a cafe machine.
  std::chrono::milliseconds afterTerm{3000};
  // SIGKILL cannot be caught; a process still there after 5 s is stuck in
  // the kernel (a hung disk or network file system) and will not go soon.
  std::chrono::milliseconds afterKill{5000};
};

// Stops every process of this user that runs `program` (see
// RunsProgramForThisUser; `program` is made canonical first): SIGTERM to all,
// up to `afterTerm` for them to go, SIGKILL to those left, up to
// `afterKill` for them to go. True when none is left running (also when
// none ran); false when one outlived its SIGKILL, and then files it holds
// must not be replaced. The process calling is never stopped.
bool StopProgramProcesses(const std::filesystem::path& program, const StopTimes& times = {},
                          ProcessControl& control = SystemProcessControl());

}  // namespace yarro
