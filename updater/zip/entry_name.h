// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yarro {

// A stored name as the file system gets it: UTF-8 (flag bit 11), otherwise
// GBK converted to UTF-8; then "\" becomes "/". The conversion comes first
// because a GBK character's second byte may be 0x5C.
std::string DecodeEntryName(std::string_view stored, bool utf8);

// The components of a decoded name below the target directory ("." and empty
// components dropped), or nothing when the name would land anywhere else: a
// ".." component, an absolute path, a drive prefix ("C:"), a NUL byte, or no
// component at all.
std::optional<std::vector<std::string>> EntryPathComponents(std::string_view name);

}  // namespace yarro
