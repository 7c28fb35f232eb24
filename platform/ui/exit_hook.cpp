// SPDX-License-Identifier: MIT
#include "platform/ui/exit_hook.h"

#include <unistd.h>

#include <utility>

namespace yarro {
namespace {

ExitHook& CurrentHook() {
  static ExitHook hook;
  return hook;
}

}  // namespace

void EndProcess(int exitCode) {
  ExitHook hook = CurrentHook();  // a copy: the hook may install another
  if (hook) {
    hook(exitCode);
    return;
  }
  ::_exit(exitCode);
}

ExitHook SetExitHook(ExitHook hook) { return std::exchange(CurrentHook(), std::move(hook)); }

}  // namespace yarro
