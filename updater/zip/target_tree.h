// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "updater/zip/unique_fd.h"

namespace yarro {

// Where entries are written: the target directory and what lies below it.
// Paths are walked one component at a time from the target directory, so
// nothing is ever created or written through a symbolic link: a link found
// where a directory or a file of the archive goes is removed and replaced.
class TargetTree {
 public:
  explicit TargetTree(std::filesystem::path root) : root_(std::move(root)) {}

  // Opens the directory root/components[0]/.../components[count-1], creating
  // what is missing. Invalid (errno set) when a component is a file or
  // cannot be created.
  UniqueFd OpenDirectory(const std::vector<std::string>& components, std::size_t count) const;

  // Creates (or empties) the file `name` in `directory`, write-only, with
  // an exclusive lock so that other writers keep out. Raises
  // std::filesystem::filesystem_error when it cannot be created.
  UniqueFd CreateFile(int directory, const std::string& name, const std::filesystem::path& shown_path) const;

  std::filesystem::path PathOf(const std::vector<std::string>& components) const;

 private:
  std::filesystem::path root_;
};

}  // namespace yarro
