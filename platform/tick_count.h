// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace yarro {

// Milliseconds since an arbitrary start, from the monotonic clock, as a
// 32-bit number that wraps after about 49.7 days. Compare two ticks by their
// unsigned difference (now - then), never with < across a wrap.
std::uint32_t TickCount();

// The tick count as an object, so that the protocol's timing can run on a
// clock the tests move by hand.
class TickClock {
 public:
  virtual ~TickClock() = default;
  virtual std::uint32_t Now() = 0;
};

class SystemTickClock final : public TickClock {
 public:
  std::uint32_t Now() override { return TickCount(); }
};

// The process-wide SystemTickClock.
TickClock& SystemClock();

}  // namespace yarro
