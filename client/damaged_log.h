// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "client/log_file.h"
#include "client/message_log.h"

namespace yarro {

// Where a damaged history file is kept: "<path>.damaged-YYYYMMDD-HHMMSS"
// for attempt 0, with "-1", "-2"... appended for later attempts when the
// name is taken.
std::string DamagedLogName(const std::string& path, const SystemTime& time, unsigned attempt);

// Renames the file at `path` to the first free damaged name (never over an
// existing file). The new name, or empty when it could not be moved.
std::string MoveLogAside(const std::string& path);

// Writes a copy of the first `size` bytes of `file` to the first free
// damaged name of `path`, mode 0600, flushed. The name, or empty.
std::string CopyLogAside(const LogFile& file, std::uint64_t size, const std::string& path);

}  // namespace yarro
