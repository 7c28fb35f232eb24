// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

namespace yarro::probe {

// What the sign-in dialog tells the operator for a result code, in UTF-8;
// "ok" for the codes that sign in.
std::string SignInMessage(std::uint8_t result);

// The dialog's texts for the outcomes that carry no code.
inline constexpr const char* kUnknownErrorMessage = "发生一个未知错误，您没有登录成功";
inline constexpr const char* kPasswordChangedMessage = "修改密码成功,请牢记您的新密码";
inline constexpr const char* kPasswordRefusedMessage = "修改密码失败,请重试";

}  // namespace yarro::probe
