// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include <openssl/bio.h>
#include <openssl/evp.h>

namespace yarro {

// OpenSSL's objects owned like any other: freed with their own function when
// the owner goes, on every path out of the signing and checking code.
struct OpenSslKeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct OpenSslContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct OpenSslBioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};

using KeyPtr = std::unique_ptr<EVP_PKEY, OpenSslKeyFree>;
using DigestContextPtr = std::unique_ptr<EVP_MD_CTX, OpenSslContextFree>;
using BioPtr = std::unique_ptr<BIO, OpenSslBioFree>;

}  // namespace yarro
