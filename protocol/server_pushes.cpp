// SPDX-License-Identifier: MIT
#include <cstring>

#include "protocol/body_layout.h"
#include "protocol/byte_order.h"
#include "protocol/commands.h"
#include "protocol/gateway_session.h"

namespace yarro {

// The lock is held from BuildHeader to Send. The result is true only when Send reports bytes sent,
// and false for an empty send, no socket, or a refused header.
bool GatewaySession::AckSystemMessage(std::uint16_t pushSequence, std::uint32_t messageId,
                                      std::uint16_t messageKind) {
  using namespace body_layout;
  ChannelLock hold(channel_);
  if (!channel_.BuildHeader(kAckSize, CMD_SYSTEM_MESSAGE)) return false;
  std::uint8_t* body = channel_.Body();
  std::memset(body, 0, kAckSize);
  WriteBig32(messageId, body + kAckMessageId);
  WriteBig16(messageKind, body + kAckMessageKind);
  // The push's own number; the channel's counter does not move.
  WriteBig16(pushSequence, body - datagram::kBodyOffset + datagram::kSequenceOffset);
  channel_.EncryptBody();
  return channel_.Send() > 0;
}

}  // namespace yarro
