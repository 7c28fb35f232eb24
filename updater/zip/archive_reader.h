// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "updater/zip/archive_entry.h"
#include "updater/zip/archive_file.h"
#include "updater/zip/central_directory.h"
#include "updater/zip/target_tree.h"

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
  // Output in 256 KiB steps: few write calls and few copies into the
  // inflater's window, while the buffers, the window and the inflater's
  // tables still fit in a core's cache.
  static constexpr std::size_t kOutputBufferBytes = 256 * 1024;

  // Reads the central directory. Does nothing when an archive is open.
  void Open(const std::filesystem::path& archive);
  void Close();
  bool IsOpen() const { return file_.IsOpen(); }

  std::uint16_t Count() const { return static_cast<std::uint16_t>(directory_.entries.size()); }
  // False when no archive is open or the index is out of range.
  bool GetEntryInfo(std::size_t index, ArchiveEntry& entry) const;
  const std::string& comment() const { return directory_.comment; }

  // Writes entry `index` to targetDirectory/<stored path>. True when the
  // entry was written completely and its CRC-32 matched; false when it could
  // not be read (encrypted), its data ended early, or its time or attributes
  // could not be set. A directory entry always gives true.
  // The target directory is opened by the first entry written to it and
  // kept open until Close or an entry for another target directory.
  bool ExtractEntry(std::size_t index, const std::filesystem::path& targetDirectory);

 private:
  TargetTree& TreeFor(const std::filesystem::path& targetDirectory) {
    if (!tree_ || tree_->root() != targetDirectory) tree_.emplace(targetDirectory);
    return *tree_;
  }
  // One buffer for all entries, left uninitialised: only what the entry
  // stream wrote into it is used.
  const std::unique_ptr<unsigned char[]>& OutputBuffer() {
    if (!output_) output_ = std::make_unique_for_overwrite<unsigned char[]>(kOutputBufferBytes);
    return output_;
  }

  ArchiveFile file_;
  CentralDirectory directory_;
  std::optional<TargetTree> tree_;
  std::unique_ptr<unsigned char[]> output_;
};

}  // namespace yarro
