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
constexpr std::size_t kSearchPieceBytes = 32768;
// Consecutive pieces share 3 bytes, so a signature cut by a seam is whole in
// the earlier piece.
constexpr std::size_t kSearchOverlapBytes = 3;

EndRecord ParseEndRecord(const unsigned char* p) {
  EndRecord end;
  end.disk_number = LoadLe16(p + 4);
  end.directory_disk = LoadLe16(p + 6);
  end.entries_on_disk = LoadLe16(p + 8);
  end.total_entries = LoadLe16(p + 10);
  end.directory_size = LoadLe32(p + 12);
  end.directory_offset = LoadLe32(p + 16);
  end.comment_length = LoadLe16(p + 20);
  return end;
}

ArchiveEntry ParseCentralHeader(const unsigned char* p) {
  ArchiveEntry entry;
  entry.signature = LoadLe32(p);
  entry.version_made_by = LoadLe16(p + 4);
  entry.version_needed = LoadLe16(p + 6);
  entry.flags = LoadLe16(p + 8);
  entry.method = LoadLe16(p + 10);
  entry.dos_time = LoadLe16(p + 12);
  entry.dos_date = LoadLe16(p + 14);
  entry.crc32 = LoadLe32(p + 16);
  entry.compressed_size = LoadLe32(p + 20);
  entry.uncompressed_size = LoadLe32(p + 24);
  entry.name_length = LoadLe16(p + 28);
  entry.extra_length = LoadLe16(p + 30);
  entry.comment_length = LoadLe16(p + 32);
  entry.disk_number_start = LoadLe16(p + 34);
  entry.internal_attributes = LoadLe16(p + 36);
  entry.external_attributes = LoadLe32(p + 38);
  entry.local_header_offset = LoadLe32(p + 42);
  return entry;
}

std::string ReadText(const ArchiveFile& file, std::uint64_t offset, std::size_t length) {
  std::string text(length, '\0');
  if (length > 0) file.ReadExactlyAt(offset, text.data(), length);
  return text;
}

}  // namespace

std::uint64_t FindEndRecord(const ArchiveFile& file) {
  const std::uint64_t size = file.size();
  const std::uint64_t area_start = size - std::min(size, kSearchAreaBytes);
  std::array<unsigned char, kSearchPieceBytes> piece{};
  std::uint64_t piece_end = size;
  while (piece_end - area_start >= 4) {
    const std::uint64_t piece_start = std::max(area_start, piece_end - std::min<std::uint64_t>(piece_end, kSearchPieceBytes));
    const auto length = static_cast<std::size_t>(piece_end - piece_start);
    if (file.ReadAt(piece_start, piece.data(), length) != length) file.Fail(kZipDamaged);
    for (std::size_t i = length - 4 + 1; i-- > 0;) {
      if (LoadLe32(piece.data() + i) == kEndRecordSignature) return piece_start + i;
    }
    if (piece_start == area_start) break;
    piece_end = piece_start + kSearchOverlapBytes;
  }
  file.Fail(kZipNoEndRecord);
}

CentralDirectory ReadCentralDirectory(const ArchiveFile& file) {
  CentralDirectory directory;
  const std::uint64_t record_position = FindEndRecord(file);
  std::array<unsigned char, kEndRecordBytes> record{};
  file.ReadExactlyAt(record_position, record.data(), record.size());
  directory.end = ParseEndRecord(record.data());
  const EndRecord& end = directory.end;

  // Multi-volume sets are not read.
  if (end.disk_number != 0) file.Fail(kZipDamaged);
  const std::uint64_t directory_end = std::uint64_t{end.directory_offset} + end.directory_size;
  if (record_position < directory_end) file.Fail(kZipDamaged);
  directory.comment = ReadText(file, record_position + kEndRecordBytes, end.comment_length);
  directory.bytes_before = record_position - directory_end;
  if ((end.directory_size == 0) != (end.total_entries == 0)) file.Fail(kZipDamaged);
  // Each header takes at least 46 bytes, which bounds the list by the file.
  if (std::uint64_t{end.total_entries} * kCentralHeaderBytes > end.directory_size) file.Fail(kZipDamaged);

  directory.entries.reserve(end.total_entries);
  std::uint64_t position = end.directory_offset + directory.bytes_before;
  const std::uint64_t limit = record_position;
  for (unsigned index = 0; index < end.total_entries; ++index) {
    std::array<unsigned char, kCentralHeaderBytes> header{};
    if (limit - position < kCentralHeaderBytes) file.Fail(kZipDamaged);
    file.ReadExactlyAt(position, header.data(), header.size());
    ArchiveEntry entry = ParseCentralHeader(header.data());
    if (entry.signature != kCentralHeaderSignature) file.Fail(kZipDamaged);
    position += kCentralHeaderBytes;
    const std::uint64_t variable = std::uint64_t{entry.name_length} + entry.extra_length + entry.comment_length;
    if (limit - position < variable) file.Fail(kZipDamaged);
    const std::string stored_name = ReadText(file, position, entry.name_length);
    entry.extra = ReadText(file, position + entry.name_length, entry.extra_length);
    entry.comment = ReadText(file, position + entry.name_length + entry.extra_length, entry.comment_length);
    position += variable;

    entry.name = DecodeEntryName(stored_name, entry.IsUtf8Name());
    if (!EntryPathComponents(entry.name) || entry.IsSymlink()) file.Fail(kZipDamaged);
    directory.entries.push_back(std::move(entry));
  }
  return directory;
}

}  // namespace yarro
