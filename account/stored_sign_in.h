// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace yarro {

// The sign-in settings live in the settings store under this key, opened
// (and created when missing) for reading and writing alike:
//   "count"          REG_SZ   entries of the account list, decimal
//   "1" ... "count"  REG_SZ   the account list: an account signed in again
//                             moves to "1", a new one is added at the end
//   "LastAccout"     REG_SZ   the account of the last successful sign-in
//   "LastPasswd"     REG_BINARY  its PasswordHash (16 bytes) when remembered,
//                             0 bytes otherwise
//   "LastPwdLength"  REG_SZ   the password's length in bytes, "0" when not remembered
//   "AutoLogin"      REG_SZ   "1" for automatic sign-in, "0" otherwise
// Texts are GBK and are written without a terminating zero.
inline constexpr const char* kHistoryKeyPath = "SOFTWARE\\Calvex\\YarroNetbar\\History";

// Every read takes at most 200 bytes (a REG_SZ counts its terminating zero);
// a longer value reads as missing.
inline constexpr std::uint32_t kStoredValueRoom = 200;
// The account list is walked up to this many entries at most: the list
// grows by one per new account of the cafe, so a larger "count" is damage,
// and walking it would hold the window thread for one store read per step.
inline constexpr std::uint32_t kMaxListedAccounts = 1000;
inline constexpr std::size_t kStoredHashSize = 16;

// A settings number: its leading decimal digits (0 when there are none),
// saturating at the largest 32-bit value.
std::uint32_t ReadSettingsNumber(const std::string& text);

// What the sign-in dialog shows after reading the key.
struct StoredSignIn {
  // False when the key could neither be opened nor created: nothing was
  // loaded, and neither a relogin nor an automatic sign-in may follow.
  bool keyOpened = false;
  // The stored password's length in bytes ("LastPwdLength"); non-zero means
  // the password box shows that many "*" and the stored hash is used. A
  // length above the 16 bytes a password may have can only be damage and
  // reads as no stored password.
  std::uint32_t passwordLength = 0;
  std::optional<std::string> lastAccount;  // GBK
  // The first 16 bytes of "LastPasswd", zero-filled when it is shorter.
  std::uint8_t hash[kStoredHashSize] = {};
  std::vector<std::string> accounts;  // GBK, in stored order
  bool rememberChecked = false;
  bool automaticChecked = false;
  bool automaticSignIn = false;       // "AutoLogin" was "1"
  bool storedPasswordShown = false;
};

// Reads the key. A missing "count" leaves everything but keyOpened as it
// is; so does a key that cannot be opened, with keyOpened false.
StoredSignIn LoadStoredSignIn();

// What a successful sign-in leaves in the key.
struct SignInToSave {
  std::string account;  // GBK, as the session sent it
  bool rememberPassword = false;
  bool automaticSignIn = false;
  std::uint8_t passwordHash[kStoredHashSize] = {};
  std::uint32_t passwordLength = 0;
};

// Writes the last account, the automatic choice ("1" only together with a
// remembered password), the remembered password (or its absence), the autostart entry of this executable, and moves the
// account to the front of the account list (a new account goes to its end).
// False when the key could not be opened or "count" could not be written
// (nothing further is saved then); the other writes fail silently.
bool SaveStoredSignIn(const SignInToSave& signIn);

}  // namespace yarro
