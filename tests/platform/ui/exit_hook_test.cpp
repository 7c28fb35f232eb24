// SPDX-License-Identifier: MIT
#include "platform/ui/exit_hook.h"

#include <gtest/gtest.h>

namespace yarro {
namespace {

TEST(ExitHook, ReplacedHookObservesTheExitAndReturns) {
  int seen = -1;
  // SetExitHook hands back the hook it replaces; restoring it at the end keeps later tests on the
  // built-in one.
  ExitHook previous = SetExitHook([&](int code) { seen = code; });
  EndProcess(3);
  EXPECT_EQ(seen, 3);
  SetExitHook(std::move(previous));
}

// EXPECT_EXIT runs EndProcess in a child process, so the real exit does not end the test run.
TEST(ExitHookDeathTest, BuiltInHookEndsTheProcessWithTheCode) {
  EXPECT_EXIT(EndProcess(7), ::testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace yarro
