// SPDX-License-Identifier: MIT
#include "updater/zip/zip_error.h"

#include <string>
#include <utility>

namespace yarro {

// Error numbers 1 and 2 map to 2 and 3, -1..-6 to 4..9, -101..-109 to 10..18; every other number
// becomes 1. For example, -3 gives 6 and -101 gives 10.
int ZipCauseFromErrorNumber(int errorNumber) {
  if (errorNumber == 1 || errorNumber == 2) return errorNumber + 1;
  if (errorNumber <= -1 && errorNumber >= -6) return 3 - errorNumber;
  if (errorNumber <= -101 && errorNumber >= -109) return -91 - errorNumber;
  return 1;
}

// The message carries the archive path and the cause number.
ZipError::ZipError(int cause, std::filesystem::path archive)
    : std::runtime_error("zip archive " + archive.string() + ": error cause=" + std::to_string(cause)),
      cause_(cause),
      archive_(std::move(archive)) {}

ZipError ZipError::FromErrorNumber(int errorNumber, const std::filesystem::path& archive) {
  return ZipError(ZipCauseFromErrorNumber(errorNumber), archive);
}

}  // namespace yarro
