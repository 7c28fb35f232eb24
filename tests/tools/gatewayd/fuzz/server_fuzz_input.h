// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace yarro::fuzz {

// How the server fuzz target reads an input, and what its seeds rely on.
// The first byte chooses:
//   even: the rest is a datagram, sent as it is from a client socket that
//         has no session;
//   odd:  the rest is a command (2 bytes) and a plain body, which the target
//         enciphers under the session key of its own signed-in client and
//         sends as that client's next request, so that mutations reach what
//         the server does with a deciphered body.
inline constexpr std::uint8_t kRawDatagram = 0;
inline constexpr std::uint8_t kSessionRequest = 1;
inline constexpr std::size_t kSessionCommandSize = 2;

// The accounts in the target's database: the target's own client signs in
// as kOwnAccount; seeds sign in as kSeedAccount. Both have kPassword.
inline constexpr const char* kOwnAccount = "fuzz-own";
inline constexpr const char* kSeedAccount = "fuzz-seed";
inline constexpr const char* kPassword = "fuzz-password";

}  // namespace yarro::fuzz
