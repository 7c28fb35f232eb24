// SPDX-License-Identifier: MIT
#include "platform/ui/window_lookup.h"

#include <gtest/gtest.h>

#include <memory>

namespace yarro {
namespace {

// Only a whole-title match counts: a prefix finds nothing, a child with a matching title is not
// top-level, and a deleted window is no longer found.
TEST(FindTopLevelWindow, MatchesExactTitleOfLiveWindowsOnly) {
  QWidget main;
  main.setWindowTitle(QString::fromUtf8("Yarro网吧网关"));
  auto lock = std::make_unique<QWidget>();
  lock->setWindowTitle(QString::fromUtf8("程序已锁定"));
  QWidget child(&main);
  child.setWindowTitle(QStringLiteral("child"));

  EXPECT_EQ(FindTopLevelWindow(QString::fromUtf8("Yarro网吧网关")), &main);  // hidden windows count
  EXPECT_EQ(FindTopLevelWindow(QString::fromUtf8("程序已锁定")), lock.get());
  EXPECT_EQ(FindTopLevelWindow(QString::fromUtf8("Yarro网吧")), nullptr);
  EXPECT_EQ(FindTopLevelWindow(QStringLiteral("child")), nullptr);
  lock.reset();
  EXPECT_EQ(FindTopLevelWindow(QString::fromUtf8("程序已锁定")), nullptr);
}

}  // namespace
}  // namespace yarro
