// SPDX-License-Identifier: MIT
#include "platform/client_directory.h"

#include <filesystem>
#include <system_error>

namespace yarro {

std::string OwnExecutablePath() {
  std::error_code ec;
  // The kernel's link to the running file; any error, such as no /proc, yields an empty string.
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

std::string ClientDirectory() {
  const std::filesystem::path own = OwnExecutablePath();
  // An empty path is not absolute, so a failed lookup gives an empty directory, never a relative
  // one.
  return own.is_absolute() ? own.parent_path().string() : std::string();
}

std::string OwnExecutableName() {
  return std::filesystem::path(OwnExecutablePath()).filename().string();
}

}  // namespace yarro
