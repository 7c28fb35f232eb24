// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/body_layout.h"

namespace yarro {

// Readers of the deciphered bodies a window gets with NOTIFY_REPLY: pass
// the channel's PlainBody() and PlainLength() (null and 0 when the body did
// not decipher). Every reader checks each field against the body's length
// before it reads it. Texts are returned as they travel, in GBK.

// Sign-in reply: 16 bytes unread, the result code, the 16-byte session key.
struct SignInReply {
  enum class Outcome {
    kNotDeciphered,  // no message; the dialog closes without success
    kUnknownError,   // empty or shorter than 33 bytes: "unknown error" (string 126)
    kResult,         // `result` (and for 0 and 1 `sessionKey`) are read
  };
  Outcome outcome = Outcome::kNotDeciphered;
  std::uint8_t result = 0;
  std::uint8_t sessionKey[16] = {};

  bool SignedIn() const { return outcome == Outcome::kResult && (result == 0 || result == 1); }
};
inline constexpr std::size_t kSignInReplySize = body_layout::kSignInReplySize;
SignInReply ReadSignInReply(const std::uint8_t* body, std::size_t length);

// Version-check reply: 20 bytes unread, update available, n, the update
// argument (n bytes), mandatory.
struct VersionNotice {
  bool updateAvailable = false;
  std::string argument;
  bool mandatory = false;
};
// nullopt for no body, and for a body whose fields run past its end.
std::optional<VersionNotice> ReadVersionNotice(const std::uint8_t* body, std::size_t length);

// Keep-alive reply: decimal text, read as atol reads it (leading blanks,
// a sign, digits up to the first non-digit; no digits is 0). Returns the
// next period in seconds: `current` for no body and for 0; 21 for anything
// above 120 taken as unsigned 32 bits, negative numbers included.
inline constexpr std::uint32_t kFirstKeepAliveSeconds = 20;
std::uint32_t ReadKeepAlivePeriod(const std::uint8_t* body, std::size_t length, std::uint32_t current);

// Password-change reply: the result (0 = changed), n, the server's message.
struct PasswordChangeReply {
  std::uint8_t result = 0;
  std::string message;  // refusals only; may be empty
  bool Changed() const { return result == 0; }
};
// nullopt for no body, and for a refusal whose message runs past the body.
std::optional<PasswordChangeReply> ReadPasswordChangeReply(const std::uint8_t* body, std::size_t length);

// System-message push: 16 bytes unread, id (32 bits), 6 unread, kind (16
// bits), 6 unread, then title, content and link, each after its length byte.
struct SystemMessage {
  std::uint32_t id = 0;
  std::uint16_t kind = 0;
  std::string title, content, link;
};
inline constexpr std::uint16_t kHandledMessageKind = 1;
// nullopt for no body, one too short for its id and kind, and, for kind 1,
// texts that run past the body. Texts of other kinds are not read.
std::optional<SystemMessage> ReadSystemMessage(const std::uint8_t* body, std::size_t length);

// Forced sign-out push: any body of at least one byte.
bool IsForcedSignOut(const std::uint8_t* body, std::size_t length);

}  // namespace yarro
