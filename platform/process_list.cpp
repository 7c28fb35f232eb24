// SPDX-License-Identifier: MIT
#include "platform/process_list.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

#include <csignal>

namespace yarro {
namespace {

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The executable's file name: from the exe link, which the kernel keeps for
// every process we may read; else from argv[0]. A replaced or deleted file
// shows as "name (deleted)" in the link.
std::string ExecutableName(const std::filesystem::path& proc_entry) {
  std::error_code ec;
  std::string target = std::filesystem::read_symlink(proc_entry / "exe", ec).string();
  if (!ec) {
    constexpr std::string_view kDeleted = " (deleted)";
    if (target.ends_with(kDeleted)) target.resize(target.size() - kDeleted.size());
  } else {
    std::ifstream cmdline(proc_entry / "cmdline", std::ios::binary);
    std::getline(cmdline, target, '\0');
  }
  return std::filesystem::path(target).filename().string();
}

std::optional<pid_t> PidOf(const std::string& entry_name) {
  pid_t pid = 0;
  const char* first = entry_name.data();
  const char* last = first + entry_name.size();
  const auto [end, error] = std::from_chars(first, last, pid);
  if (error != std::errc() || end != last || pid <= 0) return std::nullopt;
  return pid;
}

}  // namespace

pid_t FindProcessByName(std::string_view executable_name) {
  if (executable_name.empty()) return 0;
  std::error_code ec;
  std::filesystem::directory_iterator it("/proc", ec);
  for (const std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const auto pid = PidOf(it->path().filename().string());
    if (!pid) continue;
    if (SameNameIgnoringCase(ExecutableName(it->path()), executable_name)) return *pid;
  }
  return 0;
}

bool TerminateProcess(pid_t pid) { return pid > 0 && ::kill(pid, SIGKILL) == 0; }

}  // namespace yarro
