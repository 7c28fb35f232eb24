// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>

namespace yarro {

enum class SignResult { kSigned, kKeyUnusable, kFileUnreadable, kWriteFailed };

// Signs the whole of `file` with the Ed25519 private key in
// `privateKeyFile` (PEM; an encrypted one asks for its passphrase on the
// terminal) and writes the raw 64-byte signature to FILE.sig, replacing an
// older one. The same size bounds apply as when the updater checks it.
SignResult SignFile(const std::filesystem::path& privateKeyFile, const std::filesystem::path& file);

}  // namespace yarro
