// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "updater/zip/archive_entry.h"

namespace yarro {

class ArchiveFile;

// The end of central directory record, without its signature.
struct EndRecord {
  std::uint16_t diskNumber = 0;
  std::uint16_t directoryDisk = 0;
  std::uint16_t entriesOnDisk = 0;
  std::uint16_t totalEntries = 0;
  std::uint32_t directorySize = 0;
  std::uint32_t directoryOffset = 0;
  std::uint16_t commentLength = 0;
};

struct CentralDirectory {
  EndRecord end;
  std::string comment;
  std::vector<ArchiveEntry> entries;  // in stored order
  // Data in front of the archive (a self-extracting stub, for instance);
  // every stored offset is shifted by it.
  std::uint64_t bytesBefore = 0;
};

inline constexpr std::uint32_t kEndRecordSignature = 0x06054B50;
inline constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;
inline constexpr std::size_t kEndRecordBytes = 22;
inline constexpr std::size_t kCentralHeaderBytes = 46;

// Position of the end record: the last signature within the final 65,557
// bytes (22 of record, up to 65,535 of comment). Raises ZipError.
std::uint64_t FindEndRecord(const ArchiveFile& file);

// Reads and checks the whole central directory, names decoded. Every entry is
// checked here, before anything is written: a name that would land outside
// the target directory, a symbolic link, or local records that overlap each
// other or the central directory (entries sharing their data) make the
// archive damaged.
CentralDirectory ReadCentralDirectory(const ArchiveFile& file);

}  // namespace yarro
