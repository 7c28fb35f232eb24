// SPDX-License-Identifier: MIT
#include "tools/sign-update/update_key_pair.h"

#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "tools/sign-update/new_file.h"
#include "updater/archive_signature.h"
#include "updater/openssl_handles.h"

namespace yarro {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kPrivateKeyMode = 0600;
constexpr mode_t kPublicKeyMode = 0644;

// A view into the BIO's own buffer, valid only while the BIO lives and is not written to; empty
// when the BIO holds nothing.
std::string_view BioBytes(BIO* bio) {
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  return length > 0 ? std::string_view(data, static_cast<std::size_t>(length)) : std::string_view();
}

// symlink_status does not follow links, so a dangling link counts as present; any error other than
// absence counts as present too.
bool Occupied(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

}  // namespace

KeyGenResult GenerateUpdateKeyPair(const fs::path& directory) {
  const fs::path publicFile = directory / kUpdateKeyFile;
  const fs::path privateFile = directory / kUpdatePrivateKeyFile;
  std::error_code ec;
  fs::create_directories(directory, ec);
  if (ec) return KeyGenResult::kFailed;
  // Checked before a key is generated, so an existing pair leaves both files and the directory's
  // contents untouched.
  if (Occupied(publicFile) || Occupied(privateFile)) return KeyGenResult::kExists;

  KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  // The private key's PEM text stays in secure memory, wiped when freed.
  BioPtr privatePem(BIO_new(BIO_s_secmem()));
  BioPtr publicPem(BIO_new(BIO_s_mem()));
  // Any failed allocation or PEM encoding ends here, before a file is created.
  if (!key || !privatePem || !publicPem ||
      PEM_write_bio_PrivateKey(privatePem.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
      PEM_write_bio_PUBKEY(publicPem.get(), key.get()) != 1) {
    return KeyGenResult::kFailed;
  }
  // On failure WriteNewFile has removed any file it created, so a name still occupied means
  // another file took it meanwhile, reported as kExists.
  if (!WriteNewFile(privateFile, BioBytes(privatePem.get()), kPrivateKeyMode)) {
    return Occupied(privateFile) ? KeyGenResult::kExists : KeyGenResult::kFailed;
  }
  // The public half comes second; its failure leaves neither file behind.
  if (!WriteNewFile(publicFile, BioBytes(publicPem.get()), kPublicKeyMode)) {
    ::unlink(privateFile.c_str());  // a private key without its public half is of no use
    return KeyGenResult::kFailed;
  }
  return KeyGenResult::kWritten;
}

}  // namespace yarro
