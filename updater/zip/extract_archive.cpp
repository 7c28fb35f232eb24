// SPDX-License-Identifier: MIT
#include "updater/zip/extract_archive.h"

#include "updater/zip/archive_reader.h"

namespace yarro {

ExtractOutcome ExtractArchive(const std::filesystem::path& archive, const std::filesystem::path& target_directory) {
  ArchiveReader reader;
  reader.Open(archive);
  ExtractOutcome outcome;
  const std::size_t count = reader.Count();
  for (std::size_t index = 0; index < count; ++index) {
    ArchiveEntry entry;
    reader.GetEntryInfo(index, entry);
    if (!reader.ExtractEntry(index, target_directory)) {
      outcome.complete = false;
      outcome.stopped_at = entry.name;
      break;
    }
    ++outcome.extracted;
  }
  reader.Close();
  return outcome;
}

}  // namespace yarro
