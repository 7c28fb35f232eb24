// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

#include "updater/zip/extract_archive.h"

namespace yarro {

// Why the archives could not be staged. Each has a short text for the user.
enum class StagingFailure {
  kNone,
  kDamaged,           // not a readable archive, or an entry not unpacked whole
  kBadChecksum,       // an entry's CRC-32 does not match
  kTooLarge,          // the declared sizes together are beyond the bound
  kNoSpace,           // they do not fit the client directory's file system
  kWriteFailed,       // a file could not be written
  kNothingToInstall,  // an archive holds no file
  kBlocked,           // a file lies where a directory must go, or the reverse
};

struct StagingLimits {
  // All archives together, by their declared sizes.
  std::uint64_t largestTotalBytes = kLargestExtractBytes;
  // Room the file system keeps beyond what the archives need.
  std::uint64_t freeSpaceMargin = std::uint64_t{64} << 20;  // 64 MiB
};

struct StagingOutcome {
  StagingFailure failure = StagingFailure::kNone;
  std::filesystem::path archive;  // the archive at fault, when one is
  bool ok() const { return failure == StagingFailure::kNone; }
};

// Where the archives are unpacked before anything of the client directory
// changes: a hidden directory inside it, so that the final moves are
// renames on one file system.
std::filesystem::path StagingDirectory(const std::filesystem::path& clientDirectory);

// Everything that can fail about an update, done while the client still
// runs: clears the update and manage directories (nothing stale is ever
// installed) and any earlier staging, checks the archives' declared sizes
// against the bound and the free space, then unpacks every entry of every
// archive into the staging directory, each inflated and its CRC-32 checked.
// Refused: a damaged or incomplete archive, one without a file, and an
// entry that would put a file where the client directory has a directory
// (or the reverse). On refusal the staging directory is removed and nothing
// else of the client directory has changed. `between` runs after each
// archive (the window redraws itself).
StagingOutcome StageArchives(const std::filesystem::path& clientDirectory,
                             const std::vector<std::filesystem::path>& archives, const StagingLimits& limits = {},
                             const std::function<void()>& between = {});

// Once the client is stopped: moves the staged update and manage
// directories into place, installs every other staged file at its path in
// the client directory the way every installed file goes (written beside
// the target, flushed, renamed over it), and removes the staging directory.
// A file that cannot be installed is skipped, as in the copy loop.
void InstallStaged(const std::filesystem::path& clientDirectory);

void DiscardStaging(const std::filesystem::path& clientDirectory);

// What a ZipError cause or a file system error means for the user.
StagingFailure FailureOfZipCause(int cause);
StagingFailure FailureOfFileError(const std::error_code& error);

// Short Simplified Chinese text for the error box, UTF-8.
const char* StagingFailureText(StagingFailure failure);

}  // namespace yarro
