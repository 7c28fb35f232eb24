// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

namespace yarro {

// An account name is 6 to 16 characters, each a letter A-Z or a-z, a digit
// or '_'. `account` is the name as the session sends it (GBK bytes); any
// byte outside those characters, a GBK lead byte included, fails it.
inline constexpr std::size_t kMinAccountLength = 6;
inline constexpr std::size_t kMaxAccountLength = 16;
bool IsValidAccount(std::string_view account);

// A password is 6 to 16 bytes in the system's code page (GBK), any
// characters: 8 Chinese characters are 16 bytes and pass, 9 do not.
inline constexpr std::size_t kMinPasswordBytes = 6;
inline constexpr std::size_t kMaxPasswordBytes = 16;
bool IsValidPasswordLength(std::string_view gbkPassword);

}  // namespace yarro
