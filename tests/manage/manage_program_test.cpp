// SPDX-License-Identifier: MIT
// The refresh helper run as a program from a temporary client directory.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/child_process.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

using test::ReadFile;
using test::WriteFile;

namespace fs = std::filesystem;

// Each test gets its own temporary client directory holding a copy of the helper and an executable
// file with the text "old updater".
class ManageProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The built helper, whose path YARRO_MANAGE_PROGRAM supplies, is copied into the client
    // directory so that it runs from there.
    fs::copy_file(YARRO_MANAGE_PROGRAM, client_ / "YarroNetbar_Manage");
    WriteFile(client_ / "YarroNetbarUpdate", "old updater");
    // Owner-only full access is set here so tests can check that a replacement keeps exactly these
    // permissions.
    fs::permissions(client_ / "YarroNetbarUpdate", fs::perms::owner_all);
  }

  // Runs the helper to its end; returns how long it took.
  std::chrono::milliseconds Run() {
    const auto start = std::chrono::steady_clock::now();
    test::ChildProcess helper({(client_ / "YarroNetbar_Manage").string()});
    EXPECT_TRUE(helper.started());
    const int status = helper.Wait();
    // Passes only when the helper ended normally with exit status 0; a signal or another status
    // counts as a failure.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
  }

  test::TempDir client_;
};

TEST_F(ManageProgramTest, ReplacesTheUpdaterAndKeepsTheManageDirectoryEmpty) {
  WriteFile(client_ / "manage/YarroNetbarUpdate", "new updater");
  Run();
  EXPECT_EQ(ReadFile(client_ / "YarroNetbarUpdate"), "new updater");
  EXPECT_EQ(fs::status(client_ / "YarroNetbarUpdate").permissions(), fs::perms::owner_all)
      << "the updater stays executable";
  EXPECT_TRUE(fs::is_directory(client_ / "manage"));
  // The manage directory itself must remain, only emptied of the delivered file.
  EXPECT_TRUE(fs::is_empty(client_ / "manage"));
}

TEST_F(ManageProgramTest, EmptiesNestedDirectoriesWithoutRemovingThem) {
  WriteFile(client_ / "manage/a/b/deep.txt", "x");
  WriteFile(client_ / "manage/a/shallow.txt", "x");
  WriteFile(client_ / "manage/c/file", "x");
  Run();
  // No updater lies directly in manage, so the old updater stays while the nested files are still
  // removed.
  EXPECT_EQ(ReadFile(client_ / "YarroNetbarUpdate"), "old updater") << "no replacement delivered";
  EXPECT_TRUE(fs::is_empty(client_ / "manage/a/b"));
  EXPECT_TRUE(fs::is_directory(client_ / "manage/a"));
  EXPECT_FALSE(fs::exists(client_ / "manage/a/shallow.txt"));
  EXPECT_TRUE(fs::is_empty(client_ / "manage/c"));
}

TEST_F(ManageProgramTest, WithoutAManageDirectoryEndsAfterItsTwoWaits) {
  const auto took = Run();
  // 5 s for the updater to exit, then 1 s before the clean-up.
  EXPECT_GE(took, std::chrono::milliseconds(5900));
  EXPECT_EQ(ReadFile(client_ / "YarroNetbarUpdate"), "old updater");
  // The helper must not create a manage directory when there is none.
  EXPECT_FALSE(fs::exists(client_ / "manage"));
}

}  // namespace
}  // namespace yarro
