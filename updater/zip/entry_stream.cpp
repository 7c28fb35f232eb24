// SPDX-License-Identifier: MIT
#include "updater/zip/entry_stream.h"

#include <algorithm>
#include <array>

#include "updater/zip/archive_file.h"
#include "updater/zip/crc32.h"
#include "updater/zip/little_endian.h"
#include "updater/zip/zip_error.h"

namespace yarro {
namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr std::uint32_t kDataDescriptorSignature = 0x08074B50;  // "PK\a\b"
constexpr std::size_t kLocalHeaderBytes = 30;
// Raw deflate: no zlib header or trailer, 32 KiB window.
constexpr int kRawDeflateWindowBits = -15;

}  // namespace

EntryStream::EntryStream(const ArchiveFile& file, const ArchiveEntry& entry, std::uint64_t bytesBefore)
    : file_(file), entry_(entry), bytesBefore_(bytesBefore) {}

EntryStream::~EntryStream() {
  if (inflating_) inflateEnd(&inflater_);
}

bool EntryStream::Open() {
  const std::uint64_t headerOffset = std::uint64_t{entry_.localHeaderOffset} + bytesBefore_;
  std::array<unsigned char, kLocalHeaderBytes> header{};
  file_.ReadExactlyAt(headerOffset, header.data(), header.size());
  const std::uint16_t flags = LoadLe16(header.data() + 6);
  const std::uint16_t method = LoadLe16(header.data() + 8);
  const std::uint16_t nameLength = LoadLe16(header.data() + 26);
  const std::uint16_t extraLength = LoadLe16(header.data() + 28);
  if (LoadLe32(header.data()) != kLocalHeaderSignature || flags != entry_.flags || method != entry_.method ||
      nameLength != entry_.nameLength) {
    file_.Fail(kZipDamaged);
  }
  if (method != ArchiveEntry::kMethodStored && method != ArchiveEntry::kMethodDeflated) file_.Fail(kZipDamaged);
  if (!entry_.HasDataDescriptor() &&
      (LoadLe32(header.data() + 14) != entry_.crc32 || LoadLe32(header.data() + 18) != entry_.compressedSize ||
       LoadLe32(header.data() + 22) != entry_.uncompressedSize)) {
    file_.Fail(kZipDamaged);
  }
  // The name and extra field are skipped, but the data must lie in the file.
  dataOffset_ = headerOffset + kLocalHeaderBytes + nameLength + extraLength;
  if (dataOffset_ > file_.size() || file_.size() - dataOffset_ < entry_.compressedSize) file_.Fail(kZipDamaged);
  // Encrypted data carries a 12-byte header, so its sizes are not compared.
  if (entry_.IsEncrypted()) return false;
  // Stored data is its own uncompressed form.
  if (method == ArchiveEntry::kMethodStored && entry_.compressedSize != entry_.uncompressedSize) {
    file_.Fail(kZipDamaged);
  }

  if (method == ArchiveEntry::kMethodDeflated) {
    // inflateInit2 also checks that the linked zlib is the one we built with.
    const int result = inflateInit2(&inflater_, kRawDeflateWindowBits);
    if (result != Z_OK) throw ZipError::FromErrorNumber(result, file_.path());
    inflating_ = true;
    input_ = std::make_unique_for_overwrite<unsigned char[]>(kInputBufferBytes);
  }
  nextInputOffset_ = dataOffset_;
  compressedLeft_ = entry_.compressedSize;
  uncompressedLeft_ = entry_.uncompressedSize;
  crc_ = 0;
  inputAvailable_ = 0;
  return true;
}

void EntryStream::Refill() {
  const std::size_t length = std::min<std::size_t>(compressedLeft_, kInputBufferBytes);
  file_.ReadExactlyAt(nextInputOffset_, input_.get(), length);
  nextInputOffset_ += length;
  compressedLeft_ -= static_cast<std::uint32_t>(length);
  inputNext_ = input_.get();
  inputAvailable_ = length;
}

std::size_t EntryStream::Read(unsigned char* buffer, std::size_t length) {
  if (buffer == nullptr || length == 0) return 0;
  const std::size_t room = std::min<std::size_t>(uncompressedLeft_, length);
  // With no room left the inflater still gets the stream's last bytes, so
  // that it can reach the end of the stream (or report data beyond it).
  const bool draining = room == 0;
  std::size_t produced = 0;
  while (produced < room || (draining && inflating_ && !streamEnded_ && (compressedLeft_ > 0 || inputAvailable_ > 0))) {
    if (inflating_ && inputAvailable_ == 0 && compressedLeft_ > 0) Refill();
    const std::size_t made = inflating_ ? Inflate(buffer + produced, room - produced) : ReadStored(buffer + produced, room - produced);
    crc_ = UpdateCrc32(crc_, buffer + produced, made);
    uncompressedLeft_ -= static_cast<std::uint32_t>(made);
    produced += made;
    if (streamEnded_ || (!inflating_ && made == 0)) break;
  }
  return produced;
}

std::size_t EntryStream::Inflate(unsigned char* out, std::size_t room) {
  if (streamEnded_) return 0;
  inflater_.next_in = const_cast<unsigned char*>(inputNext_);
  inflater_.avail_in = static_cast<uInt>(inputAvailable_);
  inflater_.next_out = out;
  inflater_.avail_out = static_cast<uInt>(room);
  // Z_FINISH: an entry that ends within this call needs no sliding window,
  // so whatever fits in one output buffer is inflated without a copy into
  // one. zlib then reports a stream that goes on as Z_BUF_ERROR even when it
  // made progress; only a call that could do nothing is an error.
  const int result = inflate(&inflater_, Z_FINISH);
  const bool progressed = inflater_.avail_in != inputAvailable_ || inflater_.avail_out != room;
  inputNext_ = inflater_.next_in;
  inputAvailable_ = inflater_.avail_in;
  if (result == Z_STREAM_END) streamEnded_ = true;
  else if (result != Z_OK && !(result == Z_BUF_ERROR && progressed)) throw ZipError::FromErrorNumber(result, file_.path());
  return room - inflater_.avail_out;
}

std::size_t EntryStream::ReadStored(unsigned char* out, std::size_t room) {
  const std::size_t take = std::min<std::size_t>(room, compressedLeft_);
  file_.ReadExactlyAt(nextInputOffset_, out, take);
  nextInputOffset_ += take;
  compressedLeft_ -= static_cast<std::uint32_t>(take);
  return take;
}

bool EntryStream::CheckComplete() const {
  if (uncompressedLeft_ != 0) return false;
  if (crc_ != entry_.crc32) file_.Fail(kZipBadCrc);
  return true;
}

void EntryStream::CheckDataDescriptor() const {
  std::uint64_t offset = dataOffset_ + entry_.compressedSize;
  std::array<unsigned char, 4> signature{};
  file_.ReadExactlyAt(offset, signature.data(), signature.size());
  if (LoadLe32(signature.data()) == kDataDescriptorSignature) offset += signature.size();
  std::array<unsigned char, 12> descriptor{};
  file_.ReadExactlyAt(offset, descriptor.data(), descriptor.size());
  if (LoadLe32(descriptor.data()) != entry_.crc32 || LoadLe32(descriptor.data() + 4) != entry_.compressedSize ||
      LoadLe32(descriptor.data() + 8) != entry_.uncompressedSize) {
    file_.Fail(kZipDamaged);
  }
}

}  // namespace yarro
