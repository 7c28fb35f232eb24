// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace yarro::bench {

// Round-trip or delivery times in microseconds, summarised.
struct Percentiles {
  std::size_t count = 0;
  double p50Ms = 0, p99Ms = 0, maxMs = 0;
};
// Nearest-rank percentiles; sorts `micros`.
Percentiles Summarise(std::vector<std::int64_t>& micros);

// A process's CPU time so far (user + system, from /proc/PID/stat) in
// seconds; nullopt when the process is gone.
std::optional<double> ProcessCpuSeconds(pid_t pid);
// Its resident set (VmRSS from /proc/PID/status) in MiB; 0 when unknown.
double ProcessResidentMiB(pid_t pid);
// This process's own CPU time in seconds.
double OwnCpuSeconds();

}  // namespace yarro::bench
