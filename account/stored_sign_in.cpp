// SPDX-License-Identifier: MIT
#include "account/stored_sign_in.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "account/account_rules.h"
#include "platform/autostart_entry.h"
#include "platform/client_directory.h"
#include "platform/registry.h"

namespace yarro {
namespace {

constexpr const char* kCountValue = "count";
constexpr const char* kLastAccountValue = "LastAccout";
constexpr const char* kLastPasswordValue = "LastPasswd";
constexpr const char* kPasswordLengthValue = "LastPwdLength";
constexpr const char* kAutoLoginValue = "AutoLogin";

// A value's bytes as a read into a 200-byte room gives them, whatever its
// type; nullopt when it is missing or does not fit.
std::optional<std::string> ReadBytes(const RegistryKey& key, const std::string& name) {
  char room[kStoredValueRoom] = {};
  std::uint32_t size = kStoredValueRoom;
  RegistryType type{};
  if (!key.Query(name, &type, room, &size) || size > kStoredValueRoom) return std::nullopt;
  return std::string(room, size);
}

// A text value: its bytes up to the first zero (a REG_SZ read counts its
// terminating zero).
std::optional<std::string> ReadText(const RegistryKey& key, const std::string& name) {
  std::optional<std::string> bytes = ReadBytes(key, name);
  if (bytes) bytes->resize(std::strlen(bytes->c_str()));
  return bytes;
}

std::string ListValueName(std::uint32_t position) { return std::to_string(position); }

}  // namespace

std::uint32_t ReadSettingsNumber(const std::string& text) {
  constexpr std::uint32_t kLargest = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    const auto digit = static_cast<std::uint32_t>(c - '0');
    if (number > (kLargest - digit) / 10) return kLargest;
    number = number * 10 + digit;
  }
  return number;
}

StoredSignIn LoadStoredSignIn() {
  StoredSignIn loaded;
  const std::optional<RegistryKey> key = RegistryKey::Create(kHistoryKeyPath);
  if (!key) return loaded;
  loaded.keyOpened = true;

  const std::optional<std::string> count = ReadText(*key, kCountValue);
  if (!count) return loaded;

  if (const auto length = ReadText(*key, kPasswordLengthValue)) {
    const std::uint32_t bytes = ReadSettingsNumber(*length);
    if (bytes != 0 && bytes <= kMaxPasswordBytes) {
      loaded.passwordLength = bytes;
      loaded.rememberChecked = true;
      loaded.storedPasswordShown = true;
    }
  }
  loaded.lastAccount = ReadText(*key, kLastAccountValue);
  if (const auto hash = ReadBytes(*key, kLastPasswordValue)) {
    std::memcpy(loaded.hash, hash->data(), std::min(hash->size(), kStoredHashSize));
  }

  const std::uint32_t listed = std::min(ReadSettingsNumber(*count), kMaxListedAccounts);
  for (std::uint32_t position = 1; position <= listed; ++position) {
    if (auto account = ReadText(*key, ListValueName(position))) loaded.accounts.push_back(std::move(*account));
  }

  const std::optional<std::string> autoLogin = ReadText(*key, kAutoLoginValue);
  if (!autoLogin) {
    // Never chosen either way: the box starts checked, but nothing signs in
    // by itself this time.
    loaded.automaticChecked = true;
  } else if (*autoLogin == "1") {
    loaded.automaticChecked = true;
    loaded.automaticSignIn = true;
    loaded.rememberChecked = true;
    loaded.storedPasswordShown = true;
  }
  return loaded;
}

namespace {

bool WriteSignIn(RegistryKey* key, const SignInToSave& signIn) {
  const std::optional<std::string> count = ReadText(*key, kCountValue);
  if (!count && !key->SetString(kCountValue, "0")) return false;
  const std::uint32_t listed = count ? std::min(ReadSettingsNumber(*count), kMaxListedAccounts) : 0;

  key->SetString(kLastAccountValue, signIn.account);
  // Automatic sign-in signs in with the remembered password: without one it
  // could only fail at every start. (The automatic box can be checked alone
  // when "AutoLogin" was missing.)
  key->SetString(kAutoLoginValue, signIn.automaticSignIn && signIn.rememberPassword ? "1" : "0");
  if (signIn.rememberPassword) {
    key->SetBinary(kLastPasswordValue, signIn.passwordHash, kStoredHashSize);
    key->SetString(kPasswordLengthValue, std::to_string(signIn.passwordLength));
  } else {
    // Written empty, not deleted: a reader sees "nothing remembered".
    key->SetBinary(kLastPasswordValue, nullptr, 0);
    key->SetString(kPasswordLengthValue, "0");
  }
  // At every successful sign-in, whatever the options last chose.
  WriteAutostartEntry(OwnExecutablePath());

  for (std::uint32_t position = 1; position <= listed; ++position) {
    const std::optional<std::string> entry = ReadText(*key, ListValueName(position));
    if (!entry || *entry != signIn.account) continue;
    // Known: the entries before it move down by one and it becomes the first.
    for (std::uint32_t from = position - 1; from >= 1; --from) {
      if (const auto moved = ReadText(*key, ListValueName(from))) key->SetString(ListValueName(from + 1), *moved);
    }
    key->SetString(ListValueName(1), signIn.account);
    return true;
  }
  key->SetString(kCountValue, std::to_string(listed + 1));
  key->SetString(ListValueName(listed + 1), signIn.account);
  return true;
}

}  // namespace

bool SaveStoredSignIn(const SignInToSave& signIn) {
  std::optional<RegistryKey> key = RegistryKey::Create(kHistoryKeyPath);
  if (!key) return false;
  // The values go in one transaction: one sync of the store's file instead
  // of one per value, on the way from the sign-in to the signed-in window.
  // Should the batch not start (the store busy), each value goes on its own.
  const bool batched = key->BeginBatch();
  const bool written = WriteSignIn(&*key, signIn);
  return (!batched || key->CommitBatch()) && written;
}

}  // namespace yarro
