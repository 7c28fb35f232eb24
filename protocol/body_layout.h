// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

// Where the fields of the server's deciphered reply and push bodies lie, in
// bytes from the start of the body. The client's readers and the reference
// server both use these names, so the two cannot drift apart.
namespace yarro::body_layout {

// Sign-in reply: 16 bytes the client does not read, the result code, the
// 16-byte session key.
inline constexpr std::size_t kSignInResult = 16;
inline constexpr std::size_t kSignInSessionKey = 17;
inline constexpr std::size_t kSignInReplySize = 33;

// Version-check reply: 16 unread bytes, two 16-bit numbers the client does
// not use, update available, the argument's length byte, the argument, then
// the mandatory flag.
inline constexpr std::size_t kVersionNumbers = 16;
inline constexpr std::size_t kVersionUpdateAvailable = 20;
inline constexpr std::size_t kVersionArgumentLength = 21;

// Password-change reply: the result, then (refusals only) the message's
// length byte and text.
inline constexpr std::size_t kPasswordResult = 0;
inline constexpr std::size_t kPasswordMessageLength = 1;

// System-message push: 16 unread bytes, the id (32 bits), 6 unread, the
// kind (16 bits), 6 unread, then title, content and link after their
// length bytes.
inline constexpr std::size_t kMessageId = 16;
inline constexpr std::size_t kMessageKind = 26;
inline constexpr std::size_t kMessageTitleLength = 34;

// System-message acknowledgement (client to server): the id and the kind
// as received, then 4 zero bytes.
inline constexpr std::size_t kAckMessageId = 0;
inline constexpr std::size_t kAckMessageKind = 4;
inline constexpr std::size_t kAckSize = 10;

}  // namespace yarro::body_layout
