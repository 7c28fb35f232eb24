// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

namespace yarro::gatewayd {

// Milliseconds of a clock that never jumps: every timer of the server
// (sessions, resends, stored replies) counts on it.
inline std::uint64_t NowMs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// Seconds since the epoch, for what the database keeps across runs.
inline std::int64_t WallSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace yarro::gatewayd
