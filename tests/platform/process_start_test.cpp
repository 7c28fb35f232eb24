// SPDX-License-Identifier: MIT
// Starting a program with arguments and standard input: what the client's
// hand-offs to the updater and to a new client of its own rely on.
#include "platform/process_start.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

using test::ReadFile;

// "更新" in GBK: bytes above 0x7F that are no valid UTF-8.
const std::string kGbkUpdate = "\xB8\xFC\xD0\xC2";

// A script that writes what it was given into `report` in one step (written
// beside it, then renamed), so that a report that exists is whole: one line
// per argument, then a line "stdin=" with its input, then "own-session"
// when its session is its own.
void WriteReporter(const std::filesystem::path& script, const std::filesystem::path& report) {
  test::WriteScript(script,
                    "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n"
                    "  printf 'stdin=%s\\n' \"$(cat)\"\n"
                    "  set -- $(cut -d' ' -f6 /proc/$$/stat)\n"
                    "  [ \"$1\" = $$ ] && echo own-session\n"
                    "} > " + report.string() + ".tmp; mv " + report.string() + ".tmp " + report.string());
}

bool Exists(const std::filesystem::path& path) { return std::filesystem::exists(path); }

TEST(ProgramStartTest, ArgumentsArriveAsTheirBytesAndTheInputOnStandardInput) {
  test::TempDir dir;
  const auto report = dir / "report";
  WriteReporter(dir / "reporter", report);

  ProgramStart start;
  start.arguments = {"-1.5 " + kGbkUpdate, "two  blanks", "", "'quoted' \"and\" $HOME;|&"};
  start.input = "0123456789abcdef0123456789abcdef\n";
  ASSERT_TRUE(StartProgram((dir / "reporter").string(), start));
  ASSERT_TRUE(test::PollUntil([&] { return Exists(report); }));
  EXPECT_EQ(ReadFile(report), "-1.5 " + kGbkUpdate +
                                  "\ntwo  blanks\n\n'quoted' \"and\" $HOME;|&\n"
                                  "stdin=0123456789abcdef0123456789abcdef\nown-session\n");
}

TEST(ProgramStartTest, OutputIsDiscardedWhenAskedAndNoOtherDescriptorGoesAlong) {
  test::TempDir dir;
  const auto report = dir / "report";
  const auto leak = dir / "leak-marker";
  test::WriteScript(dir / "streams",
                    "out=$(readlink /proc/$$/fd/1); err=$(readlink /proc/$$/fd/2)\n"
                    "all=$(for f in /proc/$$/fd/*; do readlink \"$f\"; done)\n"
                    "printf '%s\\n%s\\n%s\\n' \"$out\" \"$err\" \"$all\" > " + report.string() +
                        ".tmp; mv " + report.string() + ".tmp " + report.string());
  // A descriptor of the caller's without close-on-exec: the program must
  // not get it.
  test::WriteFile(leak, "\n");
  const int leaky = ::open(leak.c_str(), O_RDONLY);
  ASSERT_GE(leaky, 0);

  ProgramStart start;
  start.discardOutput = true;
  ASSERT_TRUE(StartProgram((dir / "streams").string(), start));
  ::close(leaky);
  ASSERT_TRUE(test::PollUntil([&] { return Exists(report); }));
  const std::string text = ReadFile(report);
  EXPECT_EQ(text.rfind("/dev/null\n/dev/null\n", 0), 0u) << text;
  EXPECT_EQ(text.find("leak-marker"), std::string::npos) << text;
}

TEST(ProgramStartTest, TheProgramOutlivesItsStarterAndIsReaped) {
  test::TempDir dir;
  const auto go = dir / "go";
  const auto report = dir / "report";
  const auto pidFile = dir / "pid";
  // Waits until told, then says it is still there.
  test::WriteScript(dir / "waiter", "echo $$ > " + pidFile.string() + ".tmp; mv " + pidFile.string() + ".tmp " +
                                        pidFile.string() + "\nwhile [ ! -e " + go.string() +
                                        " ]; do sleep 0.05; done\necho alive > " + report.string());

  // A starter process that starts the waiter and ends at once.
  const pid_t starter = ::fork();
  ASSERT_GE(starter, 0);
  if (starter == 0) {
    ProgramStart start;
    start.mode = ShowMode::kHidden;
    ::_exit(StartProgram((dir / "waiter").string(), start) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(starter, &status, 0), starter);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  test::WriteFile(go, "\n");
  EXPECT_TRUE(test::PollUntil([&] { return Exists(report); })) << "the program ended with its starter";

  // Started from this process, it is reaped here once it ends: no zombie
  // stays behind.
  std::filesystem::remove(pidFile);
  ASSERT_TRUE(StartProgram((dir / "waiter").string(), ShowMode::kHidden));
  ASSERT_TRUE(test::PollUntil([&] { return Exists(pidFile); }));
  const std::string pid = ReadFile(pidFile).substr(0, ReadFile(pidFile).find('\n'));
  EXPECT_TRUE(test::PollUntil([&] { return !Exists("/proc/" + pid); })) << "pid " << pid << " was not reaped";
}

TEST(ProgramStartTest, InputBeyondThePipesRoomIsRefusedBeforeAnythingStarts) {
  test::TempDir dir;
  const auto marker = dir / "started";
  test::WriteScript(dir / "touch", "touch " + marker.string());
  ProgramStart start;
  start.input = std::string(16 * 1024 * 1024, 'x');
  EXPECT_FALSE(StartProgram((dir / "touch").string(), start));
  start.input = std::string(100, 'x');
  ASSERT_TRUE(StartProgram((dir / "touch").string(), start));
  EXPECT_TRUE(test::PollUntil([&] { return Exists(marker); }));
}

}  // namespace
}  // namespace yarro
