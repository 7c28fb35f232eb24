// SPDX-License-Identifier: MIT
#include "updater/zip/archive_entry.h"

#include <sys/stat.h>

namespace yarro {
namespace {
constexpr unsigned kHostUnix = 3;
}

bool ArchiveEntry::HasUnixMode() const { return (versionMadeBy >> 8) == kHostUnix && UnixMode() != 0; }

bool ArchiveEntry::IsDirectory() const {
  if ((externalAttributes & kAttributeDirectory) != 0) return true;
  // Some writers mark a directory by its trailing separator alone.
  if (!name.empty() && name.back() == '/') return true;
  return HasUnixMode() && S_ISDIR(UnixMode());
}

bool ArchiveEntry::IsSymlink() const { return HasUnixMode() && S_ISLNK(UnixMode()); }

}  // namespace yarro
