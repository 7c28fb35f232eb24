// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>

namespace yarro {

// The private half of the signing key: kept by whoever publishes updates,
// never on the update server nor in the client directory.
inline constexpr const char* kUpdatePrivateKeyFile = "update-key.private.pem";

enum class KeyGenResult { kWritten, kExists, kFailed };

// Makes a new Ed25519 key pair in `directory` (made when missing): the
// public key as DIR/update-key.pem (0644), the private key, unencrypted, as
// DIR/update-key.private.pem (0600). Nothing is written when either file
// already exists: replacing a key in use would lock out every client that
// holds the old public key.
KeyGenResult GenerateUpdateKeyPair(const std::filesystem::path& directory);

}  // namespace yarro
