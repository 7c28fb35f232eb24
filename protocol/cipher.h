// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/random_source.h"
#include "protocol/tea.h"

namespace yarro {

// The packet cipher: TEA blocks chained with two feedbacks. Before chaining a
// message of n bytes is laid out as one byte (5 random bits, then the pad
// length in bits 2-0), `pad` random bytes, 2 random salt bytes, the message
// and 7 zero bytes; pad is chosen so that the total, n + 10 + pad, is a
// multiple of 8. The zero bytes are what a receiver checks to tell a good
// message from a wrong key or a damaged datagram.
//
// The same functions encipher the records of the message history file.

// n + 10 rounded up to a multiple of 8: 0 -> 16, 69 -> 80, 1000 -> 1016.
constexpr std::size_t CipherOutputLength(std::size_t length) { return (length + 10 + 7) / 8 * 8; }

// Enciphers `length` bytes into `out` and sets `outLength` to
// CipherOutputLength(length). `out` needs at least length + 17 bytes and must
// not overlap `message`. Never fails.
void CipherEncrypt(const std::uint8_t* message, std::size_t length, const std::uint8_t key[kTeaKeySize],
                   std::uint8_t* out, std::size_t& outLength, RandomSource& random = SystemRandom());

// On entry `outLength` is the room at `out`. On success `out` holds the
// message and `outLength` its length. False for a length that is not a
// multiple of 8 or is under 16, for a message that would not fit the room
// (or would be negative), and for a non-zero byte among the 7 trailing ones.
// After false, `out` and `outLength` may hold partial results: discard them.
// `out` must not overlap `ciphertext`.
bool CipherDecrypt(const std::uint8_t* ciphertext, std::size_t length, const std::uint8_t key[kTeaKeySize],
                   std::uint8_t* out, std::size_t& outLength);

}  // namespace yarro
