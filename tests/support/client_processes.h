// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "protocol/md5.h"
#include "tests/support/file_contents.h"
#include "tests/support/program_run.h"

// What the tests that run the client as a program look at from outside:
// its processes, the hash a relogin start is given, the gateway server's
// log, and how the programs are kept apart from the rest of the machine.
namespace yarro::test {

// PasswordHash of `password` as 32 lower-case hexadecimal digits: what a
// relogin start reads on its standard input.
inline std::string PasswordHashDigits(const std::string& password) {
  std::uint8_t hash[kMd5DigestSize] = {};
  Md5(reinterpret_cast<const std::uint8_t*>(password.data()), password.size(), hash);
  std::string text;
  for (std::uint8_t byte : hash) {
    char pair[3] = {};
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(byte));
    text += pair;
  }
  return text;
}

// The processes whose executable lies in `directory` (also when the file has
// been replaced since), optionally only those named `name`, by pid, as this
// process's namespace sees them.
inline std::vector<pid_t> ProcessesIn(const std::filesystem::path& directory, const std::string& name = {}) {
  namespace fs = std::filesystem;
  std::vector<pid_t> found;
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (entry.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code linkError;
    std::string exe = fs::read_symlink(it->path() / "exe", linkError).string();
    if (linkError) continue;
    if (const auto deleted = exe.find(" (deleted)"); deleted != std::string::npos) exe.resize(deleted);
    const fs::path path(exe);
    if (path.parent_path() != directory || (!name.empty() && path.filename() != name)) continue;
    found.push_back(static_cast<pid_t>(std::stol(entry)));
  }
  return found;
}

// Gone, or a zombie waiting for its parent: it has ended.
inline bool ProcessEnded(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  return close == std::string::npos || stat.compare(close + 1, 3, " Z ") == 0;
}

inline std::size_t CountOf(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// Successful sign-ins of `account` in the reference gateway server's log.
inline std::size_t SuccessfulSignIns(const std::filesystem::path& serverLog, const std::string& account) {
  std::istringstream lines(ReadFile(serverLog));
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("signin " + account + " from ") != std::string::npos && line.find("result=0") != std::string::npos) {
      ++count;
    }
  }
  return count;
}

// How the programs are run apart from the rest of the machine: a new process
// namespace with its own /proc, whose first process only waits (a client as
// the namespace's first process could not be stopped from inside it). When
// the starter goes, the kernel ends every process of the namespace, the web
// engine's helpers included. Empty where unshare(1) is not allowed.
inline std::vector<std::string> IsolationPrefix() {
  const std::vector<std::vector<std::string>> ways = {
      {"/usr/bin/unshare", "--pid", "--fork", "--kill-child", "--mount-proc"},
      {"/usr/bin/unshare", "--user", "--map-root-user", "--pid", "--fork", "--kill-child", "--mount-proc"}};
  for (const auto& way : ways) {
    std::vector<std::string> probe = way;
    probe.push_back("/bin/true");
    if (std::filesystem::exists(way[0]) && RunProgram(probe).exitCode == 0) return way;
  }
  return {};
}

}  // namespace yarro::test
