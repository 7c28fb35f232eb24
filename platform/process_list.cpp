// SPDX-License-Identifier: MIT
#include "platform/process_list.h"

#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

namespace yarro {
namespace fs = std::filesystem;

namespace {

// /proc also holds entries such as self or cpuinfo; only a name that is wholly a positive decimal
// number is a pid, so "12a" and "0" are refused.
std::optional<pid_t> PidOf(const std::string& entryName) {
  pid_t pid = 0;
  const char* first = entryName.data();
  const char* last = first + entryName.size();
  const auto [end, error] = std::from_chars(first, last, pid);
  if (error != std::errc() || end != last || pid <= 0) return std::nullopt;
  return pid;
}

fs::path ProcEntry(pid_t pid) { return fs::path("/proc") / std::to_string(pid); }

// The "Uid:" line of /proc/PID/status holds the real, effective, saved and
// file-system user ids.
bool RealAndEffectiveUserAreOurs(pid_t pid) {
  std::ifstream status(ProcEntry(pid) / "status");
  for (std::string line; std::getline(status, line);) {
    // A line reads like "Uid: 1000 1000 1000 1000"; the first two numbers are the real and
    // effective ids.
    if (!line.starts_with("Uid:")) continue;
    std::istringstream ids(line.substr(4));
    long long real = -1;
    long long effective = -1;
    if (!(ids >> real >> effective)) return false;
    const auto ours = static_cast<long long>(::getuid());
    return real == ours && effective == ours;
  }
  // No Uid line, or no readable status file, answers no.
  return false;
}

}  // namespace

std::vector<pid_t> RunningProcessIds() {
  std::vector<pid_t> ids;
  std::error_code ec;
  fs::directory_iterator it("/proc", ec);
  // A read error ends the listing early, returning the ids gathered so far.
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    if (const auto pid = PidOf(it->path().filename().string())) ids.push_back(*pid);
  }
  return ids;
}

bool RunsProgramForThisUser(pid_t pid, const fs::path& program) {
  if (pid <= 0 || program.empty()) return false;
  std::error_code ec;
  std::string target = fs::read_symlink(ProcEntry(pid) / "exe", ec).string();
  if (ec) return false;  // gone, a kernel thread, or a process we may not look into
  constexpr std::string_view kDeleted = " (deleted)";
  // The kernel appends " (deleted)" to the link target of a replaced file; stripping it lets a
  // process still running the old copy of `program` match.
  if (target.ends_with(kDeleted)) target.resize(target.size() - kDeleted.size());
  // Paths compare element by element, so a differently spelled path to the same file does not
  // match.
  return fs::path(target) == program && RealAndEffectiveUserAreOurs(pid);
}

}  // namespace yarro
