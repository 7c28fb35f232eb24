// SPDX-License-Identifier: MIT
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/file_contents.h"

namespace yarro::test {

// Everything below `root`, by path relative to it: its mode (in octal) and,
// for a file, its size and a hash of its contents, so that two listings
// taken before and after show any change of contents or mode, and a failure
// prints a readable list rather than the files' bytes. Links are listed as
// links, never followed.
inline std::map<std::string, std::string> DirectoryListing(const std::filesystem::path& root) {
  std::map<std::string, std::string> listing;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat info {};
    ::lstat(it->path().c_str(), &info);
    std::ostringstream line;
    line << std::oct << info.st_mode << std::dec;
    if (S_ISREG(info.st_mode)) {
      const std::string bytes = ReadFile(it->path());
      line << " " << bytes.size() << " bytes, hash " << std::hash<std::string>{}(bytes);
    }
    listing[it->path().lexically_relative(root).string()] = line.str();
  }
  return listing;
}

}  // namespace yarro::test
