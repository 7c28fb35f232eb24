// SPDX-License-Identifier: MIT
#include "platform/process_start.h"

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

using test::ReadFile;

using test::ChildProcess;

TEST(StartProgramTest, RunsDetachedInTheGivenDirectoryWithStreamsHiddenOnRequest) {
  test::TempDir dir;
  const auto report = dir / "report";
  const auto script = dir / "report.sh";
  // Records the working directory and where stderr points; writing to .tmp and then renaming means
  // the report only appears once it is whole.
  test::WriteScript(script, "{ pwd; readlink /proc/self/fd/2; } > " + report.string() + ".tmp; mv " +
                                report.string() + ".tmp " + report.string());
  std::filesystem::create_directory(dir / "work");

  ASSERT_TRUE(StartProgram(script.string(), ShowMode::kHidden, (dir / "work").string()));
  ASSERT_TRUE(test::PollUntil([&] { return std::filesystem::exists(report); }));
  // Expects kHidden to send stderr to /dev/null and the program to run in the work directory.
  EXPECT_EQ(ReadFile(report), (dir / "work").string() + "\n/dev/null\n");
}

TEST(StartProgramTest, FailsForAMissingProgramOrDirectory) {
  test::TempDir dir;
  EXPECT_FALSE(StartProgram((dir / "absent").string(), ShowMode::kNormal));
  // An existing program still fails to start if the working directory is missing.
  EXPECT_FALSE(StartProgram("/bin/true", ShowMode::kNormal, (dir / "absent").string()));
}

}  // namespace
}  // namespace yarro
