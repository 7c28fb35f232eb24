// SPDX-License-Identifier: MIT
#include "platform/process_list.h"
#include "platform/process_start.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "tests/support/child_process.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

using test::ReadFile;

using test::ChildProcess;

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

TEST(FindProcessByNameTest, MatchesTheWholeNameInAnyCase) {
  test::TempDir dir;
  const std::string name = test::UniqueProgramName("YarroStandIn");
  ChildProcess stand_in({test::InstallStandIn(dir.path(), name).string(), "60"});
  ASSERT_TRUE(stand_in.started());

  EXPECT_EQ(FindProcessByName(name), stand_in.pid());
  EXPECT_EQ(FindProcessByName(Upper(name)), stand_in.pid());
  EXPECT_EQ(FindProcessByName(name.substr(0, name.size() - 1)), 0) << "a prefix is not the name";
  EXPECT_EQ(FindProcessByName(name + "x"), 0);
  EXPECT_EQ(FindProcessByName(""), 0);
}

TEST(FindProcessByNameTest, OnlyTheFirstOfTwoIsTerminated) {
  test::TempDir dir;
  const std::string name = test::UniqueProgramName("YarroStandIn");
  const auto program = test::InstallStandIn(dir.path(), name).string();
  ChildProcess first({program, "60"});
  ChildProcess second({program, "60"});
  ASSERT_TRUE(first.started() && second.started());

  const pid_t found = FindProcessByName(name);
  ASSERT_TRUE(found == first.pid() || found == second.pid());
  ASSERT_TRUE(TerminateProcess(found));

  ChildProcess& ended = found == first.pid() ? first : second;
  ChildProcess& other = found == first.pid() ? second : first;
  const int status = ended.Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_FALSE(other.HasEnded());
  EXPECT_EQ(FindProcessByName(name), other.pid());
}

TEST(TerminateProcessTest, RefusesNoProcess) { EXPECT_FALSE(TerminateProcess(0)); }

TEST(StartProgramTest, RunsDetachedInTheGivenDirectoryWithStreamsHiddenOnRequest) {
  test::TempDir dir;
  const auto report = dir / "report";
  const auto script = dir / "report.sh";
  test::WriteScript(script, "{ pwd; readlink /proc/self/fd/2; } > " + report.string() + ".tmp; mv " +
                                report.string() + ".tmp " + report.string());
  std::filesystem::create_directory(dir / "work");

  ASSERT_TRUE(StartProgram(script.string(), ShowMode::kHidden, (dir / "work").string()));
  ASSERT_TRUE(test::PollUntil([&] { return std::filesystem::exists(report); }));
  EXPECT_EQ(ReadFile(report), (dir / "work").string() + "\n/dev/null\n");
}

TEST(StartProgramTest, FailsForAMissingProgramOrDirectory) {
  test::TempDir dir;
  EXPECT_FALSE(StartProgram((dir / "absent").string(), ShowMode::kNormal));
  EXPECT_FALSE(StartProgram("/bin/true", ShowMode::kNormal, (dir / "absent").string()));
}

}  // namespace
}  // namespace yarro
