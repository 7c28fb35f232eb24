// SPDX-License-Identifier: MIT
#include "tools/probe/probe_options.h"

#include <cstdlib>

namespace yarro::probe {
namespace {

// Counts on the command line: 0..10000 keeps a typo from running for days.
constexpr long kMaxCount = 10000;

// Accepts only a whole decimal count: empty text, trailing characters ("5x"), a negative value or
// one above kMaxCount give nullopt, so "10000" passes and "10001" fails.
std::optional<int> Count(const std::string& text) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // strtol leaves end at the first unparsed character, so a non-zero *end means text after the
  // digits; a value too large for long saturates and then fails the range test.
  if (text.empty() || *end != '\0' || value < 0 || value > kMaxCount) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

// Flags come in any order and a repeated flag keeps its last value; an unknown flag, or a valued
// flag with nothing after it, makes the whole line invalid.
std::optional<ProbeOptions> ParseProbeOptions(const std::vector<std::string>& args) {
  ProbeOptions options;
  bool haveAccount = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--password-stdin") {
      options.passwordFromStdin = true;
    } else if (arg == "--new-password-stdin") {
      options.newPasswordFromStdin = true;
    } else if (arg == "--sign-out") {
      options.signOut = true;
    } else if (!hasValue) {
      return std::nullopt;
    } else if (arg == "--account") {
      options.account = args[++i];
      haveAccount = true;
    } else if (arg == "--password") {
      options.password = args[++i];
    } else if (arg == "--change-password") {
      options.newPassword = args[++i];
    } else if (arg == "--keep-alive" || arg == "--listen") {
      const auto count = Count(args[++i]);
      if (!count) return std::nullopt;
      (arg == "--keep-alive" ? options.keepAlives : options.listenSeconds) = *count;
    } else {
      return std::nullopt;
    }
  }
  if (!haveAccount || options.account.empty()) return std::nullopt;
  // Exactly one password source: neither one nor both is accepted.
  if (options.password.has_value() == options.passwordFromStdin) return std::nullopt;
  // A new password is optional, but only one source of it may be given.
  if (options.newPassword.has_value() && options.newPasswordFromStdin) return std::nullopt;
  return options;
}

}  // namespace yarro::probe
