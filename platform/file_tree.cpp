// SPDX-License-Identifier: MIT
#include "platform/file_tree.h"

#include <system_error>
#include <vector>

namespace yarro {
namespace fs = std::filesystem;

namespace {

std::vector<fs::directory_entry> EntriesOf(const fs::path& directory) {
  std::vector<fs::directory_entry> entries;
  std::error_code ec;
  fs::directory_iterator it(directory, ec);
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  return entries;
}

// "dir/" names what a link "dir" leads to, so the trailing separator goes
// before the link test.
fs::path WithoutTrailingSeparator(const fs::path& path) {
  return path.has_filename() || !path.has_relative_path() ? path : path.parent_path();
}

bool IsRealDirectory(const fs::directory_entry& entry) {
  std::error_code ec;
  return entry.is_directory(ec) && !entry.is_symlink(ec);
}

}  // namespace

void DeleteTree(const fs::path& path) {
  const fs::path directory = WithoutTrailingSeparator(path);
  std::error_code ec;
  if (fs::is_symlink(directory, ec)) {
    fs::remove(directory, ec);
    return;
  }
  for (const auto& entry : EntriesOf(directory)) {
    if (IsRealDirectory(entry)) DeleteTree(entry.path());
    else fs::remove(entry.path(), ec);
  }
  fs::remove(directory, ec);
}

void EmptyDirectoryTree(const fs::path& path) {
  const fs::path directory = WithoutTrailingSeparator(path);
  std::error_code ec;
  if (fs::is_symlink(directory, ec)) return;
  for (const auto& entry : EntriesOf(directory)) {
    if (IsRealDirectory(entry)) EmptyDirectoryTree(entry.path());
    else fs::remove(entry.path(), ec);
  }
}

bool ReplaceFile(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) return false;
  const auto old_status = fs::symlink_status(target, ec);
  const bool target_exists = !ec && fs::exists(old_status);
  if (target_exists && fs::is_directory(old_status)) return false;

  fs::path staged = target;
  staged += ".yarro-new";
  fs::remove(staged, ec);
  if (!fs::copy_file(source, staged, fs::copy_options::overwrite_existing, ec)) {
    fs::remove(staged, ec);
    return false;
  }
  if (target_exists && fs::is_regular_file(old_status)) {
    fs::permissions(staged, old_status.permissions(), fs::perm_options::replace, ec);
  }
  fs::rename(staged, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(staged, ignored);
    return false;
  }
  return true;
}

}  // namespace yarro
