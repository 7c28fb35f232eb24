// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

namespace yarro {

// Every end of the process that a window decides (sign-out done, forced
// sign-out, restart, the updater's own ends) goes through EndProcess, which
// runs the exit hook. The built-in hook ends the process at once with
// _exit(code): no destructors, no flushing, as a program that terminates its
// own process. Tests install a hook that records the code and returns, so
// callers must return right after EndProcess as if the process had gone.
using ExitHook = std::function<void(int exitCode)>;

void EndProcess(int exitCode);

// Installs `hook` and returns the one it replaces; an empty hook restores the
// built-in one.
ExitHook SetExitHook(ExitHook hook);

}  // namespace yarro
