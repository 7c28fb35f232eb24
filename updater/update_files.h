// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace yarro {

// The files to install, as unpacked into the update directory: the two lists
// walked together, full path and bare name of each.
struct UpdateFileList {
  std::vector<std::filesystem::path> sourcePaths;
  std::vector<std::string> fileNames;
};

// Every entry of `updateDirectory` (one level, directories too: copying one
// fails and is skipped later), in name order, except those whose name begins
// with `updaterName` in any letter case: the running updater cannot replace
// itself, its replacement travels through the manage directory. Empty when
// the directory does not exist.
UpdateFileList CollectUpdateFiles(const std::filesystem::path& updateDirectory,
                                  std::string_view updaterName);

// Where a file is installed: D/images/ for a picture, by the case-sensitive
// test for ".jpg" or ".gif" anywhere in the name (so "x.gif.bak" is one and
// "LOGO.JPG" is not); D/ otherwise.
std::filesystem::path InstallTarget(const std::filesystem::path& clientDirectory,
                                    const std::string& fileName);

// The progress bar's advance per file, 100 / count in whole numbers: 7 files
// give 14, more than 100 files give 0.
unsigned ProgressStep(std::size_t fileCount);

// Copies every file over its target (a read-only target stays read-only; a
// missing images directory is not created; a failed copy is skipped) and
// calls `afterEach` with the bar's new position after each file. Each copy
// is written beside its target, flushed to the disk and renamed over it
// (ReplaceFile), never writable by group or others.
void InstallUpdateFiles(const UpdateFileList& files, const std::filesystem::path& clientDirectory,
                        const std::function<void(unsigned position)>& afterEach);

}  // namespace yarro
