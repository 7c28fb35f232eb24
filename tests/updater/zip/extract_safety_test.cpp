// SPDX-License-Identifier: MIT
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "tests/updater/zip/extract_fixture.h"

namespace yarro::test {
namespace {

// One row of the parameterised test: label names the generated test, stored is the exact entry
// name written into the archive.
struct HostileName {
  const char* label;
  const char* stored;
};

// Test names show the row's label rather than its bytes.
void PrintTo(const HostileName& row, std::ostream* out) { *out << row.label; }

// Takes the temporary folder and helpers from ExtractTest and one HostileName row per instance.
class HostileNameTest : public ExtractTest, public ::testing::WithParamInterface<HostileName> {};

// The hostile entry comes last: the good one before it must not be written
// either, since the names are checked before anything is.
TEST_P(HostileNameTest, DamagesTheArchiveBeforeAnythingIsWritten) {
  // The fixture puts the good entry first, so a reader that wrote entries one by one would leave
  // good.txt behind.
  FixtureArchive fixture;
  fixture.entries.push_back({.name = "good.txt", .data = "good"});
  fixture.entries.push_back({.name = GetParam().stored, .data = "evil"});
  // Every row expects the same cause, 10, the same one the NUL-name and symlink tests expect
  // below.
  EXPECT_EQ(CauseOf(fixture), 10);
  // TargetTree returns an empty set when the target directory does not exist, so this passes
  // whether or not the directory was made, as long as nothing is in it.
  EXPECT_TRUE(TargetTree().empty());
  // The target is temp_/target, so "../evil" would resolve to temp_/evil; the check catches a
  // write that got out by one level.
  EXPECT_FALSE(std::filesystem::exists(temp_ / "evil"));
}

// The name generator returns the label because test names may only hold letters, digits and
// underscores; raw names such as "../evil" or the empty string could not be used.
INSTANTIATE_TEST_SUITE_P(Names, HostileNameTest,
                         ::testing::Values(HostileName{"ParentFirst", "../evil"},
                                           HostileName{"ParentInside", "a/../../evil"},
                                           HostileName{"ParentLast", "a/.."},
                                           HostileName{"ParentBackslash", "..\\evil"},
                                           HostileName{"ParentMixed", "a\\../..\\evil"},
                                           HostileName{"Absolute", "/tmp/evil"},
                                           HostileName{"AbsoluteBackslash", "\\tmp\\evil"},
                                           HostileName{"UncPath", "\\\\server\\share\\evil"},
                                           HostileName{"Drive", "C:\\evil"},
                                           HostileName{"DriveRelative", "c:evil"},
                                           HostileName{"Empty", ""},
                                           HostileName{"OnlyDots", "./."}),
                         [](const auto& row) { return std::string(row.param.label); });

// The name is built with an explicit length of 3 because a plain literal would stop at the NUL and
// give just "a".
TEST_F(ExtractTest, NameWithNulIsDamaged) {
  FixtureArchive fixture;
  fixture.entries.push_back({.name = std::string("a\0b", 3), .data = "x"});
  EXPECT_EQ(CauseOf(fixture), 10);
}

// Unlike "./.", which names nothing and is rejected, "./a/./b.txt" drops its dot components and
// lands at target/a/b.txt.
TEST_F(ExtractTest, DotComponentsStayInside) {
  FixtureArchive fixture;
  fixture.entries.push_back({.name = "./a/./b.txt", .data = "inside"});
  ASSERT_TRUE(Extract(fixture).complete);
  EXPECT_EQ(ReadFile(target() / "a/b.txt"), "inside");
}

// madeBy marks the entry as Unix, so the high half of the external attributes is read as a mode;
// S_IFLNK makes it a link whose stored data, "/etc/passwd", would be its target.
TEST_F(ExtractTest, SymlinkEntryDamagesTheArchive) {
  FixtureArchive fixture;
  fixture.entries.push_back({.name = "good.txt", .data = "good"});
  fixture.entries.push_back({.name = "link",
                             .data = "/etc/passwd",
                             .method = 0,
                             .madeBy = UnixMadeBy(),
                             .externalAttributes = UnixAttributes(S_IFLNK | 0777)});
  // Rejecting the link also keeps the earlier good.txt from being written, as TargetTree shows.
  EXPECT_EQ(CauseOf(fixture), 10);
  EXPECT_TRUE(TargetTree().empty());
}

// A link already in the target directory is replaced, never followed.
struct LinkCase {
  // Used as the generated test name.
  const char* label;
  const char* link;   // made in the target directory, pointing outside
  // Picks whether the link's destination is made as a directory or as a file holding "keep".
  bool outsideIsDirectory;
  const char* entry;  // the archive's entry over it
  // For a directory entry the data is empty and the MS-DOS directory attribute 0x10 is set.
  bool entryIsDirectory;
};

// Test names show the row's label rather than its bytes.
void PrintTo(const LinkCase& row, std::ostream* out) { *out << row.label; }

class ExistingLinkTest : public ExtractTest, public ::testing::WithParamInterface<LinkCase> {};

// Builds the outside object and a link to it inside the target, then extracts one entry whose path
// runs through or onto that link.
TEST_P(ExistingLinkTest, IsReplacedNotFollowed) {
  const LinkCase& c = GetParam();
  const std::filesystem::path outside = temp_ / "outside";
  if (c.outsideIsDirectory) std::filesystem::create_directory(outside);
  else WriteFile(outside, "keep");
  std::filesystem::create_directories(target());
  std::filesystem::create_symlink(outside, target() / c.link);

  FixtureArchive fixture;
  FixtureEntry entry{.name = c.entry, .data = c.entryIsDirectory ? "" : "new"};
  // 0x10 replaces the default 0x20 so the entry is read as a directory; its name also ends in a
  // slash.
  if (c.entryIsDirectory) entry.externalAttributes = 0x10;
  fixture.entries.push_back(entry);
  ASSERT_TRUE(Extract(fixture).complete);

  // The link itself must be gone, replaced by a real file or directory.
  EXPECT_FALSE(std::filesystem::is_symlink(target() / c.link));
  if (c.outsideIsDirectory) {
    // An empty outside directory shows that neither sub/app nor sub/inner was created through the
    // link.
    EXPECT_TRUE(std::filesystem::is_empty(outside));
  } else {
    EXPECT_EQ(ReadFile(outside), "keep");
  }
  if (!c.entryIsDirectory) {
    EXPECT_EQ(ReadFile(target() / c.entry), "new");
  }
}

// AtTheFile writes over a link to a file, AtAParentDirectory writes below a link to a directory,
// and AtADirectoryEntry makes a directory below one.
INSTANTIATE_TEST_SUITE_P(Links, ExistingLinkTest,
                         ::testing::Values(LinkCase{"AtTheFile", "app", false, "app", false},
                                           LinkCase{"AtAParentDirectory", "sub", true, "sub/app", false},
                                           LinkCase{"AtADirectoryEntry", "sub", true, "sub/inner/", true}),
                         [](const auto& row) { return std::string(row.param.label); });

// The link points at a path that does not exist, so writing through it would create
// temp_/created-through-link.
TEST_F(ExtractTest, DanglingLinkCreatesNothingOutside) {
  std::filesystem::create_directories(target());
  std::filesystem::create_symlink(temp_ / "created-through-link", target() / "app");
  FixtureArchive fixture;
  fixture.entries.push_back({.name = "app", .data = "new"});
  ASSERT_TRUE(Extract(fixture).complete);
  EXPECT_FALSE(std::filesystem::exists(temp_ / "created-through-link"));
  EXPECT_EQ(ReadFile(target() / "app"), "new");
}

// A file where sub/ must go raises a filesystem_error rather than a ZipError, and the file keeps
// its content.
TEST_F(ExtractTest, FileWhereADirectoryGoesIsAFileSystemError) {
  std::filesystem::create_directories(target());
  WriteFile(target() / "sub", "a file");
  FixtureArchive fixture;
  fixture.entries.push_back({.name = "sub/app", .data = "new"});
  EXPECT_THROW(Extract(fixture), std::filesystem::filesystem_error);
  EXPECT_EQ(ReadFile(target() / "sub"), "a file");
}

// The archive being read is locked against writers: an entry that lands on
// it fails before a byte of the archive is lost.
TEST_F(ExtractTest, EntryLandingOnTheArchiveLeavesItWhole) {
  // The target is the archive's own folder, so the entry named archive.zip lands on the file being
  // read; the final check compares all of its bytes with what was written.
  FixtureArchive fixture;
  fixture.entries.push_back({.name = "archive.zip", .data = "not the archive"});
  fixture.WriteTo(archive());
  EXPECT_THROW(ExtractArchive(archive(), archive().parent_path()), std::filesystem::filesystem_error);
  EXPECT_EQ(ReadFile(archive()), fixture.Bytes());
}

}  // namespace
}  // namespace yarro::test
