// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace yarro {

// An update archive is signed with Ed25519: FILE.sig beside it holds the
// raw 64-byte signature of the whole file, checked against the public key
// `update-key.pem` (PEM, "BEGIN PUBLIC KEY") of the client directory.
inline constexpr std::size_t kSignatureBytes = 64;
// A PEM Ed25519 key is about 120 bytes; anything past 16 KiB is not a key.
inline constexpr std::uintmax_t kMaxKeyFileBytes = 16 * 1024;
// Ed25519 signs the message in one pass (OpenSSL 3.0 offers no pre-hashed
// variant), so the whole archive is held in memory while it is checked.
// The client's archives are tens of megabytes; 1 GiB leaves room for growth
// and keeps a hostile download from exhausting memory.
inline constexpr std::uintmax_t kMaxSignedFileBytes = std::uintmax_t{1} << 30;

inline constexpr const char* kUpdateKeyFile = "update-key.pem";

// FILE + ".sig".
std::filesystem::path SignatureFileFor(const std::filesystem::path& file);

// The whole of a regular file holding at most `maxBytes`; nothing when the
// file is missing, not a regular file, unreadable or larger (a larger file
// is refused without being read past the bound).
std::optional<std::string> ReadFileUpTo(const std::filesystem::path& path, std::uintmax_t maxBytes);

enum class SignatureCheck {
  kValid,
  kKeyUnusable,        // no key file, too large, not PEM, or not an Ed25519 public key
  kFileUnreadable,     // the signed file is missing, unreadable or over kMaxSignedFileBytes
  kSignatureMissing,   // no FILE.sig
  kSignatureMalformed, // FILE.sig is not exactly kSignatureBytes long
  kMismatch,           // the signature does not verify: wrong key, or the file was changed
};

// Checks `file` against FILE.sig with the public key in `publicKeyFile`.
SignatureCheck CheckFileSignature(const std::filesystem::path& publicKeyFile,
                                  const std::filesystem::path& file);

// A short English phrase for messages of the command-line tool.
const char* SignatureCheckText(SignatureCheck check);

}  // namespace yarro
