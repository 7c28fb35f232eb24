// SPDX-License-Identifier: MIT
#include "account/stored_options.h"

#include <cstring>
#include <optional>
#include <string>

#include "platform/registry.h"

namespace yarro {
namespace {

// The History key's value names, as the sign-in dialog reads them.
constexpr const char* kLastPasswordValue = "LastPasswd";
constexpr const char* kPasswordLengthValue = "LastPwdLength";
constexpr const char* kAutoLoginValue = "AutoLogin";

// A text value read into a 200-byte room, up to its first zero byte;
// nullopt when it is missing or longer than the room.
std::optional<std::string> ReadText(const RegistryKey& key, const char* name) {
  char room[kStoredValueRoom] = {};
  std::uint32_t size = kStoredValueRoom;
  RegistryType type{};
  if (!key.Query(name, &type, room, &size) || size > kStoredValueRoom) return std::nullopt;
  return std::string(room, strnlen(room, size));
}

}  // namespace

StoredOptions LoadStoredOptions() {
  StoredOptions loaded;
  const std::optional<RegistryKey> key = RegistryKey::Create(kHistoryKeyPath);
  if (!key) return loaded;
  loaded.keyOpened = true;
  loaded.automaticSignIn = ReadText(*key, kAutoLoginValue) == "1";
  const std::optional<std::string> length = ReadText(*key, kPasswordLengthValue);
  loaded.rememberPassword = length && ReadSettingsNumber(*length) >= 1;
  return loaded;
}

bool StoreOptions(const OptionsToStore& options) {
  std::optional<RegistryKey> key = RegistryKey::Create(kHistoryKeyPath);
  if (!key) return false;
  // The three values land together, with one sync of the store's file.
  // Should the batch not start (the store busy), each goes on its own.
  const bool batched = key->BeginBatch();
  key->SetString(kAutoLoginValue, options.automaticSignIn ? "1" : "0");
  if (options.rememberPassword) {
    key->SetBinary(kLastPasswordValue, options.passwordHash, kStoredHashSize);
    key->SetString(kPasswordLengthValue, std::to_string(options.passwordLength));
  } else {
    // Written empty, not deleted: a reader sees "nothing remembered".
    key->SetBinary(kLastPasswordValue, nullptr, 0);
    key->SetString(kPasswordLengthValue, "0");
  }
  if (batched) key->CommitBatch();
  return true;
}

}  // namespace yarro
