// SPDX-License-Identifier: MIT
#include "updater/zip/target_tree.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace yarro {
namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Less the umask; never writable by group or others, whatever the umask.
constexpr mode_t kNewDirectoryMode = 0755;
constexpr mode_t kNewFileMode = 0644;
// O_NONBLOCK: a fifo of that name must not hang the install. No O_TRUNC: the
// file is emptied only once its lock is held.
constexpr int kNewFileFlags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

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

// root/relative in one call, or invalid (errno set) when any component is a
// link, is missing (without O_CREAT), or the kernel cannot do it; the caller
// then walks the path step by step.
UniqueFd OpenBeneath(int root, const std::string& relative, int flags, mode_t mode) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags);
  how.mode = mode;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
  return UniqueFd(static_cast<int>(::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how)));
}

std::string JoinComponents(const std::vector<std::string>& components, std::size_t count) {
  std::string joined;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) joined += '/';
    joined += components[i];
  }
  return joined;
}

// The file `name` in `directory`, a link in its place replaced by the file.
UniqueFd CreateFileIn(int directory, const char* name) {
  UniqueFd file(::openat(directory, name, kNewFileFlags, kNewFileMode));
  if (!file.valid() && errno == ELOOP && IsSymlinkAt(directory, name) && ::unlinkat(directory, name, 0) == 0) {
    file = UniqueFd(::openat(directory, name, kNewFileFlags | O_EXCL, kNewFileMode));
  }
  return file;
}

// Locks an opened file and empties it; 0, or the error number after closing
// it. The lock comes first, so that a file another reader holds (the
// archive itself) is left whole; a file that is already empty (a new one)
// is not truncated, which would make some file systems write it out when it
// is closed.
int TakeOver(UniqueFd& file) {
  struct stat info {};
  int error = 0;
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(file.get(), &info) != 0) {
    error = errno;
  } else if (!S_ISREG(info.st_mode)) {
    error = EEXIST;  // a device or fifo of that name is not ours to write into
  } else if (info.st_size != 0 && ::ftruncate(file.get(), 0) != 0) {
    error = errno;
  }
  if (error != 0) file = UniqueFd();
  return error;
}

[[noreturn]] void ThrowFileError(const char* what, const std::filesystem::path& path, int error) {
  throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

}  // namespace

int TargetTree::Root() {
  if (!rootFd_.valid()) {
    // The target directory itself is the caller's: it may be made, and may
    // be reached through links.
    std::error_code ignored;
    std::filesystem::create_directories(root_, ignored);
    rootFd_ = UniqueFd(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  return rootFd_.get();
}

UniqueFd TargetTree::OpenDirectory(const std::vector<std::string>& components, std::size_t count) {
  const int root = Root();
  if (root < 0) return UniqueFd();
  if (count == 0) return UniqueFd(::fcntl(root, F_DUPFD_CLOEXEC, 0));
  UniqueFd directory = OpenBeneath(root, JoinComponents(components, count), kDirectoryFlags, 0);
  if (directory.valid()) return directory;
  directory = StepInto(root, components[0].c_str());
  for (std::size_t i = 1; i < count && directory.valid(); ++i) {
    directory = StepInto(directory.get(), components[i].c_str());
  }
  return directory;
}

UniqueFd TargetTree::CreateFile(const std::vector<std::string>& components, const std::filesystem::path& shownPath) {
  const int root = Root();
  if (root < 0) ThrowFileError("cannot create the directory of", shownPath, errno);
  // Most entries land in a directory an earlier entry made: one call.
  UniqueFd file = OpenBeneath(root, JoinComponents(components, components.size()), kNewFileFlags, kNewFileMode);
  if (!file.valid()) {
    const std::size_t parents = components.size() - 1;
    UniqueFd parent;
    if (parents > 0) {
      parent = OpenDirectory(components, parents);
      if (!parent.valid()) ThrowFileError("cannot create the directory of", shownPath, errno);
    }
    file = CreateFileIn(parent.valid() ? parent.get() : root, components.back().c_str());
  }
  const int error = file.valid() ? TakeOver(file) : errno;
  if (error != 0) ThrowFileError("cannot create the file", shownPath, error);
  return file;
}

std::filesystem::path TargetTree::PathOf(const std::vector<std::string>& components) const {
  std::filesystem::path path = root_;
  for (const std::string& component : components) path /= component;
  return path;
}

}  // namespace yarro
