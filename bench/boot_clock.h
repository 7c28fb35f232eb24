// SPDX-License-Identifier: MIT
#pragma once

#include <ctime>

namespace yarro::bench {

// Milliseconds on CLOCK_BOOTTIME: one clock for the start-up benchmark and
// the programs it starts, and the one the kernel counts process start
// times on. -1 when it cannot be read.
inline double BootClockMs() {
  timespec now{};
  if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace yarro::bench
