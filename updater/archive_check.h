// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>

namespace yarro {

// Whether `archive` opens as a zip archive: its end record and central
// directory can be read. The flow checks both downloads this way before it
// stops the client, so a missing or damaged archive leaves the client running.
bool ArchiveOpens(const std::filesystem::path& archive);

}  // namespace yarro
