// SPDX-License-Identifier: MIT
#include "updater/zip/extract_archive.h"

#include "updater/zip/archive_reader.h"

namespace yarro {

std::uint64_t DeclaredTotalBytes(const ArchiveReader& reader) {
  std::uint64_t total = 0;
  ArchiveEntry entry;
  // Counts entries until GetEntryInfo refuses an index, summing the 32-bit declared sizes in a
  // 64-bit total.
  for (std::size_t index = 0; reader.GetEntryInfo(index, entry); ++index) total += entry.uncompressedSize;
  return total;
}

ExtractOutcome ExtractArchive(const std::filesystem::path& archive, const std::filesystem::path& targetDirectory,
                              std::uint64_t largestTotalBytes) {
  ArchiveReader reader;
  reader.Open(archive);
  // The limit is checked before any entry is extracted, so an archive that is too large writes
  // nothing; the reader is closed before the throw.
  if (DeclaredTotalBytes(reader) > largestTotalBytes) {
    reader.Close();
    throw ZipError::FromErrorNumber(kZipTooLarge, archive);
  }
  ExtractOutcome outcome;
  const std::size_t count = reader.Count();
  for (std::size_t index = 0; index < count; ++index) {
    ArchiveEntry entry;
    // The entry is looked up before extracting so that stoppedAt can name the entry that failed.
    reader.GetEntryInfo(index, entry);
    if (!reader.ExtractEntry(index, targetDirectory)) {
      outcome.complete = false;
      outcome.stoppedAt = entry.name;
      break;
    }
    ++outcome.extracted;
  }
  reader.Close();
  return outcome;
}

}  // namespace yarro
