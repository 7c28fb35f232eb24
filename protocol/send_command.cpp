// SPDX-License-Identifier: MIT
#include <cstring>

#include "protocol/byte_order.h"
#include "protocol/commands.h"
#include "protocol/gateway_session.h"

namespace yarro {

std::uint32_t GatewaySession::SendCommand(WindowHandle owner, std::uint32_t type) {
  // An acknowledgement of a system message must carry the push's number,
  // which only AckSystemMessage knows.
  if (type > 0xFFFF || type == CMD_SYSTEM_MESSAGE) return 0;

  std::uint8_t body[kMd5DigestSize] = {};
  std::uint32_t length = 1;  // any other command: one zero byte
  switch (type) {
    case CMD_SIGN_OUT:
      std::memcpy(body, passwordHash2_, sizeof passwordHash2_);
      length = sizeof passwordHash2_;
      break;
    case CMD_KEEP_ALIVE:
      std::memcpy(body, account_, ::strnlen(account_, datagram::kAccountSize));  // zero-filled
      length = datagram::kAccountSize;
      break;
    case CMD_VERSION_CHECK:
      WriteBig16(kClientVersionMajor, body);
      WriteBig16(kClientVersionMinor, body + 2);
      length = 4;
      break;
    default:
      break;
  }

  ChannelLock hold(channel_);
  if (SendEnciphered(static_cast<std::uint16_t>(type), body, length) <= 0) return 0;
  if (type == CMD_FORCED_SIGN_OUT) return channel_.LastSequence();
  return StartRequest(owner, type);
}

}  // namespace yarro
