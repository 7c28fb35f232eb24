// SPDX-License-Identifier: MIT
#include "tools/probe/sign_in_messages.h"

namespace yarro::probe {
namespace {

constexpr const char* kSupportAddress = "support@yarro-netbar.example";

}  // namespace

// Codes 0 and 1 both sign in; any code not listed, 4 included, gets the generic refusal text.
std::string SignInMessage(std::uint8_t result) {
  switch (result) {
    case 0:
    case 1:
      return "ok";
    case 2:
      return "服务器正在维护,暂不可用";
    case 3:
      return "客户端版本太低,服务器拒绝登录";
    case 5:
      // The frozen-account text is the only one built at run time, with the support contact placed
      // between its two fixed parts.
      return std::string("登录失败,您的帐号目前被冻结,如有疑问请发邮件到") + kSupportAddress + "反馈!";
    case 0xF1:
      return "用户名不存在，请重新输入！";
    case 0xF2:
      return "登录IP与注册IP不同，请使用注册IP登录";
    case 0xF3:
      return "您已经登录，请勿重复登录！";
    case 0xF4:
      return "密码不正确，请重新输入！";
    default:  // 4 and any code the client does not know
      return "发生了一个错误,服务器拒绝登录";
  }
}

}  // namespace yarro::probe
