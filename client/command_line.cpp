// SPDX-License-Identifier: MIT
#include "client/command_line.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "account/account_rules.h"

namespace yarro {
namespace {

constexpr char kOptionWord[] = "-relogin";
// 16 characters and the terminator fill the 17-byte account field.
static_assert(kMaxAccountLength + 1 == ReloginRequest::kAccountSize);
constexpr std::size_t kHashDigits = ReloginRequest::kHashSize * 2;

bool IsOptionWord(const std::string& argument) {
  if (argument.size() != sizeof kOptionWord - 1) return false;
  for (std::size_t i = 0; i < argument.size(); ++i) {
    char c = argument[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kOptionWord[i]) return false;
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Blanks and tabs go first, then every "0x" and "0X" in one pass from the
// left, so "0 x" also counts as a prefix; what is left must be the 32
// digits. Nothing is written to `hash` unless the whole text decodes: the
// 16-byte field is never overrun by a longer text nor half filled by a
// shorter or damaged one.
bool DecodeHash(const std::string& text, std::uint8_t (&hash)[ReloginRequest::kHashSize]) {
  // Longer than the line limit cannot be a hash with its separators; the
  // bound also keeps the copies below small whatever the command line holds.
  if (text.size() > kHashLineLimitBytes) return false;
  std::string packed;
  for (const char c : text) {
    if (c != ' ' && c != '\t') packed += c;
  }
  std::string digits;
  for (std::size_t i = 0; i < packed.size(); ++i) {
    if (packed[i] == '0' && i + 1 < packed.size() && (packed[i + 1] == 'x' || packed[i + 1] == 'X')) {
      ++i;
      continue;
    }
    digits += packed[i];
  }
  if (digits.size() != kHashDigits) return false;
  std::uint8_t decoded[ReloginRequest::kHashSize] = {};
  for (std::size_t i = 0; i < ReloginRequest::kHashSize; ++i) {
    const int high = HexValue(digits[2 * i]);
    const int low = HexValue(digits[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    decoded[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  std::memcpy(hash, decoded, sizeof decoded);
  return true;
}

}  // namespace

ReloginRequest ParseCommandLine(const std::vector<std::string>& arguments,
                                const std::function<std::optional<std::string>()>& readHashLine) {
  ReloginRequest request;
  bool inputRead = false;
  std::optional<std::string> inputLine;
  for (std::size_t i = 1; i + 2 < arguments.size(); ++i) {
    if (!IsOptionWord(arguments[i])) continue;
    const std::string& account = arguments[i + 1];
    const std::string* hashText = &arguments[i + 2];
    if (*hashText == kHashFromInput) {
      if (!inputRead) {
        inputRead = true;
        if (readHashLine) inputLine = readHashLine();
      }
      if (!inputLine) continue;
      hashText = &*inputLine;
    }
    // The triple is taken whole or not at all. The account is plain ASCII
    // once checked, so its code-page bytes are its UTF-8 bytes.
    ReloginRequest candidate;
    if (!IsValidAccount(account) || !DecodeHash(*hashText, candidate.hash)) continue;
    std::memcpy(candidate.account, account.data(), account.size());
    candidate.requested = true;
    request = candidate;
  }
  return request;
}

std::optional<std::string> ReadBoundedLine(int fd, std::size_t limit, int waitMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  std::string line;
  while (line.size() < limit) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return std::nullopt;
    char c = 0;
    const ssize_t got = ::read(fd, &c, 1);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got < 0) return std::nullopt;
    if (got == 0 || c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) return std::nullopt;
      return line;
    }
    line += c;
  }
  return std::nullopt;  // `limit` bytes without a line end
}

}  // namespace yarro
