// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "updater/zip/archive_entry.h"
#include "updater/zip/archive_file.h"
#include "updater/zip/central_directory.h"

namespace yarro {

// Reads an existing single-volume zip archive and writes its entries below a
// target directory with their stored paths. Memory stays the size of the
// central directory plus fixed buffers, whatever the entries' sizes.
//
// Raises ZipError on a damaged archive, and std::filesystem::filesystem_error
// when the archive cannot be opened or a target file cannot be created or
// written.
class ArchiveReader {
 public:
  static constexpr std::size_t kOutputBufferBytes = 65535;

  // Reads the central directory. Does nothing when an archive is open.
  void Open(const std::filesystem::path& archive);
  void Close();
  bool IsOpen() const { return file_.IsOpen(); }

  std::uint16_t Count() const { return static_cast<std::uint16_t>(directory_.entries.size()); }
  // False when no archive is open or the index is out of range.
  bool GetEntryInfo(std::size_t index, ArchiveEntry& entry) const;
  const std::string& comment() const { return directory_.comment; }

  // Writes entry `index` to target_directory/<stored path>. True when the
  // entry was written completely and its CRC-32 matched; false when it could
  // not be read (encrypted), its data ended early, or its time or attributes
  // could not be set. A directory entry always gives true.
  bool ExtractEntry(std::size_t index, const std::filesystem::path& target_directory);

 private:
  ArchiveFile file_;
  CentralDirectory directory_;
};

}  // namespace yarro
