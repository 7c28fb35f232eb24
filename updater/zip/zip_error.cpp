// SPDX-License-Identifier: MIT
#include "updater/zip/zip_error.h"

#include <string>
#include <utility>

namespace yarro {

int ZipCauseFromErrorNumber(int error_number) {
  if (error_number == 1 || error_number == 2) return error_number + 1;
  if (error_number <= -1 && error_number >= -6) return 3 - error_number;
  if (error_number <= -101 && error_number >= -109) return -91 - error_number;
  return 1;
}

ZipError::ZipError(int cause, std::filesystem::path archive)
    : std::runtime_error("zip archive " + archive.string() + ": error cause=" + std::to_string(cause)),
      cause_(cause),
      archive_(std::move(archive)) {}

ZipError ZipError::FromErrorNumber(int error_number, const std::filesystem::path& archive) {
  return ZipError(ZipCauseFromErrorNumber(error_number), archive);
}

}  // namespace yarro
