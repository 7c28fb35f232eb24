// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/state/client_state.h"

namespace yarro {

// Reads the client's one option, "-relogin ACCOUNT HASH" (see .cpp).
// `readHashFromInput` supplies the hash text when the hash argument is "-".
ReloginRequest ParseCommandLine(const std::vector<std::string>& arguments,
                                const std::function<std::string()>& readHashFromInput);

}  // namespace yarro
