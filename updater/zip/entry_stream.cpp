// SPDX-License-Identifier: MIT
#include "updater/zip/entry_stream.h"

#include <algorithm>
#include <cstring>

#include "updater/zip/archive_file.h"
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

EntryStream::EntryStream(const ArchiveFile& file, const ArchiveEntry& entry, std::uint64_t bytes_before)
    : file_(file), entry_(entry), bytes_before_(bytes_before) {}

EntryStream::~EntryStream() {
  if (inflating_) inflateEnd(&inflater_);
}

bool EntryStream::Open() {
  const std::uint64_t header_offset = std::uint64_t{entry_.local_header_offset} + bytes_before_;
  std::array<unsigned char, kLocalHeaderBytes> header{};
  file_.ReadExactlyAt(header_offset, header.data(), header.size());
  const std::uint16_t flags = LoadLe16(header.data() + 6);
  const std::uint16_t method = LoadLe16(header.data() + 8);
  const std::uint16_t name_length = LoadLe16(header.data() + 26);
  const std::uint16_t extra_length = LoadLe16(header.data() + 28);
  if (LoadLe32(header.data()) != kLocalHeaderSignature || flags != entry_.flags || method != entry_.method ||
      name_length != entry_.name_length) {
    file_.Fail(kZipDamaged);
  }
  if (method != ArchiveEntry::kMethodStored && method != ArchiveEntry::kMethodDeflated) file_.Fail(kZipDamaged);
  if (!entry_.HasDataDescriptor() &&
      (LoadLe32(header.data() + 14) != entry_.crc32 || LoadLe32(header.data() + 18) != entry_.compressed_size ||
       LoadLe32(header.data() + 22) != entry_.uncompressed_size)) {
    file_.Fail(kZipDamaged);
  }
  // The name and extra field are skipped, but the data must lie in the file.
  data_offset_ = header_offset + kLocalHeaderBytes + name_length + extra_length;
  if (data_offset_ > file_.size() || file_.size() - data_offset_ < entry_.compressed_size) file_.Fail(kZipDamaged);
  // Encrypted data carries a 12-byte header, so its sizes are not compared.
  if (entry_.IsEncrypted()) return false;
  // Stored data is its own uncompressed form.
  if (method == ArchiveEntry::kMethodStored && entry_.compressed_size != entry_.uncompressed_size) {
    file_.Fail(kZipDamaged);
  }

  if (method == ArchiveEntry::kMethodDeflated) {
    // inflateInit2 also checks that the linked zlib is the one we built with.
    const int result = inflateInit2(&inflater_, kRawDeflateWindowBits);
    if (result != Z_OK) throw ZipError::FromErrorNumber(result, file_.path());
    inflating_ = true;
  }
  next_input_offset_ = data_offset_;
  compressed_left_ = entry_.compressed_size;
  uncompressed_left_ = entry_.uncompressed_size;
  crc_ = 0;
  input_available_ = 0;
  return true;
}

void EntryStream::Refill() {
  const std::size_t length = std::min<std::size_t>(compressed_left_, input_.size());
  file_.ReadExactlyAt(next_input_offset_, input_.data(), length);
  next_input_offset_ += length;
  compressed_left_ -= static_cast<std::uint32_t>(length);
  input_next_ = input_.data();
  input_available_ = length;
}

std::size_t EntryStream::Read(unsigned char* buffer, std::size_t length) {
  if (buffer == nullptr || length == 0) return 0;
  const std::size_t room = std::min<std::size_t>(uncompressed_left_, length);
  // With no room left the inflater still gets the stream's last bytes, so
  // that it can reach the end of the stream (or report data beyond it).
  const bool draining = room == 0;
  std::size_t produced = 0;
  while (produced < room || (draining && inflating_ && !stream_ended_ && (compressed_left_ > 0 || input_available_ > 0))) {
    if (input_available_ == 0 && compressed_left_ > 0) Refill();
    const std::size_t made = inflating_ ? Inflate(buffer + produced, room - produced) : CopyStored(buffer + produced, room - produced);
    crc_ = static_cast<std::uint32_t>(crc32(crc_, buffer + produced, static_cast<uInt>(made)));
    uncompressed_left_ -= static_cast<std::uint32_t>(made);
    produced += made;
    if (stream_ended_ || (!inflating_ && made == 0)) break;
  }
  return produced;
}

std::size_t EntryStream::Inflate(unsigned char* out, std::size_t room) {
  if (stream_ended_) return 0;
  inflater_.next_in = const_cast<unsigned char*>(input_next_);
  inflater_.avail_in = static_cast<uInt>(input_available_);
  inflater_.next_out = out;
  inflater_.avail_out = static_cast<uInt>(room);
  const int result = inflate(&inflater_, Z_SYNC_FLUSH);
  input_next_ = inflater_.next_in;
  input_available_ = inflater_.avail_in;
  if (result == Z_STREAM_END) stream_ended_ = true;
  else if (result != Z_OK) throw ZipError::FromErrorNumber(result, file_.path());
  return room - inflater_.avail_out;
}

std::size_t EntryStream::CopyStored(unsigned char* out, std::size_t room) {
  const std::size_t take = std::min(room, input_available_);
  if (take > 0) std::memcpy(out, input_next_, take);
  input_next_ += take;
  input_available_ -= take;
  return take;
}

bool EntryStream::CheckComplete() const {
  if (uncompressed_left_ != 0) return false;
  if (crc_ != entry_.crc32) file_.Fail(kZipBadCrc);
  return true;
}

void EntryStream::CheckDataDescriptor() const {
  std::uint64_t offset = data_offset_ + entry_.compressed_size;
  std::array<unsigned char, 4> signature{};
  file_.ReadExactlyAt(offset, signature.data(), signature.size());
  if (LoadLe32(signature.data()) == kDataDescriptorSignature) offset += signature.size();
  std::array<unsigned char, 12> descriptor{};
  file_.ReadExactlyAt(offset, descriptor.data(), descriptor.size());
  if (LoadLe32(descriptor.data()) != entry_.crc32 || LoadLe32(descriptor.data() + 4) != entry_.compressed_size ||
      LoadLe32(descriptor.data() + 8) != entry_.uncompressed_size) {
    file_.Fail(kZipDamaged);
  }
}

}  // namespace yarro
