// SPDX-License-Identifier: MIT
// The refresh itself, without the program's waits.
#include "manage/updater_refresh.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/file_contents.h"
#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

constexpr RefreshTiming kNoWaits{std::chrono::milliseconds(0), std::chrono::milliseconds(0)};

// A replacement large enough that copying it takes a while to interrupt.
std::string LargeUpdater() {
  std::string bytes(32 * 1024 * 1024, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) >> 7);
  return bytes;
}

// Ended with SIGKILL at any moment, the refresh leaves the old updater or
// the new one, whole: never a truncated or mixed file the next update would
// have to start from.
TEST(RefreshUpdaterTest, AKillAtAnyMomentLeavesTheOldOrTheNewUpdaterWhole) {
  test::TempDir client;
  const std::string oldUpdater = "old updater";
  const std::string newUpdater = LargeUpdater();
  const auto updater = client / kUpdaterProgram;
  WriteFile(updater, oldUpdater);
  int sawOld = 0;
  int sawNew = 0;
  for (int delayMs = 0; delayMs <= 60; delayMs += 4) {
    WriteFile(client / kManageDirectory / kUpdaterProgram, newUpdater);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      RefreshUpdater(client.path(), kNoWaits);
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const std::string now = ReadFile(updater);
    ASSERT_TRUE(now == oldUpdater || now == newUpdater)
        << "after " << delayMs << " ms: " << now.size() << " bytes";
    (now == oldUpdater ? sawOld : sawNew)++;
    WriteFile(updater, oldUpdater);
  }
  RecordProperty("old", sawOld);
  RecordProperty("new", sawNew);

  // What a kill left beside the updater does not stand in the next refresh's way.
  WriteFile(client / kManageDirectory / kUpdaterProgram, newUpdater);
  RefreshUpdater(client.path(), kNoWaits);
  EXPECT_TRUE(ReadFile(updater) == newUpdater);
  for (const auto& entry : fs::directory_iterator(client.path())) {
    EXPECT_TRUE(entry.path().filename() == kUpdaterProgram || entry.path().filename() == kManageDirectory)
        << entry.path();
  }
}

// Without a known client directory nothing is touched, least of all the
// files of whatever directory the helper was started in.
TEST(RefreshUpdaterTest, DoesNothingWithoutAClientDirectory) {
  test::TempDir work;
  WriteFile(work / kUpdaterProgram, "old updater");
  WriteFile(work / kManageDirectory / kUpdaterProgram, "new updater");
  const auto previous = fs::current_path();
  fs::current_path(work.path());
  RefreshUpdater(fs::path(), kNoWaits);
  RefreshUpdater(fs::path("relative"), kNoWaits);
  fs::current_path(previous);
  EXPECT_EQ(ReadFile(work / kUpdaterProgram), "old updater");
  EXPECT_EQ(ReadFile(work / kManageDirectory / kUpdaterProgram), "new updater");
}

}  // namespace
}  // namespace yarro
