// SPDX-License-Identifier: MIT
#include "updater/zip/entry_name.h"

#include <algorithm>

#include "platform/text_codec.h"

namespace yarro {
namespace {

// Only an ASCII letter followed by a colon counts, so "c:file" is refused even without a slash,
// and names shorter than two bytes never match.
bool HasDrivePrefix(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return false;
  const char letter = name[0];
  return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

}  // namespace

std::string DecodeEntryName(std::string_view stored, bool utf8) {
  std::string name = utf8 ? std::string(stored) : GbkToUtf8(stored);
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

std::optional<std::vector<std::string>> EntryPathComponents(std::string_view name) {
  if (name.empty() || name.front() == '/' || HasDrivePrefix(name)) return std::nullopt;
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  std::vector<std::string> components;
  std::size_t start = 0;
  // Using <= lets a trailing slash yield one last empty part, which is then dropped: "a//b/./c/"
  // gives a, b, c. A ".." anywhere refuses the whole name, even "a/../b".
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") components.emplace_back(part);
    start = end + 1;
  }
  // Names made only of "." and slashes, such as "./", end here with nothing.
  if (components.empty()) return std::nullopt;
  return components;
}

}  // namespace yarro
