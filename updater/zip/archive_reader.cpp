// SPDX-License-Identifier: MIT
#include "updater/zip/archive_reader.h"

#include <cerrno>
#include <memory>
#include <system_error>

#include "updater/zip/entry_name.h"
#include "updater/zip/entry_stream.h"
#include "updater/zip/file_attributes.h"
#include "updater/zip/target_tree.h"
#include "updater/zip/zip_error.h"

namespace yarro {
namespace {

[[noreturn]] void ThrowWriteError(const char* what, const std::filesystem::path& path, int error) {
  throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// Loops because write may take only part of the data; a zero return is treated as EIO so the loop
// cannot spin.
void WriteAll(int fd, const unsigned char* data, std::size_t length, const std::filesystem::path& path) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ThrowWriteError("cannot write the file", path, n < 0 ? errno : EIO);
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void ArchiveReader::Open(const std::filesystem::path& archive) {
  // A second Open is ignored; to read another archive, Close first.
  if (IsOpen()) return;
  file_.Open(archive);
  try {
    directory_ = ReadCentralDirectory(file_);
  } catch (...) {
    // Leaves the reader closed, descriptor and lock released, when the central directory is
    // damaged.
    Close();
    throw;
  }
}

void ArchiveReader::Close() {
  directory_ = CentralDirectory();
  tree_.reset();
  file_.Close();
}

bool ArchiveReader::GetEntryInfo(std::size_t index, ArchiveEntry& entry) const {
  if (!IsOpen() || index >= directory_.entries.size()) return false;
  entry = directory_.entries[index];
  return true;
}

bool ArchiveReader::ExtractEntry(std::size_t index, const std::filesystem::path& targetDirectory) {
  if (!IsOpen() || index >= directory_.entries.size()) return false;
  const ArchiveEntry& entry = directory_.entries[index];
  // Every name was checked when the central directory was read.
  const std::vector<std::string> components = *EntryPathComponents(entry.name);
  TargetTree& tree = TreeFor(targetDirectory);

  if (entry.IsDirectory()) {
    // A directory entry writes no data and gives true even when the directory could not be opened;
    // its attributes are set only when it was.
    const UniqueFd directory = tree.OpenDirectory(components, components.size());
    if (directory.valid()) SetDirectoryAttributes(directory.get(), entry);
    return true;
  }

  EntryStream stream(file_, entry, directory_.bytesBefore);
  // An entry the stream cannot open yields false before any target file is created.
  if (!stream.Open()) return false;

  const std::filesystem::path target = tree.PathOf(components);
  UniqueFd file = tree.CreateFile(components, target);

  const auto& buffer = OutputBuffer();
  std::size_t got = 0;
  std::uint64_t written = 0;
  // A read shorter than the buffer ends the loop, so an entry of exactly 512 KiB takes a third
  // read that returns 0.
  do {
    got = stream.Read(buffer.get(), kOutputBufferBytes);
    // Never more than the central directory declared: the bound on what an
    // archive writes rests on it.
    if (got > entry.uncompressedSize - written) file_.Fail(kZipDamaged);
    WriteAll(file.get(), buffer.get(), got, target);
    // The check above keeps written at or below uncompressedSize, so its subtraction never wraps.
    written += got;
  } while (got == kOutputBufferBytes);

  // A CRC-32 mismatch raises here and leaves the written file in place.
  bool complete = stream.CheckComplete();
  // A time or attribute failure only makes the result false; the file stays written.
  if (!SetEntryTimes(file.get(), entry)) complete = false;
  if (!SetFileAttributes(file.get(), entry)) complete = false;
  // Close is checked because a write error can first be reported when the file is closed.
  if (!file.Close()) ThrowWriteError("cannot write the file", target, errno);
  // The descriptor is checked after the file is closed, so a mismatch there raises with the file
  // already in place.
  if (entry.HasDataDescriptor()) stream.CheckDataDescriptor();
  return complete;
}

}  // namespace yarro
