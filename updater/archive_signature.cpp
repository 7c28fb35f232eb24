// SPDX-License-Identifier: MIT
#include "updater/archive_signature.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <system_error>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "updater/openssl_handles.h"

namespace yarro {
namespace {

// Closes the descriptor on every return path of ReadFileUpTo, including the early failures.
struct FileCloser {
  int fd;
  ~FileCloser() { ::close(fd); }
};

// Same size bound and key rule as the signer: a public key that parses but is not Ed25519 is
// refused.
KeyPtr LoadPublicKey(const std::filesystem::path& publicKeyFile) {
  const std::optional<std::string> pem = ReadFileUpTo(publicKeyFile, kMaxKeyFileBytes);
  if (!pem) return nullptr;
  BioPtr bio(BIO_new_mem_buf(pem->data(), static_cast<int>(pem->size())));
  if (!bio) return nullptr;
  KeyPtr key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return nullptr;
  return key;
}

// One-shot Ed25519 verification with no digest type; only a return of 1 counts, so both a mismatch
// and an internal error give false.
bool Verifies(EVP_PKEY* key, const std::string& signature, const std::string& message) {
  DigestContextPtr context(EVP_MD_CTX_new());
  return context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key) == 1 &&
         EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                          signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                          message.size()) == 1;
}

// The checks run in a fixed order and the first failure decides the result: key, signature
// presence, signature size, then the signed file.
SignatureCheck Check(const std::filesystem::path& publicKeyFile, const std::filesystem::path& file) {
  const KeyPtr key = LoadPublicKey(publicKeyFile);
  if (!key) return SignatureCheck::kKeyUnusable;
  const std::filesystem::path signatureFile = SignatureFileFor(file);
  std::error_code ec;
  // An error while checking existence is reported as a missing signature as well.
  if (!std::filesystem::exists(signatureFile, ec)) return SignatureCheck::kSignatureMissing;
  const std::optional<std::string> signature = ReadFileUpTo(signatureFile, kSignatureBytes);
  // The bound is kSignatureBytes itself, so a longer file fails the read and a shorter one the
  // size test; both count as malformed.
  if (!signature || signature->size() != kSignatureBytes) return SignatureCheck::kSignatureMalformed;
  const std::optional<std::string> message = ReadFileUpTo(file, kMaxSignedFileBytes);
  if (!message) return SignatureCheck::kFileUnreadable;
  return Verifies(key.get(), *signature, *message) ? SignatureCheck::kValid : SignatureCheck::kMismatch;
}

}  // namespace

std::filesystem::path SignatureFileFor(const std::filesystem::path& file) {
  std::filesystem::path signature = file;
  signature += ".sig";
  return signature;
}

// The checks run on the opened descriptor through fstat, so they concern the file actually read;
// directories, devices and pipes are refused as not regular.
std::optional<std::string> ReadFileUpTo(const std::filesystem::path& path, std::uintmax_t maxBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const FileCloser closer{fd};
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uintmax_t>(status.st_size) > maxBytes) {
    return std::nullopt;
  }
  // The size may change under us: read to the end, never past the bound.
  std::string bytes;
  // Only a hint from the size at fstat time; the loop below enforces the bound on what really
  // arrives.
  bytes.reserve(static_cast<std::size_t>(status.st_size));
  char block[65536];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    // With maxBytes 64, a file that was 60 bytes at fstat but 70 when read fails here rather than
    // returning 70 bytes.
    if (bytes.size() + static_cast<std::uintmax_t>(got) > maxBytes) return std::nullopt;
    bytes.append(block, static_cast<std::size_t>(got));
  }
  return bytes;
}

SignatureCheck CheckFileSignature(const std::filesystem::path& publicKeyFile,
                                  const std::filesystem::path& file) {
  // The error queue is cleared on every outcome, success included.
  const SignatureCheck check = Check(publicKeyFile, file);
  ERR_clear_error();  // a refusal leaves OpenSSL's reasons queued; nobody reads them
  return check;
}

const char* SignatureCheckText(SignatureCheck check) {
  switch (check) {
    case SignatureCheck::kValid: return "good signature";
    case SignatureCheck::kKeyUnusable: return "not a readable Ed25519 public key";
    case SignatureCheck::kFileUnreadable: return "signed file missing, unreadable or too large";
    case SignatureCheck::kSignatureMissing: return "no signature file";
    case SignatureCheck::kSignatureMalformed: return "signature file is not a 64-byte signature";
    case SignatureCheck::kMismatch: return "BAD signature";
  }
  // Reached only for a value outside the enumerators listed above.
  return "unknown";
}

}  // namespace yarro
