// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string_view>
#include <sys/types.h>

namespace yarro {

// Creates `path`, which must not exist yet (a symbolic link there counts as
// existing), with exactly `mode` whatever the umask, and writes `bytes` to
// it. False when it existed or anything failed; a half-written file is
// removed.
bool WriteNewFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

// Replaces `path` with `bytes` at once: written beside it under a temporary
// name, then renamed over it, so a reader never sees half of it.
bool ReplaceFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

}  // namespace yarro
