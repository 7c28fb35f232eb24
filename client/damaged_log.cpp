// SPDX-License-Identifier: MIT
#include "client/damaged_log.h"

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace yarro {
namespace {

// Names tried within one second before giving up; each damaged file found
// takes one, and opens happen once per sign-in.
constexpr unsigned kMaxAttempts = 1000;

constexpr std::size_t kCopyChunkBytes = 64 * 1024;

// No-replace rename; where the file system does not offer it, a test for the
// name first (one client per user runs at a time, so nobody races us).
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  std::error_code ec;
  if (std::filesystem::exists(to, ec) || ec) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool CopyBytes(const LogFile& from, std::uint64_t size, LogFile& to) {
  std::vector<std::uint8_t> chunk(kCopyChunkBytes);
  for (std::uint64_t offset = 0; offset < size;) {
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - offset));
    if (!from.ReadAt(offset, chunk.data(), length) || !to.WriteAt(offset, chunk.data(), length)) return false;
    offset += length;
  }
  return to.Sync();
}

}  // namespace

std::string DamagedLogName(const std::string& path, const SystemTime& time, unsigned attempt) {
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, ".damaged-%04u%02u%02u-%02u%02u%02u", unsigned{time.year},
                unsigned{time.month}, unsigned{time.day}, unsigned{time.hour}, unsigned{time.minute},
                unsigned{time.second});
  std::string name = path + stamp;
  if (attempt > 0) name += "-" + std::to_string(attempt);
  return name;
}

std::string MoveLogAside(const std::string& path) {
  const SystemTime now = LocalTimeNow();
  for (unsigned attempt = 0; attempt < kMaxAttempts; ++attempt) {
    std::string name = DamagedLogName(path, now, attempt);
    if (RenameNoReplace(path, name)) {
      SyncDirectoryOf(path);
      return name;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

std::string CopyLogAside(const LogFile& file, std::uint64_t size, const std::string& path) {
  const SystemTime now = LocalTimeNow();
  for (unsigned attempt = 0; attempt < kMaxAttempts; ++attempt) {
    std::string name = DamagedLogName(path, now, attempt);
    std::error_code ec;
    if (std::filesystem::exists(name, ec)) continue;
    LogFile copy;
    if (!copy.CreateNew(name)) return {};
    if (!CopyBytes(file, size, copy)) {
      copy.Close();
      std::filesystem::remove(name, ec);
      return {};
    }
    SyncDirectoryOf(name);
    return name;
  }
  return {};
}

}  // namespace yarro
