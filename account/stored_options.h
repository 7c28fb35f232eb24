// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "account/stored_sign_in.h"

namespace yarro {

// The two sign-in choices the options dialog shows, as the History key
// (account/stored_sign_in.h) holds them.
struct StoredOptions {
  // False when the key could neither be opened nor created: both stay off.
  bool keyOpened = false;
  bool rememberPassword = false;  // "LastPwdLength" is present and at least 1
  bool automaticSignIn = false;   // "AutoLogin" is "1"
};

StoredOptions LoadStoredOptions();

// What the options dialog writes; the last account and the account list
// are left as they are.
struct OptionsToStore {
  bool rememberPassword = false;
  bool automaticSignIn = false;
  // The signed-in account's PasswordHash and password length in bytes.
  std::uint8_t passwordHash[kStoredHashSize] = {};
  std::uint32_t passwordLength = 0;
};

// Writes "AutoLogin", and "LastPasswd" with "LastPwdLength" (the hash and
// length when remembered, 0 bytes and "0" otherwise). False when the key
// could not be opened; nothing is written then.
bool StoreOptions(const OptionsToStore& options);

}  // namespace yarro
