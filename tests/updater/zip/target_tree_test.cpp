// SPDX-License-Identifier: MIT
#include <string>

#include "tests/updater/zip/extract_fixture.h"
#include "updater/zip/archive_reader.h"

namespace yarro::test {
namespace {

// A file already in the target directory, longer than the entry, is emptied
// before the entry is written: nothing of the old content stays behind, at
// the top of the tree or below it.
TEST_F(ExtractTest, LongerFileInThePlaceIsReplacedWhole) {
  for (const char* name : {"app.txt", "sub/inner/app.txt"}) {
    std::filesystem::create_directories((target() / name).parent_path());
    WriteFile(target() / name, std::string(100'000, 'o'));
    FixtureArchive fixture;
    fixture.entries.push_back({.name = name, .data = "new"});
    ASSERT_TRUE(Extract(fixture).complete) << name;
    EXPECT_EQ(ReadFile(target() / name), "new") << name;
  }
}

// One reader writing to one target directory and then another: the second
// gets its entries too, not the first again.
TEST_F(ExtractTest, ReaderWritesToEachTargetItIsGiven) {
  FixtureArchive fixture;
  fixture.entries.push_back({.name = "sub/a.txt", .data = "a"});
  fixture.WriteTo(archive());
  ArchiveReader reader;
  reader.Open(archive());
  for (const char* directory : {"first", "second"}) {
    ASSERT_TRUE(reader.ExtractEntry(0, temp_ / directory)) << directory;
    EXPECT_EQ(ReadFile(temp_ / directory / "sub/a.txt"), "a") << directory;
  }
}

// Entries that go back and forth between directories, some made by earlier
// entries and some not, each land where their names say.
TEST_F(ExtractTest, EntriesAlternatingBetweenDirectoriesLandInPlace) {
  FixtureArchive fixture;
  for (int n = 0; n < 12; ++n) {
    fixture.entries.push_back({.name = "d" + std::to_string(n % 3) + "/e" + std::to_string(n % 2) + "/f" +
                                       std::to_string(n),
                               .data = std::to_string(n)});
  }
  ASSERT_TRUE(Extract(fixture).complete);
  for (int n = 0; n < 12; ++n) {
    EXPECT_EQ(ReadFile(target() / ("d" + std::to_string(n % 3)) / ("e" + std::to_string(n % 2)) /
                       ("f" + std::to_string(n))),
              std::to_string(n));
  }
}

}  // namespace
}  // namespace yarro::test
