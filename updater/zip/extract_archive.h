// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "updater/zip/zip_error.h"

namespace yarro {

// An incomplete outcome means entries are missing or cut short: callers
// that install from the target directory must treat it as a failure.
struct ExtractOutcome {
  // True when every entry was extracted.
  bool complete = true;
  // Entries written before the loop stopped (all of them when complete).
  std::size_t extracted = 0;
  // When not complete: the name of the entry that could not be extracted.
  // The entries after it were not tried.
  std::string stoppedAt;
};

// Unpacks every entry of `archive` below `targetDirectory` with its stored
// path, in stored order, stopping at the first entry that cannot be
// extracted. Nothing is written for an archive that is damaged in its central
// directory (including a name that would land outside the target directory,
// or a symbolic link).
//
// What an archive may unpack to at most, all its entries' declared sizes
// together: far beyond any update, well below a full disk.
inline constexpr std::uint64_t kLargestExtractBytes = std::uint64_t{1} << 30;  // 1 GiB

// Raises ZipError on a damaged archive (cause() gives the number), cause 12
// (kZipTooLarge) when the declared sizes together exceed
// `largestTotalBytes` (before anything is written), and
// std::filesystem::filesystem_error when the archive cannot be opened or a
// target file cannot be created or written. No entry writes more than its
// declared size, and no two entries share their data (damage), so the bound
// holds for what is written.
ExtractOutcome ExtractArchive(const std::filesystem::path& archive, const std::filesystem::path& targetDirectory,
                              std::uint64_t largestTotalBytes = kLargestExtractBytes);

// The declared uncompressed sizes of all entries of an open reader, summed.
class ArchiveReader;
std::uint64_t DeclaredTotalBytes(const ArchiveReader& reader);

}  // namespace yarro
