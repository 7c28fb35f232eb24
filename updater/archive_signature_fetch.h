// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>

namespace yarro {

// For an archive already fetched from `archiveUrl` into `localArchive`:
// fetches its signature from beside it on the server (`archiveUrl` +
// ".sig") into `localArchive` + ".sig" and checks the archive against it
// with the public key in `publicKeyFile`. True only for a good signature.
// The signature file is deleted again whatever the outcome.
bool ArchiveSignatureHolds(const std::string& archiveUrl, const std::filesystem::path& localArchive,
                           const std::filesystem::path& publicKeyFile);

}  // namespace yarro
