// SPDX-License-Identifier: MIT
#include "platform/file_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace yarro {
namespace fs = std::filesystem;

namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Installed files are never writable by group or others, whatever the
// source or the old target allowed.
constexpr mode_t kNoSharedWrite = S_IWGRP | S_IWOTH;

// "dir/" names what a link "dir" leads to, so the trailing separator goes
// before the link test.
fs::path WithoutTrailingSeparator(const fs::path& path) {
  return path.has_filename() || !path.has_relative_path() ? path : path.parent_path();
}

// One directory on the way down: the name it has in the directory above,
// its identity (to know it again on the way back up through ".."), and the
// subdirectories that could not be removed, which are not entered again.
struct Level {
  std::string name;
  dev_t device = 0;
  ino_t inode = 0;
  std::set<std::string> kept;
};

bool Identify(int fd, Level& level) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  level.device = info.st_dev;
  level.inode = info.st_ino;
  // The owner needs full access to empty a directory of its own.
  if ((info.st_mode & S_IRWXU) != S_IRWXU) ::fchmod(fd, (info.st_mode & 07777) | S_IRWXU);
  return true;
}

// Removes every non-directory in `fd` and returns the name of the first
// subdirectory not yet kept, or "" when none is left.
std::string ClearFilesAndFindDirectory(int fd, const std::set<std::string>& kept) {
  const int listing = ::dup(fd);
  if (listing < 0) return {};
  DIR* dir = ::fdopendir(listing);
  if (dir == nullptr) {
    ::close(listing);
    return {};
  }
  ::rewinddir(dir);
  std::string subdirectory;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(info.st_mode)) {
      ::unlinkat(fd, name.c_str(), 0);
    } else if (subdirectory.empty() && !kept.contains(name)) {
      subdirectory = name;
    }
  }
  ::closedir(dir);
  return subdirectory;
}

// Walks the tree below `path` holding one descriptor at a time, so neither
// the length of its paths nor its depth is limited. Each step is taken
// relative to the directory above (openat/unlinkat, links never followed);
// the way back up goes through ".." and is checked against the directory
// remembered on the way down, so a directory moved meanwhile ends the walk
// instead of leading it elsewhere.
void WalkTree(const fs::path& path, bool removeDirectories) {
  int current = ::open(path.c_str(), kDirectoryFlags);
  if (current < 0) return;
  std::vector<Level> levels(1);
  if (!Identify(current, levels.back())) {
    ::close(current);
    return;
  }
  while (current >= 0) {
    const std::string next = ClearFilesAndFindDirectory(current, levels.back().kept);
    if (!next.empty()) {
      const int child = ::openat(current, next.c_str(), kDirectoryFlags);
      Level level;
      if (child < 0 || !Identify(child, level)) {
        if (child >= 0) ::close(child);
        levels.back().kept.insert(next);
        continue;
      }
      level.name = next;
      ::close(current);
      current = child;
      levels.push_back(std::move(level));
      continue;
    }
    // This directory holds nothing more that can go: back up one level.
    if (levels.size() == 1) break;
    const int parent = ::openat(current, "..", kDirectoryFlags);
    ::close(current);
    current = parent;
    const std::string name = levels.back().name;
    levels.pop_back();
    struct stat info {};
    if (current < 0 || ::fstat(current, &info) != 0 || info.st_dev != levels.back().device ||
        info.st_ino != levels.back().inode) {
      break;
    }
    // Emptied subdirectories stay when only the files go; walked once.
    if (!removeDirectories || ::unlinkat(current, name.c_str(), AT_REMOVEDIR) != 0) levels.back().kept.insert(name);
  }
  if (current >= 0) ::close(current);
}

bool CopyContents(int from, int to) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(to, buffer + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      done += put;
    }
  }
}

void SyncDirectoryOf(const fs::path& path) {
  const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void DeleteTree(const fs::path& path) {
  const fs::path directory = WithoutTrailingSeparator(path);
  struct stat info {};
  if (::lstat(directory.c_str(), &info) != 0) return;
  if (!S_ISDIR(info.st_mode)) {
    ::unlink(directory.c_str());
    return;
  }
  WalkTree(directory, /*removeDirectories=*/true);
  ::rmdir(directory.c_str());
}

void EmptyDirectoryTree(const fs::path& path) {
  WalkTree(WithoutTrailingSeparator(path), /*removeDirectories=*/false);
}

bool ReplaceFile(const fs::path& source, const fs::path& target) {
  const int from = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (from < 0) return false;
  struct stat sourceInfo {};
  if (::fstat(from, &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode)) {
    ::close(from);
    return false;
  }
  struct stat oldInfo {};
  const bool targetExists = ::lstat(target.c_str(), &oldInfo) == 0;
  if (targetExists && S_ISDIR(oldInfo.st_mode)) {
    ::close(from);
    return false;
  }
  const mode_t mode =
      ((targetExists && S_ISREG(oldInfo.st_mode)) ? oldInfo.st_mode : sourceInfo.st_mode) & 07777 & ~kNoSharedWrite;

  // Written beside the target, flushed to the disk, then renamed over it:
  // after a crash the target is the old file or the new one, never a part.
  fs::path staged = target;
  staged += ".yarro-new";
  ::unlink(staged.c_str());
  const int to = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (to < 0) {
    ::close(from);
    return false;
  }
  bool written = CopyContents(from, to);
  ::close(from);
  written = written && ::fchmod(to, mode) == 0 && ::fsync(to) == 0;
  written = ::close(to) == 0 && written;
  if (!written || ::rename(staged.c_str(), target.c_str()) != 0) {
    ::unlink(staged.c_str());
    return false;
  }
  SyncDirectoryOf(target);
  return true;
}

}  // namespace yarro
