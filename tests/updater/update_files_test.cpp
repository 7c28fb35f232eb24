// SPDX-License-Identifier: MIT
#include "updater/update_files.h"

#include <gtest/gtest.h>


#include "tests/support/file_contents.h"
#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

using test::ReadFile;
using test::WriteFile;

namespace fs = std::filesystem;

// The updater name is left out in every case, and so is its .old copy. The other names come back
// sorted byte by byte, which puts the upper-case YarroNetBar before a.txt. The subdirectory is
// listed like a file.
TEST(CollectUpdateFilesTest, ListsEverythingButTheUpdaterInAnyCase) {
  test::TempDir dir;
  const auto update = dir / "update";
  for (const char* name : {"b.dll", "a.txt", "YarroNetbarUpdate", "yarronetbarupdate.old",
                           "YARRONETBARUPDATE", "YarroNetBar"}) {
    WriteFile(update / name, name);
  }
  fs::create_directory(update / "sub");

  const UpdateFileList files = CollectUpdateFiles(update, "YarroNetbarUpdate");
  EXPECT_EQ(files.fileNames, (std::vector<std::string>{"YarroNetBar", "a.txt", "b.dll", "sub"}));
  ASSERT_EQ(files.sourcePaths.size(), 4u);
  // sourcePaths runs parallel to fileNames, so index 2 holds b.dll in both lists.
  EXPECT_EQ(files.sourcePaths[2], update / "b.dll");
}

// A missing update directory gives an empty list, not an error.
TEST(CollectUpdateFilesTest, AMissingDirectoryGivesNothing) {
  test::TempDir dir;
  EXPECT_TRUE(CollectUpdateFiles(dir / "update", "YarroNetbarUpdate").fileNames.empty());
}

struct TargetCase {
  const char* name;
  const char* file;
  const char* target;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class InstallTargetTest : public ::testing::TestWithParam<TargetCase> {};

// The rows show that ".jpg" or ".gif" anywhere in the name sends a file to images below the client
// directory. The match is case-sensitive, so LOGO.JPG stays at the top, and it needs the dot, so
// jpgviewer stays too.
TEST_P(InstallTargetTest, PicturesGoToImages) {
  EXPECT_EQ(InstallTarget("/D", GetParam().file), fs::path(GetParam().target));
}

INSTANTIATE_TEST_SUITE_P(
    Names, InstallTargetTest,
    ::testing::Values(TargetCase{"Jpeg", "logo.jpg", "/D/images/logo.jpg"},
                      TargetCase{"Gif", "anim.gif", "/D/images/anim.gif"},
                      TargetCase{"UpperCaseIsNoPicture", "LOGO.JPG", "/D/LOGO.JPG"},
                      TargetCase{"AnywhereInTheName", "x.gif.bak", "/D/images/x.gif.bak"},
                      TargetCase{"NoDot", "jpgviewer", "/D/jpgviewer"},
                      TargetCase{"Program", "YarroNetBar", "/D/YarroNetBar"}),
    [](const ::testing::TestParamInfo<TargetCase>& row) { return std::string(row.param.name); });

// The step is 100 / count in integer division: 3 files give 33 and 7 give 14. 101 or more files
// give 0, and 0 files give 0 instead of dividing by zero.
TEST(ProgressStepTest, IsAWholeHundredth) {
  EXPECT_EQ(ProgressStep(1), 100u);
  EXPECT_EQ(ProgressStep(3), 33u);
  EXPECT_EQ(ProgressStep(7), 14u);
  EXPECT_EQ(ProgressStep(100), 1u);
  EXPECT_EQ(ProgressStep(101), 0u);
  EXPECT_EQ(ProgressStep(0), 0u);
}

class InstallUpdateFilesTest : public ::testing::Test {
 protected:
  void Add(const std::string& name, const std::string& text) {
    WriteFile(dir_ / "update" / name, text);
  }
  // Records each position the install reports through its callback, in order.
  std::vector<unsigned> Install() {
    std::vector<unsigned> positions;
    InstallUpdateFiles(CollectUpdateFiles(dir_ / "update", "YarroNetbarUpdate"), dir_.path(),
                       [&](unsigned position) { positions.push_back(position); });
    return positions;
  }
  test::TempDir dir_;
};

// Three files give a step of 33, so the positions are 33, 66 and 99. The images directory is made
// beforehand; without it the picture copy fails, as the failed-copy test below shows.
TEST_F(InstallUpdateFilesTest, CopiesEachFileAndAdvancesByTheStep) {
  Add("a.txt", "new a");
  Add("logo.jpg", "picture");
  Add("LOGO.JPG", "upper");
  fs::create_directory(dir_ / "images");
  EXPECT_EQ(Install(), (std::vector<unsigned>{33, 66, 99}));
  EXPECT_EQ(ReadFile(dir_ / "a.txt"), "new a");
  EXPECT_EQ(ReadFile(dir_ / "images/logo.jpg"), "picture");
  EXPECT_EQ(ReadFile(dir_ / "LOGO.JPG"), "upper");
}

// The target is 0444 before the install, and it must keep exactly that mode after its content is
// replaced.
TEST_F(InstallUpdateFilesTest, AReadOnlyFileIsReplacedAndStaysReadOnly) {
  Add("config.ini", "new");
  WriteFile(dir_ / "config.ini", "old");
  const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(dir_ / "config.ini", readOnly);
  Install();
  EXPECT_EQ(ReadFile(dir_ / "config.ini"), "new");
  EXPECT_EQ(fs::status(dir_ / "config.ini").permissions(), readOnly);
}

// Sorted, the entries are logo.gif, sub and z.txt. The picture fails for lack of images and sub is
// not made, yet each of the three still moves the bar by 33.
TEST_F(InstallUpdateFilesTest, AFailedCopyIsSkippedAndTheRestInstalled) {
  Add("logo.gif", "no images directory");
  fs::create_directories(dir_ / "update/sub");
  Add("z.txt", "last");
  EXPECT_EQ(Install(), (std::vector<unsigned>{33, 66, 99}));
  EXPECT_FALSE(fs::exists(dir_ / "images"));
  EXPECT_FALSE(fs::exists(dir_ / "sub"));
  EXPECT_EQ(ReadFile(dir_ / "z.txt"), "last");
}

// 150 files give a step of 0, so every reported position is 0, while all the files are still
// copied.
TEST_F(InstallUpdateFilesTest, ManyFilesLeaveTheBarAtZero) {
  for (int i = 0; i < 150; ++i) Add("f" + std::to_string(i), "x");
  const auto positions = Install();
  ASSERT_EQ(positions.size(), 150u);
  EXPECT_EQ(positions.back(), 0u);
  EXPECT_TRUE(fs::exists(dir_ / "f149"));
}

// A client directory deeper than 200 characters installs like any other.
TEST(LongPathTest, InstallsBelowALongClientDirectory) {
  test::TempDir dir;
  fs::path client = dir.path();
  // Five 60-character levels plus separators put the client path past 300 characters. An empty
  // callback is passed because no positions are needed.
  for (int level = 0; level < 5; ++level) client /= std::string(60, static_cast<char>('a' + level));
  ASSERT_GT(client.string().size(), 300u);
  WriteFile(client / "update/program", "new");
  InstallUpdateFiles(CollectUpdateFiles(client / "update", "YarroNetbarUpdate"), client, {});
  EXPECT_EQ(ReadFile(client / "program"), "new");
}

}  // namespace
}  // namespace yarro
