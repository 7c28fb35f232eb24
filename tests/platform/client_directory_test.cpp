// SPDX-License-Identifier: MIT
#include "platform/client_directory.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace yarro {
namespace {

namespace fs = std::filesystem;

// The test program stands in for an installed one: its directory is where
// its file lies, whatever the current directory.
TEST(ClientDirectoryTest, IsTheDirectoryOfTheRunningFile) {
  const fs::path own = OwnExecutablePath();
  ASSERT_TRUE(own.is_absolute());
  EXPECT_TRUE(fs::equivalent(own, "/proc/self/exe"));
  EXPECT_EQ(fs::path(ClientDirectory()), own.parent_path());
  EXPECT_EQ(OwnExecutableName(), own.filename().string());
  const auto previous = fs::current_path();
  fs::current_path("/");
  EXPECT_EQ(fs::path(ClientDirectory()), own.parent_path());
  fs::current_path(previous);
}

}  // namespace
}  // namespace yarro
