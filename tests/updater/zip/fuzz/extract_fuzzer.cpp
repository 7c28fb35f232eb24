// SPDX-License-Identifier: MIT
// libFuzzer target: any bytes as an archive, extracted into a scratch
// directory. Besides crashes and sanitizer reports it catches a write
// outside the target directory. No file-size limit is set: the reader
// itself bounds what an archive writes (entries never share their data and
// never write beyond their declared sizes), so a run stays small.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "updater/zip/extract_archive.h"

namespace {

class Workspace {
 public:
  Workspace() {
    std::string pattern = (std::filesystem::temp_directory_path() / "yarro-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) abort();
    root_ = pattern;
  }
  ~Workspace() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::filesystem::path archive() const { return root_ / "archive.zip"; }
  std::filesystem::path target() const { return root_ / "target"; }

  // Only the archive and the target directory may be there.
  bool NothingEscaped() const {
    for (const auto& item : std::filesystem::directory_iterator(root_)) {
      if (item.path() != archive() && item.path() != target()) return false;
    }
    return true;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Workspace workspace;
  {
    std::ofstream out(workspace.archive(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    yarro::ExtractArchive(workspace.archive(), workspace.target());
  } catch (const yarro::ZipError&) {
  } catch (const std::filesystem::filesystem_error&) {
  }
  if (!workspace.NothingEscaped()) abort();
  std::error_code ignored;
  std::filesystem::permissions(workspace.target(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(workspace.target(), ignored);
  return 0;
}
