// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/random_source.h"
#include "protocol/byte_order.h"
#include "protocol/cipher.h"
#include "protocol/commands.h"
#include "protocol/md5.h"
#include "protocol/packet_channel.h"
#include "protocol/reply_readers.h"

namespace yarro::test {

// Writing the client's datagrams and reading the server's answers without a
// GatewaySession, for programs that play many clients at once (the load
// benchmark) or send the server anything (its fuzz target). The layouts are
// the client's own: protocol/packet_channel.h and protocol/sign_in.cpp.

using Bytes = std::vector<std::uint8_t>;

// PasswordHash2: MD5 of MD5 of the password's bytes.
inline Bytes PasswordHash2(const std::string& password) {
  std::uint8_t hash1[kMd5DigestSize], hash2[kMd5DigestSize];
  Md5(password.data(), password.size(), hash1);
  Md5(hash1, sizeof hash1, hash2);
  return Bytes(hash2, hash2 + sizeof hash2);
}

// A client datagram: the header with `account` (cut or zero-filled to 16
// bytes), `body` as it goes on the wire, the end marker.
inline Bytes ClientDatagram(std::uint16_t command, std::uint16_t sequence, const std::string& account,
                            const Bytes& wireBody) {
  Bytes out(datagram::kOverhead + wireBody.size(), 0);
  out[0] = datagram::kStartMarker;
  out[1] = kClientVersionMajor;
  out[2] = kClientVersionMinor;
  WriteBig16(command, out.data() + datagram::kCommandOffset);
  WriteBig16(sequence, out.data() + datagram::kSequenceOffset);
  std::memcpy(out.data() + datagram::kAccountOffset, account.data(),
              std::min(account.size(), datagram::kAccountSize));
  WriteBig16(static_cast<std::uint16_t>(out.size()), out.data() + datagram::kLengthOffset);
  std::copy(wireBody.begin(), wireBody.end(), out.begin() + datagram::kBodyOffset);
  out.back() = datagram::kEndMarker;
  return out;
}

inline Bytes Encipher(const Bytes& plain, const std::uint8_t* key, RandomSource& random = SystemRandom()) {
  Bytes out(CipherOutputLength(plain.size()));
  std::size_t length = 0;
  CipherEncrypt(plain.data(), plain.size(), key, out.data(), length, random);
  return out;
}

// A request of a signed-in client: `plain` enciphered under the session key.
inline Bytes SessionRequest(std::uint16_t command, std::uint16_t sequence, const std::string& account,
                            const Bytes& plain, const std::uint8_t* sessionKey,
                            RandomSource& random = SystemRandom()) {
  return ClientDatagram(command, sequence, account, Encipher(plain, sessionKey, random));
}

// The sign-in: a fresh 16-byte key in clear, then under it the block of
// PasswordHash2, 35 zero bytes, 0x01, a zero and the 16-byte machine id.
inline Bytes SignInRequest(std::uint16_t sequence, const std::string& account, const Bytes& passwordHash2,
                           const std::uint8_t machineId[16], RandomSource& random = SystemRandom()) {
  std::uint8_t block[69] = {};
  std::memcpy(block, passwordHash2.data(), 16);
  block[51] = 0x01;
  std::memcpy(block + 53, machineId, 16);
  Bytes body(16);
  random.Fill(body.data(), body.size());
  const Bytes sealed = Encipher(Bytes(block, block + sizeof block), body.data(), random);
  body.insert(body.end(), sealed.begin(), sealed.end());
  return ClientDatagram(CMD_SIGN_IN, sequence, account, body);
}

// The body of a server datagram (bytes 9 to the one before the last)
// deciphered under `key`; nullopt when it is too short or does not decipher.
inline std::optional<Bytes> ServerBody(const std::uint8_t* data, std::size_t length, const std::uint8_t* key) {
  if (length < datagram::kMinReceived) return std::nullopt;
  Bytes plain(length);
  std::size_t plainLength = plain.size();
  if (!CipherDecrypt(data + datagram::kReplyBodyOffset, length - datagram::kReplyOverhead, key, plain.data(),
                     plainLength)) {
    return std::nullopt;
  }
  plain.resize(plainLength);
  return plain;
}

// The acknowledgement of system message push `pushSequence`: its id and
// kind, four zero bytes, under the session key; the push's own number.
inline Bytes SystemMessageAck(std::uint16_t pushSequence, const std::string& account, std::uint32_t messageId,
                              std::uint16_t kind, const std::uint8_t* sessionKey,
                              RandomSource& random = SystemRandom()) {
  Bytes plain(10, 0);
  WriteBig32(messageId, plain.data());
  WriteBig16(kind, plain.data() + 4);
  return SessionRequest(CMD_SYSTEM_MESSAGE, pushSequence, account, plain, sessionKey, random);
}

}  // namespace yarro::test
