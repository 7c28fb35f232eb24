// SPDX-License-Identifier: MIT
#include "client/log_reader.h"

#include <algorithm>
#include <cstring>

namespace yarro {
namespace {

// Room for about 500 records of a typical message, read in one call.
constexpr std::size_t kWindowBytes = 64 * 1024;

}  // namespace

// Any image came from the previous file, so it is dropped before SetSize clears the window.
void LogReader::Attach(const LogFile* file, std::uint64_t size) {
  file_ = file;
  FreeImage();
  SetSize(size);
}

void LogReader::SetSize(std::uint64_t size) {
  size_ = size;
  // An empty window makes the next Read refill from the file rather than serve bytes that may be
  // stale.
  windowLength_ = 0;
  // An image survives only while its length equals the new size: growing from 100 to 150 bytes
  // drops it.
  if (hasImage_ && image_.size() != size) FreeImage();
}

bool LogReader::LoadImage(std::uint64_t limit) {
  if (hasImage_) return true;
  if (file_ == nullptr || size_ > limit) return false;
  image_.resize(static_cast<std::size_t>(size_));
  if (!file_->ReadAt(0, image_.data(), image_.size())) {
    FreeImage();
    return false;
  }
  hasImage_ = true;
  return true;
}

void LogReader::FreeImage() {
  hasImage_ = false;
  // Swapping with an empty vector gives the memory back, which clear() would keep.
  std::vector<std::uint8_t>().swap(image_);
}

bool LogReader::Read(std::uint64_t offset, std::size_t length, std::uint8_t* out) {
  // Written so that offset + length cannot overflow: with size 100 and length 10, offsets 0 to 90
  // pass.
  if (length > size_ || offset > size_ - length) return false;
  if (hasImage_) {
    std::memcpy(out, image_.data() + offset, length);
    return true;
  }
  if (file_ == nullptr) return false;
  // Reads larger than the window bypass it and leave it intact.
  if (length > kWindowBytes) return file_->ReadAt(offset, out, length);
  if (offset < windowStart_ || offset + length > windowStart_ + windowLength_) {
    if (!Refill(offset)) return false;
  }
  std::memcpy(out, window_.data() + (offset - windowStart_), length);
  return true;
}

bool LogReader::Refill(std::uint64_t offset) {
  window_.resize(kWindowBytes);
  // The window stops at the size: with size 100000 and offset 80000 it holds 20000 bytes.
  const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes, size_ - offset));
  // Emptied first, so a failed read leaves no window with a stale start.
  windowLength_ = 0;
  if (!file_->ReadAt(offset, window_.data(), length)) return false;
  windowStart_ = offset;
  windowLength_ = length;
  return true;
}

}  // namespace yarro
