// SPDX-License-Identifier: MIT
// yarro-extract run as a program: its exit status and what it prints.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/updater/zip/zip_builder.h"

namespace yarro::test {
namespace {

// Result of one run of the tool; `status` stays -1 when the pipe cannot be opened or the process
// did not exit normally.
struct ToolRun {
  int status = -1;
  std::string output;  // stdout and stderr together

  // Trailing newlines are dropped first, then the text after the last remaining newline is taken:
  // "a\nerror cause=11\n\n" gives "error cause=11", a single line gives itself, and empty output
  // gives "".
  std::string LastLine() const {
    std::string text = output;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
  }
};

// `arguments` is pasted into a shell command line, so callers quote paths themselves; "2>&1" makes
// stderr part of `output`.
ToolRun RunTool(const std::string& arguments) {
  ToolRun run;
  FILE* pipe = ::popen((std::string(YARRO_EXTRACT) + " " + arguments + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Single quotes keep a temporary path with spaces as one shell word.
std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

class YarroExtractTest : public ::testing::Test {
 protected:
  // The archive is always written as a.zip and extracted into out, both inside the test's
  // directory; out is not created beforehand.
  ToolRun Extract(const FixtureArchive& fixture) {
    fixture.WriteTo(temp_ / "a.zip");
    return RunTool(Quoted(temp_ / "a.zip") + " " + Quoted(temp_ / "out"));
  }
  TempDir temp_;
};

TEST_F(YarroExtractTest, ExtractsEverythingWithStatus0) {
  FixtureArchive fixture;
  fixture.entries.push_back({.name = "update/YarroNetBar", .data = "client"});
  fixture.entries.push_back({.name = "manage\\YarroNetbarUpdate", .data = "updater"});
  const ToolRun run = Extract(fixture);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(ReadFile(temp_ / "out/update/YarroNetBar"), "client");
  EXPECT_EQ(ReadFile(temp_ / "out/manage/YarroNetbarUpdate"), "updater");
}

// The middle entry carries a flag the tool cannot extract. Extraction stops there: the first entry
// is on disk, the third is not, and the entry's name appears in double quotes.
TEST_F(YarroExtractTest, EntryThatCannotBeExtractedIsNamedWithStatus1) {
  FixtureArchive fixture;
  fixture.entries.push_back({.name = "first", .data = "1"});
  fixture.entries.push_back({.name = "locked.dat", .data = "2", .flags = 0x0001});
  fixture.entries.push_back({.name = "third", .data = "3"});
  const ToolRun run = Extract(fixture);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("\"locked.dat\""), std::string::npos) << run.output;
  EXPECT_TRUE(std::filesystem::exists(temp_ / "out/first"));
  EXPECT_FALSE(std::filesystem::exists(temp_ / "out/third"));
}

// One damaged archive; `label` names the test instance and `lastLine` is the cause the tool must
// print last.
struct DamagedCase {
  const char* label;
  FixtureArchive fixture;
  const char* lastLine;
};

// Test names show the row's label rather than its bytes.
void PrintTo(const DamagedCase& row, std::ostream* out) { *out << row.label; }

class DamagedArchiveToolTest : public YarroExtractTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedArchiveToolTest, PrintsTheCauseLastWithStatus3) {
  const ToolRun run = Extract(GetParam().fixture);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.LastLine(), GetParam().lastLine) << run.output;
}

DamagedCase WrongCrc() {
  FixtureArchive fixture;
  fixture.entries.push_back({.name = "a", .data = "content", .crc = 1});
  return {"WrongCrc", fixture, "error cause=11"};
}

DamagedCase Traversal() {
  FixtureArchive fixture;
  fixture.entries.push_back({.name = "../escaped", .data = "x"});
  return {"Traversal", fixture, "error cause=10"};
}

// No entries at all, only a trailer of 70,000 't' bytes.
DamagedCase NoEndRecord() {
  FixtureArchive fixture;
  fixture.trailer = std::string(70'000, 't');
  return {"NoEndRecord", fixture, "error cause=18"};
}

// Instances are named by label, for example
// Archives/DamagedArchiveToolTest.PrintsTheCauseLastWithStatus3/WrongCrc.
INSTANTIATE_TEST_SUITE_P(Archives, DamagedArchiveToolTest, ::testing::Values(WrongCrc(), Traversal(), NoEndRecord()),
                         [](const auto& row) { return std::string(row.param.label); });

// The valid entry comes before the bad one, yet out must not exist afterwards, so the tool must
// refuse the archive before it writes anything.
TEST_F(YarroExtractTest, NothingEscapesTheTargetDirectory) {
  FixtureArchive fixture;
  fixture.entries.push_back({.name = "inside", .data = "x"});
  fixture.entries.push_back({.name = "../escaped", .data = "x"});
  EXPECT_EQ(Extract(fixture).status, 3);
  EXPECT_FALSE(std::filesystem::exists(temp_ / "out"));
  EXPECT_FALSE(std::filesystem::exists(temp_ / "escaped"));
}

// No arguments, one argument, three arguments, and an archive that does not exist: each must give
// status 2 and some message.
TEST_F(YarroExtractTest, UsageErrorsAndMissingFilesGiveStatus2) {
  for (const std::string& arguments : std::vector<std::string>
       {std::string(), Quoted(temp_ / "a.zip"), "a b c", Quoted(temp_ / "missing.zip") + " " + Quoted(temp_ / "out")}) {
    const ToolRun run = RunTool(arguments);
    EXPECT_EQ(run.status, 2) << arguments;
    EXPECT_FALSE(run.output.empty()) << arguments;
  }
}

// A regular file named out stands where the target directory goes, so the directory cannot be
// created; the message must mention out.
TEST_F(YarroExtractTest, TargetThatCannotBeCreatedGivesStatus2) {
  WriteFile(temp_ / "out", "a file where the directory goes");
  FixtureArchive fixture;
  fixture.entries.push_back({.name = "a", .data = "x"});
  const ToolRun run = Extract(fixture);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("out"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace yarro::test
