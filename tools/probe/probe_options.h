// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace yarro::probe {

struct ProbeOptions {
  std::string account;
  std::optional<std::string> password;  // UTF-8, as given
  bool passwordFromStdin = false;
  int keepAlives = 0;
  int listenSeconds = 0;
  std::optional<std::string> newPassword;
  // The new password is the next line of the standard input (after the
  // password's line when that comes from there too).
  bool newPasswordFromStdin = false;
  bool signOut = false;
};

// nullopt for a command line that is not of the probe's form.
std::optional<ProbeOptions> ParseProbeOptions(const std::vector<std::string>& args);

inline constexpr const char* kProbeUsage =
    "usage: yarro-netbar-probe --account A [--password P | --password-stdin] [--keep-alive N]\n"
    "                          [--listen SECONDS] [--change-password NEW | --new-password-stdin]\n"
    "                          [--sign-out]\n"
    "--password-stdin reads the password from the first line of the standard input,\n"
    "--new-password-stdin the new one from the next line.\n"
    "The gateway is YARRO_GATEWAY (host[:port]) or the built-in one.\n";

}  // namespace yarro::probe
