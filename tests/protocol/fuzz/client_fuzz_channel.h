// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "protocol/commands.h"

namespace yarro::fuzz {

// What the client fuzz target's channel and its seed datagrams agree on:
// the channel key the bodies are enciphered under, and the sequence number
// of the one request the channel keeps a copy of (its random source repeats
// kSequenceByte, so the channel's first number is kSequenceByte twice), so
// that a seed reply is taken as the answer to it.
inline constexpr std::uint8_t kChannelKey[16] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                                                 0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F};
inline constexpr std::uint8_t kSequenceByte = 0x5A;
inline constexpr std::uint16_t kKeptSequence = kSequenceByte << 8 | kSequenceByte;
inline constexpr std::uint16_t kKeptCommand = CMD_KEEP_ALIVE;

}  // namespace yarro::fuzz
