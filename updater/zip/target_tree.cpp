// SPDX-License-Identifier: MIT
#include "updater/zip/target_tree.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace yarro {
namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr mode_t kNewDirectoryMode = 0777;  // less the umask
constexpr mode_t kNewFileMode = 0666;       // less the umask

bool IsSymlinkAt(int directory, const char* name) {
  struct stat info {};
  return ::fstatat(directory, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// One step down: the directory `name` in `parent`, made when missing, a link
// in its place replaced by a directory.
UniqueFd StepInto(int parent, const char* name) {
  UniqueFd child(::openat(parent, name, kDirectoryFlags));
  if (child.valid()) return child;
  if (errno == ELOOP || errno == ENOTDIR) {
    if (!IsSymlinkAt(parent, name)) return UniqueFd();  // a file of that name: errno stays
    if (::unlinkat(parent, name, 0) != 0) return UniqueFd();
  } else if (errno != ENOENT) {
    return UniqueFd();
  }
  if (::mkdirat(parent, name, kNewDirectoryMode) != 0 && errno != EEXIST) return UniqueFd();
  return UniqueFd(::openat(parent, name, kDirectoryFlags));
}

}  // namespace

UniqueFd TargetTree::OpenDirectory(const std::vector<std::string>& components, std::size_t count) const {
  // The target directory itself is the caller's: it may be made, and may be
  // reached through links.
  std::error_code ignored;
  std::filesystem::create_directories(root_, ignored);
  UniqueFd current(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (std::size_t i = 0; i < count && current.valid(); ++i) current = StepInto(current.get(), components[i].c_str());
  return current;
}

UniqueFd TargetTree::CreateFile(int directory, const std::string& name, const std::filesystem::path& shown_path) const {
  // O_NONBLOCK: a fifo of that name must not hang the install. No O_TRUNC:
  // the file is emptied only once its lock is held, so a file another
  // reader holds (the archive itself) is left whole.
  constexpr int kFlags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  UniqueFd file(::openat(directory, name.c_str(), kFlags, kNewFileMode));
  if (!file.valid() && errno == ELOOP && IsSymlinkAt(directory, name.c_str()) &&
      ::unlinkat(directory, name.c_str(), 0) == 0) {
    file = UniqueFd(::openat(directory, name.c_str(), kFlags | O_EXCL, kNewFileMode));
  }
  int error = errno;
  if (file.valid()) {
    struct stat info {};
    // A device or fifo of that name is not ours to write into.
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
      error = EEXIST;
      file = UniqueFd();
    } else if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0 || ::ftruncate(file.get(), 0) != 0) {
      error = errno;
      file = UniqueFd();
    }
  }
  if (!file.valid()) {
    throw std::filesystem::filesystem_error("cannot create the file", shown_path,
                                            std::error_code(error, std::generic_category()));
  }
  return file;
}

std::filesystem::path TargetTree::PathOf(const std::vector<std::string>& components) const {
  std::filesystem::path path = root_;
  for (const std::string& component : components) path /= component;
  return path;
}

}  // namespace yarro
