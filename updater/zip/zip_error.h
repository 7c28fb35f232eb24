// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <stdexcept>

namespace yarro {

// The reader's own error numbers. They become cause numbers 10 to 18 in
// ZipError (-101 -> 10 ... -109 -> 18); the ones raised here:
inline constexpr int kZipDamaged = -101;      // damaged or truncated archive, cause 10
inline constexpr int kZipBadCrc = -102;       // an entry's CRC-32 does not match, cause 11
inline constexpr int kZipTooLarge = -103;     // declared sizes beyond the caller's bound, cause 12
inline constexpr int kZipNoEndRecord = -109;  // no end of central directory record, cause 18

// The one exception of the zip reader: an archive that cannot be read as a
// zip archive. Carries the cause number and the archive's path.
class ZipError : public std::runtime_error {
 public:
  ZipError(int cause, std::filesystem::path archive);

  // From an error number: zlib's result codes or the reader's own numbers.
  static ZipError FromErrorNumber(int errorNumber, const std::filesystem::path& archive);

  int cause() const { return cause_; }
  const std::filesystem::path& archive() const { return archive_; }

 private:
  int cause_;
  std::filesystem::path archive_;
};

// zlib's 1 and 2 -> 2 and 3; zlib's -1 to -6 -> 4 to 9; the reader's -101 to
// -109 -> 10 to 18; anything else -> 1.
int ZipCauseFromErrorNumber(int errorNumber);

}  // namespace yarro
