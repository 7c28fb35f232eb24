// SPDX-License-Identifier: MIT
#include "tools/gatewayd/server_datagram.h"

#include <algorithm>

#include "protocol/cipher.h"

namespace yarro::gatewayd {
namespace {

constexpr std::uint8_t kStart = 0x02;
constexpr std::uint8_t kEnd = 0x03;
// Start marker, two version bytes, command, sequence and length make 9 bytes.
constexpr std::size_t kServerHeaderSize = 9;

std::uint16_t Read16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

void Write16(std::uint16_t value, std::uint8_t* p) {
  p[0] = static_cast<std::uint8_t>(value >> 8);
  p[1] = static_cast<std::uint8_t>(value);
}

}  // namespace

std::optional<ClientDatagram> ParseClientDatagram(const std::uint8_t* data, std::size_t length) {
  // The null check comes first, so no byte is read through a null pointer. Accepted lengths run
  // from 26 to 1026 bytes.
  if (data == nullptr || length < kClientOverhead || length > kClientOverhead + kMaxClientBody) return std::nullopt;
  if (data[0] != kStart || data[length - 1] != kEnd) return std::nullopt;
  // The length field must equal the real size, so a truncated or padded datagram is refused.
  if (Read16(data + 23) != length) return std::nullopt;

  ClientDatagram datagram;
  datagram.versionMajor = data[1];
  datagram.versionMinor = data[2];
  datagram.command = Read16(data + 3);
  datagram.sequence = Read16(data + 5);
  const auto* account = data + 7;
  // The account ends at the first zero byte. Sixteen nonzero bytes give a 16-character account.
  const auto* accountEnd = std::find(account, account + 16, std::uint8_t{0});
  datagram.account.assign(account, accountEnd);
  // The body is everything between the 25-byte header and the end marker, and is empty for a
  // 26-byte datagram.
  datagram.body.assign(data + kClientHeaderSize, data + length - 1);
  return datagram;
}

std::vector<std::uint8_t> BuildServerDatagram(std::uint16_t command, std::uint16_t sequence,
                                              const std::vector<std::uint8_t>& cipherBody) {
  std::vector<std::uint8_t> datagram(kServerHeaderSize + cipherBody.size() + 1);
  datagram[0] = kStart;
  datagram[1] = 1;
  datagram[2] = 4;
  Write16(command, &datagram[3]);
  Write16(sequence, &datagram[5]);
  // The length counts the whole datagram, markers included, and is cast to 16 bits.
  Write16(static_cast<std::uint16_t>(datagram.size()), &datagram[7]);
  std::copy(cipherBody.begin(), cipherBody.end(), datagram.begin() + kServerHeaderSize);
  datagram.back() = kEnd;
  return datagram;
}

std::vector<std::uint8_t> Encipher(const std::vector<std::uint8_t>& plain, const std::uint8_t key[16]) {
  // There is room for up to 17 bytes beyond the plaintext. The vector is shrunk to the length
  // CipherEncrypt reports through outLength.
  std::vector<std::uint8_t> out(plain.size() + 17);
  std::size_t outLength = 0;
  CipherEncrypt(plain.data(), plain.size(), key, out.data(), outLength);
  out.resize(outLength);
  return out;
}

std::optional<std::vector<std::uint8_t>> Decipher(const std::vector<std::uint8_t>& cipher,
                                                  const std::uint8_t key[16]) {
  std::vector<std::uint8_t> out(cipher.size());
  // outLength starts at the capacity, which is the ciphertext's size, and comes back as the
  // deciphered length the vector is cut to.
  std::size_t outLength = out.size();
  if (!CipherDecrypt(cipher.data(), cipher.size(), key, out.data(), outLength)) return std::nullopt;
  out.resize(outLength);
  return out;
}

}  // namespace yarro::gatewayd
