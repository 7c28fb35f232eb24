// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "client/log_file.h"

namespace yarro {

// Reads byte ranges of the history file, never past the size it was given:
// from an image of the whole file when one is loaded, else through a 64 KiB
// window onto the file, so that walking the records in order costs one
// system call per window rather than two per record.
class LogReader {
 public:
  // Reads come from `file`, whose first `size` bytes are the history.
  void Attach(const LogFile* file, std::uint64_t size);
  // The file grew or changed (an append, a mended link): forget the window.
  void SetSize(std::uint64_t size);
  std::uint64_t Size() const { return size_; }

  // Reads the first Size() bytes into memory; false (and no image) when
  // the file is larger than `limit` or cannot be read.
  bool LoadImage(std::uint64_t limit);
  void FreeImage();
  bool HasImage() const { return hasImage_; }

  // `length` bytes at `offset`; false when the range is not wholly within
  // Size() or the file cannot be read.
  bool Read(std::uint64_t offset, std::size_t length, std::uint8_t* out);

 private:
  bool Refill(std::uint64_t offset);

  const LogFile* file_ = nullptr;
  std::uint64_t size_ = 0;
  bool hasImage_ = false;
  std::vector<std::uint8_t> image_;
  std::vector<std::uint8_t> window_;
  std::uint64_t windowStart_ = 0;
  std::size_t windowLength_ = 0;
};

}  // namespace yarro
