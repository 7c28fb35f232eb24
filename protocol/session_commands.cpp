// SPDX-License-Identifier: MIT
#include <cstring>

#include "protocol/commands.h"
#include "protocol/gateway_session.h"

namespace yarro {

std::uint32_t GatewaySession::ChangePassword(WindowHandle owner, std::string_view newPassword) {
  // The current PasswordHash, then the MD5 of the new password's bytes.
  std::uint8_t body[2 * kMd5DigestSize];
  std::memcpy(body, passwordHash_, kMd5DigestSize);
  Md5(newPassword.data(), newPassword.size(), body + kMd5DigestSize);

  ChannelLock hold(channel_);
  if (SendEnciphered(CMD_CHANGE_PASSWORD, body, sizeof body) <= 0) return 0;
  return StartRequest(owner, CMD_CHANGE_PASSWORD);
}

void GatewaySession::AcceptNewPassword(std::string_view newPassword) {
  // The session key, the stored password field and the password length
  // stay as they are.
  Md5(newPassword.data(), newPassword.size(), passwordHash_);
  Md5(passwordHash_, kMd5DigestSize, passwordHash2_);
}

}  // namespace yarro
