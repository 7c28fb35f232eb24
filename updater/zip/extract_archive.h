// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "updater/zip/zip_error.h"

namespace yarro {

struct ExtractOutcome {
  // True when every entry was extracted.
  bool complete = true;
  // Entries written before the loop stopped (all of them when complete).
  std::size_t extracted = 0;
  // When not complete: the name of the entry that could not be extracted.
  // The entries after it were not tried.
  std::string stopped_at;
};

// Unpacks every entry of `archive` below `target_directory` with its stored
// path, in stored order, stopping at the first entry that cannot be
// extracted. Nothing is written for an archive that is damaged in its central
// directory (including a name that would land outside the target directory,
// or a symbolic link).
//
// Raises ZipError on a damaged archive (cause() gives the number) and
// std::filesystem::filesystem_error when the archive cannot be opened or a
// target file cannot be created or written.
ExtractOutcome ExtractArchive(const std::filesystem::path& archive, const std::filesystem::path& target_directory);

}  // namespace yarro
