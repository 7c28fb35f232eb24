// SPDX-License-Identifier: MIT
// Stopping the client of one directory. Every program here is a copy of
// sleep(1) in a fresh temporary directory, so the client's own name is safe
// to use: processes are matched by the path of their file, never by name.
#include "platform/process_list.h"
#include "platform/process_stopper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ChildProcess;

// The first value is the wait after SIGTERM (the timing test below reads it as afterTerm); 300 ms
// keeps the one test that has to reach SIGKILL short.
constexpr StopTimes kQuick{300ms, 5s};

// A shell that ends in exec needs a moment to become the program.
bool BecomesProgram(pid_t pid, const fs::path& program) {
  // Resolved once before polling, so every check compares against the same absolute path with no
  // symbolic links; the poll allows up to 10 s for the shell's exec to take place.
  const auto canonical = fs::canonical(program);
  return test::PollUntil([&] { return RunsProgramForThisUser(pid, canonical); }, 10s);
}

// Waits for the child and returns the signal that ended it, or 0 if it exited on its own, so a
// plain exit also fails a comparison with SIGTERM or SIGKILL.
int EndSignal(ChildProcess& process) {
  const int status = process.Wait();
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

class StopProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::InstallStandIn(client_.path(), "YarroNetBar");
    test::InstallStandIn(client_.path(), "YarroNetbarUpdate");
    test::InstallStandIn(other_.path(), "YarroNetBar");
  }
  // The path that the stopper is asked about in every test of this fixture.
  fs::path Client() const { return client_ / "YarroNetBar"; }

  test::TempDir client_;
  test::TempDir other_;
};

// With no process running this file there is nothing to stop, and that counts as success rather
// than failure.
TEST_F(StopProgramTest, NothingRunningIsSuccess) { EXPECT_TRUE(StopProgramProcesses(Client(), kQuick)); }

TEST_F(StopProgramTest, StopsEveryRunningCopyWithSigterm) {
  ChildProcess first({Client().string(), "60"});
  ChildProcess second({Client().string(), "60"});
  ASSERT_TRUE(first.started() && second.started());
  // Default times are used here: both copies end on SIGTERM, so the longer wait is never spent.
  EXPECT_TRUE(StopProgramProcesses(Client()));
  EXPECT_EQ(EndSignal(first), SIGTERM);
  EXPECT_EQ(EndSignal(second), SIGTERM);
}

TEST_F(StopProgramTest, StopsACopyWhoseFileWasReplacedSinceItStarted) {
  ChildProcess client({Client().string(), "60"});
  ASSERT_TRUE(client.started());
  // Removing the file and installing it again puts a new file at the same path, while the running
  // copy still runs the old one; the stopper is still expected to match it and send SIGTERM.
  fs::remove(Client());
  test::InstallStandIn(client_.path(), "YarroNetBar");
  EXPECT_TRUE(StopProgramProcesses(Client(), kQuick));
  EXPECT_EQ(EndSignal(client), SIGTERM);
}

TEST_F(StopProgramTest, KillsOneThatIgnoresSigtermAfterTheWait) {
  // An ignored signal stays ignored across exec.
  ChildProcess client({"/bin/sh", "-c", "trap '' TERM; exec '" + Client().string() + "' 60"});
  ASSERT_TRUE(client.started());
  // The stopper must not run until the shell has become the program; before the exec, /bin/sh is
  // running, and the stopper would find no match.
  ASSERT_TRUE(BecomesProgram(client.pid(), Client()));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(StopProgramProcesses(Client(), kQuick));
  // The elapsed time being at least afterTerm shows that SIGKILL came only after the full wait for
  // SIGTERM to work.
  EXPECT_GE(std::chrono::steady_clock::now() - start, kQuick.afterTerm);
  EXPECT_EQ(EndSignal(client), SIGKILL);
}

// Lets nothing end: the path of a process that outlives its SIGKILL.
class UnstoppableControl : public ProcessControl {
 public:
  int Open(pid_t pid) override { return SystemProcessControl().Open(pid); }
  bool Signal(int, int signal) override {
    signals.push_back(signal);
    return true;
  }
  bool WaitForEnd(int, std::chrono::milliseconds limit) override {
    limits.push_back(limit);
    return false;
  }
  void Close(int handle) override { SystemProcessControl().Close(handle); }

  std::vector<int> signals;
  std::vector<std::chrono::milliseconds> limits;
};

TEST_F(StopProgramTest, FailsWhenTheClientOutlivesItsKill) {
  ChildProcess client({Client().string(), "60"});
  ASSERT_TRUE(client.started());
  UnstoppableControl control;
  // StopTimes{} takes the default times; the limit checks below read those defaults through the
  // recorded waits.
  EXPECT_FALSE(StopProgramProcesses(Client(), StopTimes{}, control));
  EXPECT_EQ(control.signals, (std::vector<int>{SIGTERM, SIGKILL}));
  ASSERT_EQ(control.limits.size(), 2u);
  EXPECT_GT(control.limits[0], 2500ms) << "about 3 s for SIGTERM";
  EXPECT_LE(control.limits[0], 3000ms);
  EXPECT_GT(control.limits[1], 0ms) << "and a while for SIGKILL";
  // Signal sent nothing, so the child is still running after the stopper has given up.
  EXPECT_FALSE(client.HasEnded());
}

// One row per program that must survive: name labels the test, and argv builds its command line
// from the client directory and the other directory.
struct OtherProgram {
  const char* name;
  std::function<std::vector<std::string>(const fs::path& client, const fs::path& other)> argv;
};

// Lets gtest print a row by its name instead of dumping its bytes.
void PrintTo(const OtherProgram& row, std::ostream* os) { *os << row.name; }

class LeavesOtherProgramsTest : public StopProgramTest,
                                public ::testing::WithParamInterface<OtherProgram> {};

TEST_P(LeavesOtherProgramsTest, NeverSignalsAProcessThatIsNotTheClientOfTheDirectory) {
  ChildProcess process(GetParam().argv(client_.path(), other_.path()));
  ASSERT_TRUE(process.started());
  // Waits until the process has left bash; for the exec -a row, a check made too early would find
  // the shell and not the program that carries the client's name.
  ASSERT_TRUE(test::PollUntil([&] {
    return fs::exists("/proc/" + std::to_string(process.pid()) + "/exe") &&
           fs::read_symlink("/proc/" + std::to_string(process.pid()) + "/exe").filename() != "bash";
  }));
  EXPECT_TRUE(StopProgramProcesses(Client(), kQuick));
  std::this_thread::sleep_for(100ms);  // a signal sent in error would have landed by now
  EXPECT_FALSE(process.HasEnded());
}

INSTANTIATE_TEST_SUITE_P(
    Programs, LeavesOtherProgramsTest,
    ::testing::Values(
        OtherProgram{"ClientNameInAnotherDirectory",
                     [](const fs::path&, const fs::path& other) {
                       // Same file name as the client, but in the other directory.
                       return std::vector<std::string>{(other / "YarroNetBar").string(), "60"};
                     }},
        OtherProgram{"ClientNameAsArgumentZero",
                     [](const fs::path&, const fs::path&) {
                       // Only argument zero says YarroNetBar; the file that runs is /bin/sleep.
                       return std::vector<std::string>{"/bin/bash", "-c", "exec -a YarroNetBar /bin/sleep 60"};
                     }},
        OtherProgram{"UpdaterOfTheClientDirectory",
                     [](const fs::path& client, const fs::path&) {
                       // The updater sits in the client's own directory but is a different file.
                       return std::vector<std::string>{(client / "YarroNetbarUpdate").string(), "60"};
                     }}),
    [](const ::testing::TestParamInfo<OtherProgram>& row) { return std::string(row.param.name); });

// Another user's client of the same directory is not ours to stop (and as a
// plain user we could not). Needs root to start a process as someone else.
TEST_F(StopProgramTest, LeavesTheClientOfAnotherUserAlone) {
  if (::getuid() != 0) GTEST_SKIP() << "starting a process as another user needs root";
  // Gives group and others read and execute, so the unprivileged user can reach and run the client
  // inside the temporary directory.
  fs::permissions(client_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  const std::string program = Client().string();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    constexpr uid_t kNobody = 65534;
    // Groups are dropped first, then the group id, then the user id, because once setuid has run
    // the process can no longer change the others; 126 and 127 tell a failed identity change apart
    // from a failed exec.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(126);
    ::execl(program.c_str(), program.c_str(), "60", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The error_code overload does not throw while /proc has no exe entry yet; polling goes on until
  // the process runs the client file.
  ASSERT_TRUE(test::PollUntil([&] {
    std::error_code ec;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) == fs::canonical(Client());
  }));
  // Still true: leaving another user's process alone is not a failure.
  EXPECT_TRUE(StopProgramProcesses(Client(), kQuick));
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child is still running, so 0 means the stopper did
  // not end it.
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "still running";
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
}

}  // namespace
}  // namespace yarro
