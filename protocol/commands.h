// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace yarro {

// Command codes, bytes 3-4 of every datagram.
enum Command : std::uint16_t {
  CMD_SIGN_IN = 1,
  CMD_SIGN_OUT = 2,
  CMD_KEEP_ALIVE = 3,
  CMD_CHANGE_PASSWORD = 4,
  CMD_SYSTEM_MESSAGE = 5,   // server push; the client acknowledges it
  CMD_VERSION_CHECK = 6,
  CMD_FORCED_SIGN_OUT = 7,  // server push; the client acknowledges it
};

// Requests are stored for retransmission and expect a reply with their
// sequence number; the acknowledgements of pushes (5, 7) are sent once.
constexpr bool IsRequestCommand(std::uint32_t command) {
  return command == CMD_SIGN_IN || command == CMD_SIGN_OUT || command == CMD_KEEP_ALIVE ||
         command == CMD_CHANGE_PASSWORD || command == CMD_VERSION_CHECK;
}

constexpr bool IsPushCommand(std::uint32_t command) {
  return command == CMD_SYSTEM_MESSAGE || command == CMD_FORCED_SIGN_OUT;
}

// The client's version, in every header (bytes 1-2) and in the version check.
inline constexpr std::uint8_t kClientVersionMajor = 1;
inline constexpr std::uint8_t kClientVersionMinor = 4;

inline constexpr std::uint16_t kGatewayPort = 10000;

}  // namespace yarro
