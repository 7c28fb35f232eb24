// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace yarro::gatewayd {

// Exit statuses of yarro-gatewayd.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the database refused, or no such account
inline constexpr int kExitUsage = 2;

// Runs one command line (without the program name): serve, account, push,
// kick, set, status. Prints the usage on stderr for a malformed one.
int RunCommand(const std::vector<std::string>& args);

}  // namespace yarro::gatewayd
