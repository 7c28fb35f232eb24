// SPDX-License-Identifier: MIT
#include "protocol/reply_readers.h"

#include <cstring>
#include <limits>

#include "protocol/byte_order.h"

namespace yarro {
namespace {

using body_layout::kMessageId;
using body_layout::kMessageKind;
using body_layout::kMessageTitleLength;
using body_layout::kPasswordMessageLength;
using body_layout::kPasswordResult;
using body_layout::kSignInResult;
using body_layout::kSignInSessionKey;
using body_layout::kVersionArgumentLength;
using body_layout::kVersionUpdateAvailable;
// Periods above this many seconds are taken for a damaged reply...
constexpr std::uint32_t kMaxKeepAliveSeconds = 120;
// ...and replaced by this one.
constexpr std::uint32_t kFallbackKeepAliveSeconds = 21;

// A field of one length byte and that many bytes, at `offset`; false when
// either runs past the body.
bool ReadText(const std::uint8_t* body, std::size_t length, std::size_t& offset, std::string& text) {
  // Since offset < length here, length - offset - 1 cannot wrap. Example: length 10 and offset 8
  // accept n = 1, which reads byte 9 and leaves offset at 10; n = 2 is refused.
  if (offset >= length) return false;
  const std::size_t n = body[offset];
  if (n > length - offset - 1) return false;
  text.assign(reinterpret_cast<const char*>(body + offset + 1), n);
  offset += 1 + n;
  return true;
}

// Treats space, tab, newline, vertical tab, form feed and carriage return as blanks, the same set
// isspace uses in the C locale.
bool IsBlank(std::uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// atol over `length` bytes, as on the 32-bit platform the number was made
// for: out-of-range values saturate at the limits of a 32-bit long.
std::int64_t Atol32(const std::uint8_t* text, std::size_t length) {
  std::size_t i = 0;
  while (i < length && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  // Clamping each step at 2^31 keeps the 64-bit sum from overflowing however many digits follow.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > kLimit) value = kLimit;
  }
  // Example: "-99999999999" returns -2147483648, and "3000000000" returns 2147483647.
  if (negative) return -value;
  return value > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max() : value;
}

}  // namespace

// A null body leaves the outcome at kNotDeciphered. The session key is copied whatever the result
// code is; SignedIn decides whether it counts.
SignInReply ReadSignInReply(const std::uint8_t* body, std::size_t length) {
  SignInReply reply;
  if (body == nullptr) return reply;
  if (length < kSignInReplySize) {
    reply.outcome = SignInReply::Outcome::kUnknownError;
    return reply;
  }
  reply.outcome = SignInReply::Outcome::kResult;
  reply.result = body[kSignInResult];
  std::memcpy(reply.sessionKey, body + kSignInSessionKey, sizeof reply.sessionKey);
  return reply;
}

std::optional<VersionNotice> ReadVersionNotice(const std::uint8_t* body, std::size_t length) {
  // A length of at most the flag's offset means the update flag itself is missing.
  if (body == nullptr || length <= kVersionUpdateAvailable) return std::nullopt;
  VersionNotice notice;
  notice.updateAvailable = body[kVersionUpdateAvailable] != 0;
  if (!notice.updateAvailable) return notice;  // nothing after offset 20 is read
  std::size_t offset = kVersionArgumentLength;
  // After the argument, one more byte must remain for the mandatory flag.
  if (!ReadText(body, length, offset, notice.argument) || offset >= length) return std::nullopt;
  notice.mandatory = body[offset] != 0;
  return notice;
}

// Examples: "60" gives 60; "abc" parses to 0 and keeps `current`; "-5" becomes 4294967291 as
// unsigned, which is above 120 and gives 21.
std::uint32_t ReadKeepAlivePeriod(const std::uint8_t* body, std::size_t length, std::uint32_t current) {
  if (body == nullptr || length == 0) return current;
  const std::int64_t seconds = Atol32(body, length);
  if (seconds == 0) return current;
  const auto asUnsigned = static_cast<std::uint32_t>(seconds);
  return asUnsigned > kMaxKeepAliveSeconds ? kFallbackKeepAliveSeconds : asUnsigned;
}

std::optional<PasswordChangeReply> ReadPasswordChangeReply(const std::uint8_t* body, std::size_t length) {
  if (body == nullptr || length == 0) return std::nullopt;
  PasswordChangeReply reply;
  reply.result = body[kPasswordResult];
  // An accepted change returns without reading a message, so the message stays empty.
  if (reply.Changed()) return reply;
  std::size_t offset = kPasswordMessageLength;
  if (!ReadText(body, length, offset, reply.message)) return std::nullopt;
  return reply;
}

std::optional<SystemMessage> ReadSystemMessage(const std::uint8_t* body, std::size_t length) {
  // The first kMessageKind + 2 bytes cover both the id and the 16-bit kind.
  if (body == nullptr || length < kMessageKind + 2) return std::nullopt;
  SystemMessage message;
  message.id = ReadBig32(body + kMessageId);
  message.kind = ReadBig16(body + kMessageKind);
  // Kinds other than 1 come back with empty title, content and link.
  if (message.kind != kHandledMessageKind) return message;
  std::size_t offset = kMessageTitleLength;
  // Each ReadText advances `offset`, so the three texts are read one after another. If any of them
  // runs past the body, the whole message is refused.
  if (!ReadText(body, length, offset, message.title) || !ReadText(body, length, offset, message.content) ||
      !ReadText(body, length, offset, message.link)) {
    return std::nullopt;
  }
  return message;
}

// The body's content is not looked at.
bool IsForcedSignOut(const std::uint8_t* body, std::size_t length) { return body != nullptr && length >= 1; }

}  // namespace yarro
