// SPDX-License-Identifier: MIT
#include "platform/file_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>


#include "platform/client_directory.h"
#include "platform/connected_state.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

using test::ReadFile;
using test::WriteFile;

namespace fs = std::filesystem;

// A tree with nested directories, and a link that leads outside it.
class FileTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir / "tree/a.txt", "a");
    WriteFile(dir / "tree/sub/b.txt", "b");
    WriteFile(dir / "tree/sub/deeper/c.txt", "c");
    WriteFile(dir / "outside/keep.txt", "keep");
    fs::create_directory_symlink(dir / "outside", dir / "tree/sub/link");
  }
  test::TempDir dir;
};

TEST_F(FileTreeTest, DeleteTreeRemovesEverythingButWhatLinksLeadTo) {
  DeleteTree(dir / "tree");
  EXPECT_FALSE(fs::exists(dir / "tree"));
  EXPECT_EQ(ReadFile(dir / "outside/keep.txt"), "keep");
}

TEST_F(FileTreeTest, DeleteTreeAcceptsATrailingSlashAndAMissingDirectory) {
  DeleteTree((dir / "tree").string() + "/");
  EXPECT_FALSE(fs::exists(dir / "tree"));
  DeleteTree(dir / "absent");
}

// "link/" names where the link leads; the link itself is what is meant.
TEST_F(FileTreeTest, ALinkNamedWithATrailingSlashIsNotFollowed) {
  const std::string link = (dir / "tree/sub/link").string() + "/";
  EmptyDirectoryTree(link);
  EXPECT_EQ(ReadFile(dir / "outside/keep.txt"), "keep");
  DeleteTree(link);
  EXPECT_EQ(ReadFile(dir / "outside/keep.txt"), "keep");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "tree/sub/link")));
}

TEST_F(FileTreeTest, EmptyDirectoryTreeKeepsEveryDirectoryEmpty) {
  EmptyDirectoryTree(dir / "tree");
  EXPECT_TRUE(fs::is_empty(dir / "tree/sub/deeper"));
  EXPECT_TRUE(fs::is_directory(dir / "tree/sub"));
  EXPECT_FALSE(fs::exists(dir / "tree/a.txt"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "tree/sub/link")));
  EXPECT_EQ(ReadFile(dir / "outside/keep.txt"), "keep");
}

// Paths have no length limit of their own: a tree far deeper than 200
// characters goes as a whole.
TEST(DeleteTreeTest, LongPathsAreNoLimit) {
  test::TempDir dir;
  fs::path deep = dir / "tree";
  for (int level = 0; level < 8; ++level) deep /= std::string(60, static_cast<char>('a' + level));
  ASSERT_GT(deep.string().size(), 480u);
  WriteFile(deep / "file.txt", "x");
  DeleteTree(dir / "tree");
  EXPECT_FALSE(fs::exists(dir / "tree"));
}

// A tree whose full paths are far longer than PATH_MAX (made one step at a
// time, relative to the directory above), with files at every level and a
// link at the bottom that leads outside: removed to its root, and what the
// link leads to stays.
TEST(DeleteTreeTest, ATreeDeeperThanAnyPathIsRemovedWholly) {
  test::TempDir dir;
  WriteFile(dir / "outside/keep.txt", "keep");
  ::mkdir((dir / "tree").c_str(), 0700);
  int levelFd = ::open((dir / "tree").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(levelFd, 0);
  const std::string name(200, 'd');
  std::size_t depthBytes = 0;
  for (int level = 0; level < 40; ++level) {
    const int file = ::openat(levelFd, "file.txt", O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(file, 0);
    ::close(file);
    ASSERT_EQ(::mkdirat(levelFd, name.c_str(), 0700), 0);
    const int next = ::openat(levelFd, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(levelFd);
    ASSERT_GE(next, 0);
    levelFd = next;
    depthBytes += name.size() + 1;
  }
  ASSERT_EQ(::symlinkat((dir / "outside").c_str(), levelFd, "link"), 0);
  ::close(levelFd);
  ASSERT_GT(depthBytes, static_cast<std::size_t>(PATH_MAX));

  EmptyDirectoryTree(dir / "tree");
  EXPECT_FALSE(fs::exists(dir / "tree/file.txt"));
  EXPECT_TRUE(fs::is_directory(dir / "tree" / name));
  DeleteTree(dir / "tree");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "tree")));
  EXPECT_EQ(ReadFile(dir / "outside/keep.txt"), "keep");
}

// Whatever the modes of the source and of the old target, the installed
// file is writable by its owner only.
TEST(ReplaceFileTest, NeverLeavesGroupOrOthersWriteAccess) {
  test::TempDir dir;
  WriteFile(dir / "new", "new");
  fs::permissions(dir / "new", fs::perms::all);
  WriteFile(dir / "old", "old");
  fs::permissions(dir / "old", fs::perms::all);

  ASSERT_TRUE(ReplaceFile(dir / "new", dir / "old"));
  ASSERT_TRUE(ReplaceFile(dir / "new", dir / "fresh"));
  for (const char* name : {"old", "fresh"}) {
    EXPECT_EQ(fs::status(dir / name).permissions(), fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write))
        << name;
  }
}

TEST(ReplaceFileTest, KeepsTheTargetsPermissionsAndTakesTheSourcesForANewFile) {
  test::TempDir dir;
  WriteFile(dir / "new", "new");
  fs::permissions(dir / "new", fs::perms::owner_read | fs::perms::owner_write);
  WriteFile(dir / "old", "old");
  fs::permissions(dir / "old", fs::perms::owner_read | fs::perms::group_read);

  ASSERT_TRUE(ReplaceFile(dir / "new", dir / "old"));
  EXPECT_EQ(ReadFile(dir / "old"), "new");
  EXPECT_EQ(fs::status(dir / "old").permissions(), fs::perms::owner_read | fs::perms::group_read);

  ASSERT_TRUE(ReplaceFile(dir / "new", dir / "fresh"));
  EXPECT_EQ(fs::status(dir / "fresh").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(dir / "old.yarro-new"));
}

TEST(ReplaceFileTest, FailsWithoutTouchingAnything) {
  test::TempDir dir;
  WriteFile(dir / "file", "file");
  fs::create_directory(dir / "directory");
  EXPECT_FALSE(ReplaceFile(dir / "absent", dir / "target"));
  EXPECT_FALSE(fs::exists(dir / "target"));
  EXPECT_FALSE(ReplaceFile(dir / "file", dir / "directory"));
  EXPECT_FALSE(ReplaceFile(dir / "file", dir / "missing/target"));
  EXPECT_TRUE(fs::is_directory(dir / "directory"));
}

TEST(ClientDirectoryTest, IsWhereTheRunningProgramLies) {
  EXPECT_TRUE(fs::equivalent(fs::path(ClientDirectory()) / OwnExecutableName(), "/proc/self/exe"));
}

TEST(ConnectedStateTest, TheEnvironmentOverridesTheInterfaces) {
  ::setenv("YARRO_ONLINE", "0", 1);
  EXPECT_FALSE(IsConnected());
  ::setenv("YARRO_ONLINE", "1", 1);
  EXPECT_TRUE(IsConnected());
  ::unsetenv("YARRO_ONLINE");
}

}  // namespace
}  // namespace yarro
