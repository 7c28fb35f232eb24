// SPDX-License-Identifier: MIT
#include <cstring>

#include "protocol/byte_order.h"
#include "protocol/commands.h"
#include "protocol/gateway_session.h"

namespace yarro {

bool GatewaySession::AckSystemMessage(std::uint16_t pushSequence, std::uint32_t messageId,
                                      std::uint16_t messageKind) {
  // Message id and kind as received, then four zero bytes.
  constexpr std::uint32_t kAckBodySize = 10;
  ChannelLock hold(channel_);
  if (!channel_.BuildHeader(kAckBodySize, CMD_SYSTEM_MESSAGE)) return false;
  std::uint8_t* body = channel_.Body();
  WriteBig32(messageId, body);
  WriteBig16(messageKind, body + 4);
  std::memset(body + 6, 0, 4);
  // The push's own number; the channel's counter does not move.
  WriteBig16(pushSequence, body - datagram::kBodyOffset + datagram::kSequenceOffset);
  channel_.EncryptBody();
  return channel_.Send() > 0;
}

}  // namespace yarro
