// SPDX-License-Identifier: MIT
#include "updater/zip/central_directory.h"

#include <algorithm>
#include <array>

#include "updater/zip/archive_file.h"
#include "updater/zip/entry_name.h"
#include "updater/zip/little_endian.h"
#include "updater/zip/zip_error.h"

namespace yarro {
namespace {

constexpr std::uint64_t kLongestComment = 65535;
constexpr std::uint64_t kSearchAreaBytes = kEndRecordBytes + kLongestComment;  // 65,557
// The search area is read from its end in pieces of this size: a 65,557-byte area takes three
// reads, of 32,768, 32,768 and 27 bytes.
constexpr std::size_t kSearchPieceBytes = 32768;
// Consecutive pieces share 3 bytes, so a signature cut by a seam is whole in
// the earlier piece.
constexpr std::size_t kSearchOverlapBytes = 3;

// Offsets count from the record's start; the 4-byte signature before them is skipped.
EndRecord ParseEndRecord(const unsigned char* p) {
  EndRecord end;
  end.diskNumber = LoadLe16(p + 4);
  end.directoryDisk = LoadLe16(p + 6);
  end.entriesOnDisk = LoadLe16(p + 8);
  end.totalEntries = LoadLe16(p + 10);
  end.directorySize = LoadLe32(p + 12);
  end.directoryOffset = LoadLe32(p + 16);
  end.commentLength = LoadLe16(p + 20);
  return end;
}

// Parses only the fixed 46-byte part; name, extra field and comment follow it and are read
// separately.
ArchiveEntry ParseCentralHeader(const unsigned char* p) {
  ArchiveEntry entry;
  entry.signature = LoadLe32(p);
  entry.versionMadeBy = LoadLe16(p + 4);
  entry.versionNeeded = LoadLe16(p + 6);
  entry.flags = LoadLe16(p + 8);
  entry.method = LoadLe16(p + 10);
  entry.dosTime = LoadLe16(p + 12);
  entry.dosDate = LoadLe16(p + 14);
  entry.crc32 = LoadLe32(p + 16);
  entry.compressedSize = LoadLe32(p + 20);
  entry.uncompressedSize = LoadLe32(p + 24);
  entry.nameLength = LoadLe16(p + 28);
  entry.extraLength = LoadLe16(p + 30);
  entry.commentLength = LoadLe16(p + 32);
  entry.diskNumberStart = LoadLe16(p + 34);
  entry.internalAttributes = LoadLe16(p + 36);
  entry.externalAttributes = LoadLe32(p + 38);
  entry.localHeaderOffset = LoadLe32(p + 42);
  return entry;
}

std::string ReadText(const ArchiveFile& file, std::uint64_t offset, std::size_t length) {
  std::string text(length, '\0');
  if (length > 0) file.ReadExactlyAt(offset, text.data(), length);
  return text;
}

// Each entry's local record (header, name, data, descriptor) takes at least
// this much room from its offset on; the local extra field may add more.
std::uint64_t SmallestLocalRecord(const ArchiveEntry& entry) {
  constexpr std::uint64_t kLocalHeaderBytes = 30;
  // A data descriptor without its optional signature: the CRC-32 and both 32-bit sizes.
  constexpr std::uint64_t kSmallestDescriptorBytes = 12;
  // Summed in 64 bits, so even a 4 GiB compressed size cannot wrap.
  return kLocalHeaderBytes + entry.nameLength + entry.compressedSize +
         (entry.HasDataDescriptor() ? kSmallestDescriptorBytes : 0);
}

// The entries' local records lie one after another in front of the central
// directory, none inside another. Entries that share their data would make
// a small archive unpack to any size (the same stream inflated again and
// again), so that is damage.
void CheckLocalRecordsApart(const ArchiveFile& file, const CentralDirectory& directory) {
  std::vector<const ArchiveEntry*> byOffset;
  byOffset.reserve(directory.entries.size());
  for (const ArchiveEntry& entry : directory.entries) byOffset.push_back(&entry);
  // Sorting by offset lets each record be checked against its neighbour alone instead of against
  // every other.
  std::sort(byOffset.begin(), byOffset.end(), [](const ArchiveEntry* a, const ArchiveEntry* b) {
    return a->localHeaderOffset < b->localHeaderOffset;
  });
  for (std::size_t i = 0; i < byOffset.size(); ++i) {
    // Example: an entry at 0 with a 5-byte name and 100 compressed bytes ends at 135, so a next
    // entry at 120 is damage; two entries at one offset always fail, since each record takes at
    // least 30 bytes.
    const std::uint64_t end = std::uint64_t{byOffset[i]->localHeaderOffset} + SmallestLocalRecord(*byOffset[i]);
    const std::uint64_t next = i + 1 < byOffset.size() ? byOffset[i + 1]->localHeaderOffset
                                                        : std::uint64_t{directory.end.directoryOffset};
    if (end > next) file.Fail(kZipDamaged);
  }
}

}  // namespace

std::uint64_t FindEndRecord(const ArchiveFile& file) {
  const std::uint64_t size = file.size();
  // A file shorter than the area is searched from its first byte.
  const std::uint64_t areaStart = size - std::min(size, kSearchAreaBytes);
  std::array<unsigned char, kSearchPieceBytes> piece{};
  std::uint64_t pieceEnd = size;
  while (pieceEnd - areaStart >= 4) {
    // min keeps the subtraction from wrapping when pieceEnd is below one piece.
    const std::uint64_t pieceStart = std::max(areaStart, pieceEnd - std::min<std::uint64_t>(pieceEnd, kSearchPieceBytes));
    const auto length = static_cast<std::size_t>(pieceEnd - pieceStart);
    if (file.ReadAt(pieceStart, piece.data(), length) != length) file.Fail(kZipDamaged);
    // Scans from the last position where 4 bytes fit down to 0, so the signature nearest the end
    // of the file is the one returned.
    for (std::size_t i = length - 4 + 1; i-- > 0;) {
      if (LoadLe32(piece.data() + i) == kEndRecordSignature) return pieceStart + i;
    }
    if (pieceStart == areaStart) break;
    pieceEnd = pieceStart + kSearchOverlapBytes;
  }
  // Reached when no piece held the signature, including files under 4 bytes.
  file.Fail(kZipNoEndRecord);
}

CentralDirectory ReadCentralDirectory(const ArchiveFile& file) {
  CentralDirectory directory;
  const std::uint64_t recordPosition = FindEndRecord(file);
  std::array<unsigned char, kEndRecordBytes> record{};
  file.ReadExactlyAt(recordPosition, record.data(), record.size());
  directory.end = ParseEndRecord(record.data());
  const EndRecord& end = directory.end;

  // Multi-volume sets are not read.
  if (end.diskNumber != 0) file.Fail(kZipDamaged);
  const std::uint64_t directoryEnd = std::uint64_t{end.directoryOffset} + end.directorySize;
  // The directory must end at or before the end record, not overlap it or lie past it.
  if (recordPosition < directoryEnd) file.Fail(kZipDamaged);
  directory.comment = ReadText(file, recordPosition + kEndRecordBytes, end.commentLength);
  // Example: a 1,000-byte stub in front of an archive whose directory is declared at 500 with 200
  // bytes puts the record at 1,700, so bytesBefore is 1,000 and the directory is read from 1,500.
  directory.bytesBefore = recordPosition - directoryEnd;
  // An empty directory must declare no entries, and declared entries need a directory.
  if ((end.directorySize == 0) != (end.totalEntries == 0)) file.Fail(kZipDamaged);
  // Each header takes at least 46 bytes, which bounds the list by the file.
  if (std::uint64_t{end.totalEntries} * kCentralHeaderBytes > end.directorySize) file.Fail(kZipDamaged);

  directory.entries.reserve(end.totalEntries);
  // This equals recordPosition minus directorySize, at or below limit, so limit - position below
  // never wraps.
  std::uint64_t position = end.directoryOffset + directory.bytesBefore;
  const std::uint64_t limit = recordPosition;
  for (unsigned index = 0; index < end.totalEntries; ++index) {
    std::array<unsigned char, kCentralHeaderBytes> header{};
    if (limit - position < kCentralHeaderBytes) file.Fail(kZipDamaged);
    file.ReadExactlyAt(position, header.data(), header.size());
    ArchiveEntry entry = ParseCentralHeader(header.data());
    if (entry.signature != kCentralHeaderSignature) file.Fail(kZipDamaged);
    position += kCentralHeaderBytes;
    const std::uint64_t variable = std::uint64_t{entry.nameLength} + entry.extraLength + entry.commentLength;
    if (limit - position < variable) file.Fail(kZipDamaged);
    const std::string storedName = ReadText(file, position, entry.nameLength);
    entry.extra = ReadText(file, position + entry.nameLength, entry.extraLength);
    entry.comment = ReadText(file, position + entry.nameLength + entry.extraLength, entry.commentLength);
    position += variable;

    entry.name = DecodeEntryName(storedName, entry.IsUtf8Name());
    // A name EntryPathComponents refuses, or a symbolic link under any name, fails the whole
    // archive.
    if (!EntryPathComponents(entry.name) || entry.IsSymlink()) file.Fail(kZipDamaged);
    directory.entries.push_back(std::move(entry));
  }
  // Runs once every header is read, since the check sorts all offsets together.
  CheckLocalRecordsApart(file, directory);
  return directory;
}

}  // namespace yarro
