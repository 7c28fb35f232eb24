// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include "platform/random_source.h"
#include "protocol/byte_order.h"
#include "protocol/cipher.h"
#include "protocol/packet_channel.h"

namespace yarro::test {

// Reading the client's datagrams and writing the server's, as a gateway
// server would.

inline std::uint16_t CommandOf(const std::vector<std::uint8_t>& datagram) {
  return ReadBig16(datagram.data() + datagram::kCommandOffset);
}

inline std::uint16_t SequenceOf(const std::vector<std::uint8_t>& datagram) {
  return ReadBig16(datagram.data() + datagram::kSequenceOffset);
}

// The client's body deciphered under `key`; empty when it does not decipher.
inline std::vector<std::uint8_t> ClientBody(const std::vector<std::uint8_t>& datagram, const std::uint8_t* key) {
  if (datagram.size() < datagram::kOverhead) return {};
  std::vector<std::uint8_t> plain(datagram.size());
  std::size_t length = plain.size();
  if (!CipherDecrypt(datagram.data() + datagram::kBodyOffset, datagram.size() - datagram::kOverhead, key,
                     plain.data(), length)) {
    return {};
  }
  plain.resize(length);
  return plain;
}

// A server datagram: 02 01 04, command, sequence, total length, the body
// enciphered under `key`, 03.
inline std::vector<std::uint8_t> ServerDatagram(std::uint16_t command, std::uint16_t sequence,
                                                const std::uint8_t* key, const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> out(datagram::kReplyBodyOffset + body.size() + 17 + 1);
  out[0] = 0x02;
  out[1] = 1;
  out[2] = 4;
  WriteBig16(command, out.data() + datagram::kCommandOffset);
  WriteBig16(sequence, out.data() + datagram::kSequenceOffset);
  std::size_t cipherLength = 0;
  CipherEncrypt(body.data(), body.size(), key, out.data() + datagram::kReplyBodyOffset, cipherLength);
  out.resize(datagram::kReplyBodyOffset + cipherLength + 1);
  WriteBig16(static_cast<std::uint16_t>(out.size()), out.data() + 7);
  out.back() = 0x03;
  return out;
}

// A server datagram of exactly `size` bytes (at least 7) with the given
// command and sequence and filler elsewhere.
inline std::vector<std::uint8_t> RawServerDatagram(std::uint16_t command, std::uint16_t sequence, std::size_t size) {
  std::vector<std::uint8_t> out(size, 0x5A);
  WriteBig16(command, out.data() + datagram::kCommandOffset);
  WriteBig16(sequence, out.data() + datagram::kSequenceOffset);
  return out;
}

}  // namespace yarro::test
