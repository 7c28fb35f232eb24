// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace yarro::gatewayd {

// A client datagram as the server reads it: 02, version major, version minor,
// command (2), sequence (2), account (16, zero-filled), total length (2),
// body, 03. Integers are big-endian.
struct ClientDatagram {
  std::uint8_t versionMajor = 0;
  std::uint8_t versionMinor = 0;
  std::uint16_t command = 0;
  std::uint16_t sequence = 0;
  std::string account;  // up to the first zero byte of the 16-byte field
  std::vector<std::uint8_t> body;
};

inline constexpr std::size_t kClientHeaderSize = 25;
inline constexpr std::size_t kClientOverhead = 26;
// The client never builds a body over 1000 bytes; anything longer is not ours.
inline constexpr std::size_t kMaxClientBody = 1000;

// nullopt for anything that is not a well-formed client datagram: wrong
// markers, a length field that disagrees with the datagram, a body over
// kMaxClientBody.
std::optional<ClientDatagram> ParseClientDatagram(const std::uint8_t* data, std::size_t length);

// A server datagram: 02, 1, 4, command (2), sequence (2), total length (2),
// the enciphered body, 03. The client reads the body from byte 9 to the byte
// before the last.
std::vector<std::uint8_t> BuildServerDatagram(std::uint16_t command, std::uint16_t sequence,
                                              const std::vector<std::uint8_t>& cipherBody);

// Enciphers `plain` under `key` with the packet cipher.
std::vector<std::uint8_t> Encipher(const std::vector<std::uint8_t>& plain, const std::uint8_t key[16]);
// nullopt when the body does not decipher under `key`.
std::optional<std::vector<std::uint8_t>> Decipher(const std::vector<std::uint8_t>& cipher,
                                                  const std::uint8_t key[16]);

}  // namespace yarro::gatewayd
