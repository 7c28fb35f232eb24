// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "updater/zip/unique_fd.h"

namespace yarro {

// Where entries are written: the target directory and what lies below it.
// Nothing is ever created or written through a symbolic link: a path is
// first opened in one step with the kernel refusing any link on the way, and
// only when that fails (something missing, or a link in the way) walked one
// component at a time, where a link found where a directory or a file of the
// archive goes is removed and replaced.
//
// The target directory is opened once, by the first entry, and stays open
// while the tree lives: one tree serves one pass over an archive.
class TargetTree {
 public:
  explicit TargetTree(std::filesystem::path root) : root_(std::move(root)) {}

  const std::filesystem::path& root() const { return root_; }

  // Opens the directory root/components[0]/.../components[count-1], creating
  // what is missing. Invalid (errno set) when a component is a file or
  // cannot be created.
  UniqueFd OpenDirectory(const std::vector<std::string>& components, std::size_t count);

  // Creates (or empties) the file root/components..., its directories as
  // OpenDirectory does, write-only, with an exclusive lock so that other
  // writers keep out. Raises std::filesystem::filesystem_error (naming
  // `shownPath`) when it or its directory cannot be created.
  UniqueFd CreateFile(const std::vector<std::string>& components, const std::filesystem::path& shownPath);

  std::filesystem::path PathOf(const std::vector<std::string>& components) const;

 private:
  // The target directory, made when missing; invalid (errno set) when it
  // cannot be opened.
  int Root();

  std::filesystem::path root_;
  UniqueFd rootFd_;
};

}  // namespace yarro
