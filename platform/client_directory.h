// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace yarro {

// Full path of the running executable (/proc/self/exe); empty when the
// kernel does not tell it.
std::string OwnExecutablePath();

// The client directory: where the running program lies. The client, the
// updater and the refresh helper are installed side by side there, and each
// takes every path from it, never from the current directory. Empty when
// it cannot be known (no /proc): callers stop there rather than fall back
// to relative paths.
std::string ClientDirectory();

// The file name part of OwnExecutablePath().
std::string OwnExecutableName();

}  // namespace yarro
