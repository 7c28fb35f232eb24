// SPDX-License-Identifier: MIT
#include "bench/gateway_load_stats.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace yarro::bench {

// Nearest rank: the rank is the ceiling of share times n, found by adding 0.999999. With n = 200,
// p99 gives rank 198, which is element 197. With one sample, every percentile is that sample. An
// empty input gives count 0 and all zeros.
Percentiles Summarise(std::vector<std::int64_t>& micros) {
  Percentiles result;
  result.count = micros.size();
  if (micros.empty()) return result;
  std::sort(micros.begin(), micros.end());
  const auto at = [&](double share) {
    const auto rank = static_cast<std::size_t>(share * static_cast<double>(micros.size()) + 0.999999);
    return static_cast<double>(micros[std::clamp<std::size_t>(rank, 1, micros.size()) - 1]) / 1000.0;
  };
  result.p50Ms = at(0.50);
  result.p99Ms = at(0.99);
  result.maxMs = static_cast<double>(micros.back()) / 1000.0;
  return result;
}

std::optional<double> ProcessCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  // The command name (field 2) is in parentheses and may hold blanks: count
  // fields from the last ')'. utime and stime are fields 14 and 15.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  // Skipping ')' and the blank after it starts the stream at field 3.
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int number = 3; fields >> field; ++number) {
    if (number == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
    if (number == 15) {
      stime = std::strtoull(field.c_str(), nullptr, 10);
      // The fields are in clock ticks; dividing by _SC_CLK_TCK gives seconds.
      return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
  }
  return std::nullopt;
}

double ProcessResidentMiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    // VmRSS is in kB, so dividing by 1024 gives MiB.
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;  // kB
  }
  return 0;
}

double OwnCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace yarro::bench
