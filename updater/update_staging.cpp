// SPDX-License-Identifier: MIT
#include "updater/update_staging.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <string>

#include "platform/file_tree.h"
#include "updater/zip/archive_reader.h"
#include "updater/zip/entry_name.h"
#include "updater/zip/zip_error.h"

namespace yarro {
namespace fs = std::filesystem;

namespace {

// Any archive entry whose first path component equals this name is refused by the survey with
// kBlocked.
constexpr const char* kStagingName = ".update-staging";
// The staged directories that move into place whole; everything else staged
// is installed file by file.
constexpr const char* kMovedWhole[] = {"update", "manage"};
// Both modes pass through `mkdir`. The process umask can still narrow 0755; 0700 already admits
// only the owner.
constexpr mode_t kNewDirectoryMode = 0755;
constexpr mode_t kStagingMode = 0700;

// This is an exact, case-sensitive match on the first component, so "Update" is installed file by
// file.
bool IsMovedWhole(const fs::path& firstComponent) {
  return std::any_of(std::begin(kMovedWhole), std::end(kMovedWhole),
                     [&](const char* name) { return firstComponent == name; });
}

// Blocks available to unprivileged users times the fragment size: for example, 1000 blocks of 4096
// bytes give 4,096,000. A failed `statvfs` gives nothing, which Stage treats as no space.
std::optional<std::uint64_t> FreeBytes(const fs::path& directory) {
  struct statvfs info {};
  if (::statvfs(directory.c_str(), &info) != 0) return std::nullopt;
  return std::uint64_t{info.f_bavail} * info.f_frsize;
}

// What the archives promise, read from their central directories alone:
// their declared sizes together, each with at least one file, and no entry
// that would land in the staging directory's own place.
StagingOutcome SurveyArchives(const std::vector<fs::path>& archives, std::uint64_t& total) {
  // On an early return `total` holds a partial sum; Stage reads it only when the survey succeeds.
  total = 0;
  for (const fs::path& archive : archives) {
    try {
      ArchiveReader reader;
      reader.Open(archive);
      std::size_t files = 0;
      ArchiveEntry entry;
      // The loop ends at the first index for which GetEntryInfo returns false.
      for (std::size_t index = 0; reader.GetEntryInfo(index, entry); ++index) {
        if (!entry.IsDirectory()) ++files;
        const auto components = EntryPathComponents(entry.name);
        // An entry for which EntryPathComponents yields nothing passes this test.
        if (components && components->front() == kStagingName) return {StagingFailure::kBlocked, archive};
      }
      total += DeclaredTotalBytes(reader);
      if (files == 0) return {StagingFailure::kNothingToInstall, archive};
    } catch (const ZipError& error) {
      return {FailureOfZipCause(error.cause()), archive};
    } catch (const fs::filesystem_error&) {
      return {StagingFailure::kDamaged, archive};
    }
  }
  return {};
}

// The same byte bound applies to each archive. An extraction that is not complete counts as
// damaged, and an allocation failure counts as lack of space.
StagingOutcome Unpack(const fs::path& archive, const fs::path& staging, std::uint64_t largestTotalBytes) {
  try {
    if (!ExtractArchive(archive, staging, largestTotalBytes).complete) return {StagingFailure::kDamaged, archive};
  } catch (const ZipError& error) {
    return {FailureOfZipCause(error.cause()), archive};
  } catch (const fs::filesystem_error& error) {
    return {FailureOfFileError(error.code()), archive};
  } catch (const std::bad_alloc&) {
    return {StagingFailure::kNoSpace, archive};
  }
  return {};
}

// Absent gives true, and a link to a directory gives true. A regular file, a link to a file and a
// dangling link all give false: `symlink_status` sees the link, but `status` does not find a
// directory.
bool IsDirectoryOrAbsent(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (!fs::exists(status)) return true;
  // A link the operator made to a directory (images elsewhere) is kept.
  return fs::is_directory(fs::status(path, ec));
}

// Every staged path outside the directories moved whole must fit the client
// directory: no file where it has a directory, no directory where it has a
// file, no file on the way to either, and no path too long to install by.
StagingFailure CheckAgainstClientDirectory(const fs::path& clientDirectory, const fs::path& staging) {
  std::error_code ec;
  for (const char* name : kMovedWhole) {
    const fs::file_status status = fs::symlink_status(staging / name, ec);
    // A staged "update" or "manage" that is not a directory, for example a file or a link, would
    // be renamed into place, so it is refused.
    if (fs::exists(status) && !fs::is_directory(status)) return StagingFailure::kBlocked;
  }
  fs::recursive_directory_iterator it(staging, ec);
  for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    const fs::path relative = it->path().lexically_relative(staging);
    // An error here sets `ec`, which ends the walk; the final return then reports kWriteFailed.
    const bool stagedDirectory = it->is_directory(ec);
    // Trees under a directory that moves whole are skipped without descending into them.
    if (IsMovedWhole(*relative.begin())) {
      if (stagedDirectory) it.disable_recursion_pending();
      continue;
    }
    // Installed by path, so each must be one the system takes.
    if ((clientDirectory / relative).native().size() >= PATH_MAX) return StagingFailure::kWriteFailed;
    fs::path at = clientDirectory;
    // Every proper prefix is checked: for a/b/c.txt, first client/a and then client/a/b.
    for (auto part = relative.begin(); std::next(part) != relative.end(); ++part) {
      at /= *part;
      if (!IsDirectoryOrAbsent(at)) return StagingFailure::kBlocked;
    }
    const fs::path target = clientDirectory / relative;
    const fs::file_status existing = fs::status(target, ec);
    // A target that does not exist sets `ec`. Clearing it keeps the shared code from ending the
    // walk.
    ec.clear();
    // A staged directory needs an absent target or one that is a directory. A staged file is
    // refused only where the target, links followed, is a directory.
    if (stagedDirectory ? !IsDirectoryOrAbsent(target) : fs::is_directory(existing)) return StagingFailure::kBlocked;
  }
  return ec ? StagingFailure::kWriteFailed : StagingFailure::kNone;
}

StagingOutcome Stage(const fs::path& clientDirectory, const std::vector<fs::path>& archives,
                     const StagingLimits& limits, const std::function<void()>& between) {
  std::uint64_t total = 0;
  if (StagingOutcome survey = SurveyArchives(archives, total); !survey.ok()) return survey;
  // The declared total is tested against the limit before free space is looked at.
  if (total > limits.largestTotalBytes) return {StagingFailure::kTooLarge, {}};
  const std::optional<std::uint64_t> free = FreeBytes(clientDirectory);
  // The margin test runs before the subtraction, so the unsigned value cannot wrap. For example,
  // free 100, margin 30 and total 80 give 70 < 80, which is kNoSpace.
  if (!free || *free < limits.freeSpaceMargin || *free - limits.freeSpaceMargin < total) {
    return {StagingFailure::kNoSpace, {}};
  }

  // The owner's alone while it is filled, whatever the umask.
  const fs::path staging = StagingDirectory(clientDirectory);
  // StageArchives discards any earlier staging first. An EEXIST here would still map to kBlocked.
  if (::mkdir(staging.c_str(), kStagingMode) != 0) return {FailureOfFileError({errno, std::generic_category()}), {}};
  for (const fs::path& archive : archives) {
    // The first failure returns at once; StageArchives then discards the partial staging.
    if (StagingOutcome unpacked = Unpack(archive, staging, limits.largestTotalBytes); !unpacked.ok()) return unpacked;
    // This runs only after an archive unpacks successfully; the dialog uses it to repaint.
    if (between) between();
  }
  // On success the staging directory is left in place for InstallStaged or DiscardStaging.
  return {CheckAgainstClientDirectory(clientDirectory, staging), {}};
}

}  // namespace

fs::path StagingDirectory(const fs::path& clientDirectory) { return clientDirectory / kStagingName; }

StagingOutcome StageArchives(const fs::path& clientDirectory, const std::vector<fs::path>& archives,
                             const StagingLimits& limits, const std::function<void()>& between) {
  // The client's update and manage directories are deleted before staging starts, whether or not
  // staging then succeeds.
  for (const char* name : kMovedWhole) DeleteTree(clientDirectory / name);
  DiscardStaging(clientDirectory);
  StagingOutcome outcome = Stage(clientDirectory, archives, limits, between);
  // The staging directory is kept only for a good outcome.
  if (!outcome.ok()) DiscardStaging(clientDirectory);
  return outcome;
}

void InstallStaged(const fs::path& clientDirectory) {
  const fs::path staging = StagingDirectory(clientDirectory);
  std::error_code ec;
  for (const char* name : kMovedWhole) {
    // A staged name that is missing, or is not a directory, leaves the client's own copy alone.
    if (!fs::is_directory(fs::symlink_status(staging / name, ec))) continue;
    DeleteTree(clientDirectory / name);
    // The rename error is swallowed. If it fails, the directory stays in staging, and the walk
    // below installs its contents path by path.
    fs::rename(staging / name, clientDirectory / name, ec);
  }

  std::vector<fs::path> staged;
  fs::recursive_directory_iterator it(staging, ec);
  for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    staged.push_back(it->path().lexically_relative(staging));
  }
  // Name order puts every directory before what it holds.
  std::sort(staged.begin(), staged.end());
  for (const fs::path& relative : staged) {
    const fs::path source = staging / relative;
    const fs::path target = clientDirectory / relative;
    if (fs::is_directory(fs::symlink_status(source, ec))) {
      // The result of `mkdir` is ignored. A target that already exists, of any kind, is left as it
      // is.
      if (!fs::exists(fs::symlink_status(target, ec))) ::mkdir(target.c_str(), kNewDirectoryMode);
    } else {
      ReplaceFile(source, target);
    }
  }
  // The staging directory is removed at the end in every case.
  DiscardStaging(clientDirectory);
}

void DiscardStaging(const fs::path& clientDirectory) { DeleteTree(StagingDirectory(clientDirectory)); }

// Each cause is compared with the codes ZipCauseFromErrorNumber gives. Any other cause counts as
// damage.
StagingFailure FailureOfZipCause(int cause) {
  if (cause == ZipCauseFromErrorNumber(kZipBadCrc)) return StagingFailure::kBadChecksum;
  if (cause == ZipCauseFromErrorNumber(kZipTooLarge)) return StagingFailure::kTooLarge;
  return StagingFailure::kDamaged;
}

StagingFailure FailureOfFileError(const std::error_code& error) {
  // EDQUOT is compared by its raw value because `std::errc` has no matching constant.
  if (error == std::errc::no_space_on_device || error == std::errc::file_too_large ||
      error.value() == EDQUOT) {
    return StagingFailure::kNoSpace;
  }
  // Each of these errors means a path already exists as the wrong kind of entry.
  if (error == std::errc::not_a_directory || error == std::errc::is_a_directory ||
      error == std::errc::file_exists) {
    return StagingFailure::kBlocked;
  }
  return StagingFailure::kWriteFailed;
}

const char* StagingFailureText(StagingFailure failure) {
  switch (failure) {
    case StagingFailure::kNone: return "";
    case StagingFailure::kDamaged: return "升级包已损坏";
    case StagingFailure::kBadChecksum: return "校验和不符";
    case StagingFailure::kTooLarge: return "升级包过大";
    case StagingFailure::kNoSpace: return "磁盘空间不足";
    case StagingFailure::kWriteFailed: return "无法写入文件";
    case StagingFailure::kNothingToInstall: return "升级包中没有文件";
    case StagingFailure::kBlocked: return "文件与目录同名,无法写入";
  }
  // This is reached only for a value outside the listed enumerators, and gives the same text as
  // kWriteFailed.
  return "无法写入文件";
}

}  // namespace yarro
