// SPDX-License-Identifier: MIT
// main() for GoogleTest programs that need a QApplication (widgets exist only
// after it). The tests run Qt offscreen; the listing run that discovers the
// tests gets no test environment, so offscreen is also the default here.
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
