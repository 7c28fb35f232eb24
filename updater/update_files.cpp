// SPDX-License-Identifier: MIT
#include "updater/update_files.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "platform/file_tree.h"

namespace yarro {
namespace fs = std::filesystem;

namespace {

// The size test comes first so `std::equal` never reads past the end of `name`. Letters are
// compared byte by byte after `std::tolower` on `unsigned char`, which avoids undefined behaviour
// for bytes above 127.
bool StartsWithIgnoringCase(std::string_view name, std::string_view prefix) {
  return name.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), name.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

UpdateFileList CollectUpdateFiles(const fs::path& updateDirectory, std::string_view updaterName) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(updateDirectory, ec);
  // An error opening or advancing the iterator quietly ends the walk. A missing directory yields
  // an empty list, and an error part way through yields the names gathered so far.
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!updaterName.empty() && StartsWithIgnoringCase(name, updaterName)) continue;
    names.push_back(std::move(name));
  }
  // The names are sorted once, before both vectors are filled, so index i names the same file in
  // each. The order is plain byte order, so "B" sorts before "a".
  std::sort(names.begin(), names.end());

  UpdateFileList files;
  for (auto& name : names) {
    files.sourcePaths.push_back(updateDirectory / name);
    files.fileNames.push_back(std::move(name));
  }
  return files;
}

fs::path InstallTarget(const fs::path& clientDirectory, const std::string& fileName) {
  const bool picture = fileName.find(".jpg") != std::string::npos ||
                       fileName.find(".gif") != std::string::npos;
  return picture ? clientDirectory / "images" / fileName : clientDirectory / fileName;
}

unsigned ProgressStep(std::size_t fileCount) {
  return fileCount == 0 ? 0 : static_cast<unsigned>(100 / fileCount);
}

void InstallUpdateFiles(const UpdateFileList& files, const fs::path& clientDirectory,
                        const std::function<void(unsigned position)>& afterEach) {
  // The shorter list bounds the loop, so vectors of unequal length are never read past their end.
  const std::size_t count = std::min(files.sourcePaths.size(), files.fileNames.size());
  // The step comes from the file count, so the bar stops short of 100: 3 files advance 33 each and
  // end at 99.
  const unsigned step = ProgressStep(files.fileNames.size());
  unsigned position = 0;
  for (std::size_t i = 0; i < count; ++i) {
    ReplaceFile(files.sourcePaths[i], InstallTarget(clientDirectory, files.fileNames[i]));
    position += step;
    if (afterEach) afterEach(position);
  }
}

}  // namespace yarro
