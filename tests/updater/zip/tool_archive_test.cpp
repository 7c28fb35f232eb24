// SPDX-License-Identifier: MIT
// Archives written by ordinary tools (Python's zipfile, the zip program).
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "tests/updater/zip/extract_fixture.h"
#include "updater/zip/archive_reader.h"

namespace yarro::test {
namespace {

// Returns std::system's status as is; the tests compare it with 0, which needs the command to run
// and exit 0.
int Shell(const std::string& command) { return std::system(command.c_str()); }

// Single quotes keep paths with spaces as one shell word.
std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// 20000 numbered lines, so the text is large yet easy to compare; the expectations hold only if
// the tool script writes this same text for update/big.txt.
std::string BigText() {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + " of some text\n";
  return text;
}

// Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type;
// a failed stat gives 0, which matches no expected mode.
unsigned ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

class PythonArchiveTest : public ExtractTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PythonArchiveTest, ExtractsEveryEntry) {
  // YARRO_TOOL_ARCHIVES is pasted as an adjacent string literal; the parameter picks which archive
  // the script writes.
  ASSERT_EQ(Shell("python3 " YARRO_TOOL_ARCHIVES " " + std::string(GetParam()) + " " + Quoted(archive())), 0);
  const ExtractOutcome outcome = ExtractArchive(archive(), target());
  EXPECT_TRUE(outcome.complete);
  EXPECT_EQ(outcome.extracted, 5u);
  EXPECT_TRUE(std::filesystem::is_directory(target() / "docs"));
  EXPECT_EQ(ReadFile(target() / "docs/stored.txt"), "stored bytes");
  EXPECT_EQ(ReadFile(target() / "update/big.txt"), BigText());
  EXPECT_EQ(ReadFile(target() / "update/\xE6\x9B\xB4\xE6\x96\xB0.txt"), "unicode name");
  EXPECT_EQ(ModeOf(target() / "update/run.sh"), 0755u);
}

// The "stream" writer is also the one the descriptor test below inspects.
INSTANTIATE_TEST_SUITE_P(Writers, PythonArchiveTest, ::testing::Values("python", "stream"));

TEST_F(ExtractTest, StreamedArchiveHasDescriptors) {
  ASSERT_EQ(Shell("python3 " YARRO_TOOL_ARCHIVES " stream " + Quoted(archive())), 0);
  ArchiveReader reader;
  reader.Open(archive());
  ArchiveEntry entry;
  // Index 2 is the third entry in the archive's directory; the test expects it to carry a data
  // descriptor.
  ASSERT_TRUE(reader.GetEntryInfo(2, entry));
  EXPECT_TRUE(entry.HasDataDescriptor());
}

TEST_F(ExtractTest, ZipProgramArchiveKeepsModesAndContent) {
  const std::filesystem::path source = temp_ / "source";
  std::filesystem::create_directories(source / "update/bin");
  WriteFile(source / "update/bin/app", "#!/bin/sh\nexit 0\n");
  std::filesystem::permissions(source / "update/bin/app", std::filesystem::perms(0755));
  WriteFile(source / "update/readme.txt", BigText());
  WriteFile(source / "fixed.cfg", "read only");
  std::filesystem::permissions(source / "fixed.cfg", std::filesystem::perms(0444));
  // zip runs inside source, so entry names are relative, such as update/bin/app, not full paths.
  ASSERT_EQ(Shell("cd " + Quoted(source) + " && zip -q -r " + Quoted(archive()) + " ."), 0);

  const ExtractOutcome outcome = ExtractArchive(archive(), target());
  EXPECT_TRUE(outcome.complete);
  EXPECT_EQ(ReadFile(target() / "update/bin/app"), "#!/bin/sh\nexit 0\n");
  EXPECT_EQ(ReadFile(target() / "update/readme.txt"), BigText());
  EXPECT_EQ(ModeOf(target() / "update/bin/app"), 0755u);
  EXPECT_EQ(ModeOf(target() / "fixed.cfg"), 0444u);
  // Running the extracted script checks both its content and its execute bit.
  EXPECT_EQ(Shell(Quoted(target() / "update/bin/app")), 0);
}

TEST_F(ExtractTest, ZipProgramStreamedArchiveIsRead) {
  // Writing into a pipe, zip cannot go back to the local header and puts
  // the sizes in data descriptors (the entry read from stdin is named "-").
  ASSERT_EQ(Shell("python3 -c 'print(\"x\" * 100000)' | zip -q -fz- - - | cat > " + Quoted(archive())), 0);
  const ExtractOutcome outcome = ExtractArchive(archive(), target());
  EXPECT_TRUE(outcome.complete);
  EXPECT_EQ(ReadFile(target() / "-"), std::string(100000, 'x') + "\n");
}

}  // namespace
}  // namespace yarro::test
