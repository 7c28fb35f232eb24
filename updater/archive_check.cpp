// SPDX-License-Identifier: MIT
#include "updater/archive_check.h"

#include "updater/zip/archive_reader.h"
#include "updater/zip/zip_error.h"

namespace yarro {

// A ZipError or filesystem error while opening means no; any other exception reaches the caller.
bool ArchiveOpens(const std::filesystem::path& archive) {
  try {
    ArchiveReader reader;
    reader.Open(archive);
    return reader.IsOpen();
  } catch (const ZipError&) {
    return false;
  } catch (const std::filesystem::filesystem_error&) {
    return false;
  }
}

}  // namespace yarro
