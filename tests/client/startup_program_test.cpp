// SPDX-License-Identifier: MIT
// YarroNetBar run as a program, twice at once: the second start wakes the
// first over the socket beside the lock and ends, or reports the running
// client when nobody answers. Everything the program touches lies in a
// temporary directory; the portal, gateway and update addresses are a
// closed local port and the machine counts as offline, so no network is
// touched. The second start's message box is looked for, and answered, on a
// virtual display, as an operator would.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "client/instance_messenger.h"
#include "platform/instance_lock.h"
#include "platform/ui/window_messages.h"
#include "tests/support/child_process.h"
#include "tests/support/file_contents.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_display.h"

extern char** environ;

namespace yarro {
namespace {

namespace fs = std::filesystem;

constexpr char kLockName[] = "YarroNetBar_Mutex";
// The caption of the "程序已经在运行" box.
constexpr char kAlreadyRunningCaption[] = "^错误$";

// A local TCP port with nobody behind it: bound, read and let go.
int ClosedLocalPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// A socket file with nobody behind it, as a killed client leaves it.
bool LeaveStaleSocketFile(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound && fs::exists(path);
}

// One start of the client: standard input from /dev/null, standard output
// and error into `log`. Killed by its own id and reaped when the object
// goes, unless it has ended.
class ClientRun {
 public:
  ClientRun(const fs::path& log, const std::vector<std::string>& extraEnvironment = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The extra entries first: the first of two entries of one name is the
    // one a program reads.
    std::vector<std::string> environment = extraEnvironment;
    for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = YARRO_NETBAR_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, envp.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ClientRun() {
    if (pid_ <= 0 || ended_) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ClientRun(const ClientRun&) = delete;
  ClientRun& operator=(const ClientRun&) = delete;

  bool started() const { return pid_ > 0; }

  // Whether it has ended, without reaping it.
  bool HasEnded() {
    if (ended_) return true;
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid_;
  }

  // Its exit code once it has ended on its own within `limit`; -1 when it
  // did not end normally (it is killed then).
  int WaitForExit(std::chrono::seconds limit) {
    if (!test::PollUntil([this] { return HasEnded(); }, limit)) return -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = 0;
  bool ended_ = false;
};

class StartupProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(runtime_.c_str(), 0700), 0);
    const std::string closed = "127.0.0.1:" + std::to_string(ClosedLocalPort());
    env_.Set("XDG_RUNTIME_DIR", runtime_.string());
    env_.Set("XDG_CONFIG_HOME", (root_ / "config").string());
    env_.Set("XDG_CACHE_HOME", (root_ / "cache").string());
    env_.Set("XDG_DATA_HOME", (root_ / "data").string());
    env_.Set("HOME", root_.path().string());
    env_.Set("YARRO_HOME", (root_ / "yarro").string());
    env_.Set("YARRO_PORTAL_URL", "http://" + closed);
    env_.Set("YARRO_UPDATE_URL", "http://" + closed);
    env_.Set("YARRO_GATEWAY", closed);
    env_.Set("YARRO_ONLINE", "0");
    env_.Set("QT_QPA_PLATFORM", "offscreen");
    env_.Set("QTWEBENGINE_DISABLE_SANDBOX", "1");
    env_.Set("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
  }

  std::string SocketPath() const { return (runtime_ / (std::string(kLockName) + ".socket")).string(); }

  // The first start, once it answers WM_ACTIVATE_INSTANCE (its window
  // thread runs the main window by then).
  void StartFirstAndWaitForItsAnswer() {
    first_ = std::make_unique<ClientRun>(root_ / "first.log");
    ASSERT_TRUE(first_->started());
    const bool answered = test::PollUntil(
        [this] {
          return first_->HasEnded() ||
                 SendActivateInstance(SocketPath(), WM_ACTIVATE_INSTANCE) == WM_ACTIVATE_INSTANCE;
        },
        std::chrono::seconds(120));
    ASSERT_TRUE(answered && !first_->HasEnded()) << test::ReadFile(root_ / "first.log");
  }

  // A second start; its exit code and what it wrote.
  std::pair<int, std::string> RunSecond(const std::vector<std::string>& extraEnvironment = {}) {
    ClientRun second(root_ / "second.log", extraEnvironment);
    if (!second.started()) return {-1, ""};
    const int code = second.WaitForExit(std::chrono::seconds(120));
    return {code, test::ReadFile(root_ / "second.log")};
  }

  test::TempDir root_;
  fs::path runtime_ = root_ / "run";
  test::ScopedEnv env_{};
  std::unique_ptr<ClientRun> first_;
};

TEST_F(StartupProgramTest, ASecondStartWakesTheFirstAndEndsSilently) {
  StartFirstAndWaitForItsAnswer();
  const auto [code, output] = RunSecond();
  EXPECT_EQ(code, 0) << output;
  EXPECT_FALSE(first_->HasEnded()) << "the first start runs on";
}

TEST_F(StartupProgramTest, ALockHolderThatDoesNotAnswerIsReportedAsRunning) {
  // The test holds the lock and listens nowhere; the second start runs on a
  // display of its own, where its box is found and answered.
  InstanceLock lock;
  ASSERT_EQ(lock.Acquire(kLockName), InstanceLock::Result::kAcquired);
  test::XvfbDisplay display;
  ASSERT_TRUE(display.started());
  std::string box;
  std::thread answer([&] {
    test::PollUntil([&] { return !(box = display.VisibleWindows(kAlreadyRunningCaption)).empty(); },
                    std::chrono::seconds(60));
    if (!box.empty()) display.Xdotool({"windowfocus", "--sync", box.substr(0, box.find('\n')), "key", "Return"});
  });
  const auto [code, output] = RunSecond({"DISPLAY=" + display.name(), "QT_QPA_PLATFORM=xcb"});
  answer.join();
  EXPECT_FALSE(box.empty()) << "no box captioned 错误: " << output;
  EXPECT_NE(code, 0) << output;
  EXPECT_FALSE(fs::exists(SocketPath())) << "a second start never listens";
}

TEST_F(StartupProgramTest, AStaleSocketFileDoesNotKeepTheNextFirstStartFromBeingWoken) {
  ASSERT_TRUE(LeaveStaleSocketFile(SocketPath()));
  StartFirstAndWaitForItsAnswer();
  const auto [code, output] = RunSecond();
  EXPECT_EQ(code, 0) << output;
}

}  // namespace
}  // namespace yarro
