// SPDX-License-Identifier: MIT
// yarro-sign-update: signs update archives for updaters that hold
// update-key.pem in their client directory.
//
//   yarro-sign-update keygen DIR       DIR/update-key.pem (public, for the clients)
//                                      and DIR/update-key.private.pem (0600, for
//                                      the publisher only); refuses to overwrite
//   yarro-sign-update sign KEY FILE    writes FILE.sig: the raw 64-byte Ed25519
//                                      signature of FILE under private KEY
//   yarro-sign-update verify PUB FILE  checks FILE against FILE.sig under public PUB
//
// Exit status: 0 done (verify: the signature is good); 1 verify: the
// signature is missing, malformed or does not match; 2 usage error, or a key
// or file that cannot be read or written.
#include <cstdio>
#include <string_view>

#include <openssl/err.h>

#include "tools/sign-update/archive_signing.h"
#include "tools/sign-update/update_key_pair.h"
#include "updater/archive_signature.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitRefused = 1;
constexpr int kExitFailed = 2;

int Usage() {
  std::fprintf(stderr,
               "usage: yarro-sign-update keygen DIR\n"
               "       yarro-sign-update sign PRIVATE_KEY FILE\n"
               "       yarro-sign-update verify PUBLIC_KEY FILE\n");
  return kExitFailed;
}

int KeyGen(const char* directory) {
  switch (yarro::GenerateUpdateKeyPair(directory)) {
    case yarro::KeyGenResult::kWritten:
      std::printf("public key  %s/%s (install it in the client directory)\n"
                  "private key %s/%s (keep it off the update server)\n",
                  directory, yarro::kUpdateKeyFile, directory, yarro::kUpdatePrivateKeyFile);
      return kExitDone;
    case yarro::KeyGenResult::kExists:
      std::fprintf(stderr, "yarro-sign-update: %s already holds a key; nothing written\n", directory);
      return kExitFailed;
    case yarro::KeyGenResult::kFailed:
      break;
  }
  std::fprintf(stderr, "yarro-sign-update: cannot write a key pair into %s\n", directory);
  return kExitFailed;
}

int Sign(const char* key, const char* file) {
  switch (yarro::SignFile(key, file)) {
    case yarro::SignResult::kSigned:
      std::printf("%s\n", yarro::SignatureFileFor(file).c_str());
      return kExitDone;
    case yarro::SignResult::kKeyUnusable:
      std::fprintf(stderr, "yarro-sign-update: %s: not a readable Ed25519 private key\n", key);
      return kExitFailed;
    case yarro::SignResult::kFileUnreadable:
      std::fprintf(stderr, "yarro-sign-update: %s: missing, unreadable or too large\n", file);
      return kExitFailed;
    case yarro::SignResult::kWriteFailed:
      break;
  }
  std::fprintf(stderr, "yarro-sign-update: cannot write %s\n", yarro::SignatureFileFor(file).c_str());
  return kExitFailed;
}

int Verify(const char* key, const char* file) {
  const yarro::SignatureCheck check = yarro::CheckFileSignature(key, file);
  if (check == yarro::SignatureCheck::kValid) {
    std::printf("%s: %s\n", file, yarro::SignatureCheckText(check));
    return kExitDone;
  }
  std::fprintf(stderr, "yarro-sign-update: %s: %s\n",
               check == yarro::SignatureCheck::kKeyUnusable ? key : file, yarro::SignatureCheckText(check));
  return check == yarro::SignatureCheck::kKeyUnusable || check == yarro::SignatureCheck::kFileUnreadable
             ? kExitFailed
             : kExitRefused;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  int status = kExitFailed;
  if (command == "keygen" && argc == 3) status = KeyGen(argv[2]);
  else if (command == "sign" && argc == 4) status = Sign(argv[2], argv[3]);
  else if (command == "verify" && argc == 4) status = Verify(argv[2], argv[3]);
  else return Usage();
  ERR_clear_error();
  return status;
}
