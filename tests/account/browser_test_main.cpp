// SPDX-License-Identifier: MIT
// main() for the tests of the real web engine: "app" must be a registered
// scheme before the application object exists.
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

#include "account/web_engine_setup.h"

int main(int argc, char** argv) {
  // The listing run that discovers the tests gets no test environment.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox", 0);
  yarro::PrepareWebEngine();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
