// SPDX-License-Identifier: MIT
#include "tools/sign-update/archive_signing.h"

#include <memory>
#include <optional>
#include <string>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "tools/sign-update/new_file.h"
#include "updater/archive_signature.h"
#include "updater/openssl_handles.h"

namespace yarro {
namespace {

// A signature carries nothing secret, so the signature file is readable by everyone.
constexpr mode_t kSignatureMode = 0644;

// The key file's text is wiped as soon as the key is parsed.
KeyPtr LoadPrivateKey(const std::filesystem::path& privateKeyFile) {
  // Bounded read: a key file larger than kMaxKeyFileBytes, or one that is not a regular file,
  // fails here before any parsing.
  std::optional<std::string> pem = ReadFileUpTo(privateKeyFile, kMaxKeyFileBytes);
  if (!pem) return nullptr;
  KeyPtr key;
  if (BioPtr bio(BIO_new_mem_buf(pem->data(), static_cast<int>(pem->size()))); bio) {
    key.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  }
  // Wiped whether or not parsing worked, so the key's text does not stay behind in the string's
  // freed memory.
  OPENSSL_cleanse(pem->data(), pem->size());
  // Only Ed25519 passes; an RSA or EC key that parses cleanly still counts as unusable.
  if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return nullptr;
  return key;
}

}  // namespace

SignResult SignFile(const std::filesystem::path& privateKeyFile, const std::filesystem::path& file) {
  const KeyPtr key = LoadPrivateKey(privateKeyFile);
  if (!key) return SignResult::kKeyUnusable;
  const std::optional<std::string> message = ReadFileUpTo(file, kMaxSignedFileBytes);
  if (!message) return SignResult::kFileUnreadable;

  // length starts at the buffer's size, as the signing call requires, and must come back as
  // exactly kSignatureBytes.
  unsigned char signature[kSignatureBytes];
  std::size_t length = sizeof signature;
  DigestContextPtr context(EVP_MD_CTX_new());
  // Ed25519 signs in one pass with no separate digest, hence the null digest type and a single
  // EVP_DigestSign over the whole message.
  if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(context.get(), signature, &length,
                     reinterpret_cast<const unsigned char*>(message->data()), message->size()) != 1 ||
      length != kSignatureBytes) {
    return SignResult::kKeyUnusable;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(signature), length);
  // Going through ReplaceFile means an older FILE.sig is swapped in one step, and a reader never
  // finds half a signature.
  return ReplaceFile(SignatureFileFor(file), bytes, kSignatureMode) ? SignResult::kSigned
                                                                     : SignResult::kWriteFailed;
}

}  // namespace yarro
