// SPDX-License-Identifier: MIT
#include "platform/tick_count.h"

#include <ctime>

namespace yarro {

std::uint32_t TickCount() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // Computed in 64 bits from seconds and nanoseconds.
  const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
  // Keeps the low 32 bits, so 4,294,967,296 ms reads as 0.
  return static_cast<std::uint32_t>(ms);
}

TickClock& SystemClock() {
  static SystemTickClock clock;
  return clock;
}

}  // namespace yarro
