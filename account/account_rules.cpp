// SPDX-License-Identifier: MIT
#include "account/account_rules.h"

namespace yarro {
namespace {

bool IsAccountCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

bool IsValidAccount(std::string_view account) {
  // The length is counted in bytes, so a name of 5 or 17 bytes fails before any character is
  // looked at.
  if (account.size() < kMinAccountLength || account.size() > kMaxAccountLength) return false;
  for (const char c : account) {
    // One byte outside the set fails the whole name.
    if (!IsAccountCharacter(c)) return false;
  }
  return true;
}

bool IsValidPasswordLength(std::string_view gbkPassword) {
  return gbkPassword.size() >= kMinPasswordBytes && gbkPassword.size() <= kMaxPasswordBytes;
}

}  // namespace yarro
