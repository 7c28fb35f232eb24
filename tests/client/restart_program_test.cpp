// SPDX-License-Identifier: MIT
// "重新连接" as the operator sees it: the real client on a virtual X display,
// signed in to the reference gateway server on 127.0.0.1 by a relogin start,
// restarted through its File menu; the new copy signs in by itself with the
// hash it read on a pipe.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/md5.h"
#include "tests/support/child_process.h"
#include "tests/support/client_processes.h"
#include "tests/support/file_contents.h"
#include "tests/support/program_run.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_display.h"

namespace yarro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kAccount = "cafe_01";
constexpr const char* kPassword = "secret1";
constexpr const char* kClientProgram = "YarroNetBar";
constexpr const char* kMainCaption = "^Yarro网吧网关$";
constexpr const char* kLockName = "YarroNetBar_Mutex";

// Ends, by pid, every client this test started that still runs.
struct ClientProcesses {
  fs::path program;
  ~ClientProcesses() {
    for (pid_t pid : test::ProcessesIn(program.parent_path(), program.filename().string())) ::kill(pid, SIGKILL);
  }
};

TEST(RestartProgram, ReconnectStartsASignedInCopyWithTheHashOffTheCommandLine) {
  test::TempDir dir;
  const fs::path program = dir / "client" / kClientProgram;
  fs::create_directories(program.parent_path());
  fs::copy_file(CLIENT_BINARY, program);
  fs::copy_file(LOGIN_WARN_PAGE, program.parent_path() / "login_warn.htm");

  // The old session is never signed out, so the new copy's sign-in must
  // take it over.
  const std::string db = (dir / "gateway.db").string();
  ASSERT_EQ(test::RunProgram({GATEWAYD_BINARY, "account", "add", "--db", db, kAccount, kPassword}).exitCode, 0);
  ASSERT_EQ(test::RunProgram({GATEWAYD_BINARY, "set", "--db", db, "duplicate-sign-in", "kick"}).exitCode, 0);
  const fs::path serverLog = dir / "server.log";
  test::GatewayServerProcess server(GATEWAYD_BINARY, db, {}, serverLog.string());
  ASSERT_NE(server.port(), 0);

  test::XvfbDisplay display;
  ASSERT_TRUE(display.started());
  const fs::path runtime = dir / "run";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  test::ScopedEnv env{{"DISPLAY", display.name()},
                      {"QT_QPA_PLATFORM", "xcb"},
                      {"QTWEBENGINE_DISABLE_SANDBOX", "1"},
                      {"QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox"},
                      {"YARRO_GATEWAY", server.address()},
                      {"YARRO_PORTAL_URL", "http://127.0.0.1:9"},
                      {"YARRO_ONLINE", "0"},
                      {"YARRO_HOME", (dir / "home").string()},
                      {"XDG_CONFIG_HOME", (dir / "config").string()},
                      {"XDG_RUNTIME_DIR", runtime.string()}};

  // The first client: "-relogin ACCOUNT -" with the digits on its standard
  // input (descriptor 3 carries it past the shell, which gives a background
  // command /dev/null otherwise); its exit code is written to a file.
  ClientProcesses leftovers{program};
  const fs::path clientLog = dir / "client.log";
  const fs::path exitFile = dir / "old-client-exit";
  std::vector<std::string> argv = test::IsolationPrefix();
  if (argv.empty()) std::fprintf(stderr, "restart: no process namespace here; running unisolated\n");
  argv.insert(argv.end(), {"/bin/sh", "-c",
                           "exec 3<&0; ( \"$0\" -relogin \"$1\" - <&3 3<&- >>\"$2\" 2>&1; echo $? >\"$3\" ) & "
                           "exec 3<&- </dev/null; while :; do wait; sleep 1; done",
                           program.string(), kAccount, clientLog.string(), exitFile.string()});
  const std::string digits = test::PasswordHashDigits(kPassword);
  test::ChildProcess starter(argv, digits + "\n");
  ASSERT_TRUE(starter.started());
  const auto logs = [&] {
    return "server log:\n" + test::ReadFile(serverLog) + "client log:\n" + test::ReadFile(clientLog);
  };

  std::string window;
  ASSERT_TRUE(test::PollUntil([&] { return !(window = display.VisibleWindows(kMainCaption)).empty(); }, 120s))
      << logs();
  window = window.substr(0, window.find('\n'));
  EXPECT_EQ(test::SuccessfulSignIns(serverLog, kAccount), 1u) << logs();
  const std::vector<pid_t> oldClient = test::ProcessesIn(program.parent_path(), program.filename().string());
  ASSERT_EQ(oldClient.size(), 1u);

  // 文件(&F), then 重新连接(&R)...
  display.Xdotool({"windowfocus", "--sync", window, "key", "--delay", "300", "alt+f", "r"});
  ASSERT_TRUE(test::PollUntil([&] { return test::ProcessEnded(oldClient.front()); }, 60s))
      << "the old client still runs: is 重新连接(&R)... in its 文件(&F) menu?\n"
      << logs();
  EXPECT_TRUE(test::PollUntil([&] { return test::ReadFile(exitFile) == "0\n"; }, 20s)) << test::ReadFile(exitFile);

  std::vector<pid_t> newClient;
  ASSERT_TRUE(test::PollUntil(
      [&] {
        newClient = test::ProcessesIn(program.parent_path(), program.filename().string());
        std::erase_if(newClient, [&](pid_t pid) { return pid == oldClient.front() || test::ProcessEnded(pid); });
        return !newClient.empty();
      },
      60s))
      << logs();
  ASSERT_EQ(newClient.size(), 1u);
  const std::string cmdline = test::ReadFile("/proc/" + std::to_string(newClient.front()) + "/cmdline");
  EXPECT_EQ(cmdline, program.string() + '\0' + "-relogin" + '\0' + kAccount + '\0' + "-" + '\0');
  EXPECT_EQ(cmdline.find(digits), std::string::npos);

  // The new copy signed in by itself, without a sign-out of the old
  // session, shows its main window and holds the single-instance lock.
  EXPECT_TRUE(test::PollUntil([&] { return test::SuccessfulSignIns(serverLog, kAccount) == 2; }, 120s)) << logs();
  EXPECT_EQ(test::CountOf(test::ReadFile(serverLog), "signout"), 0u) << logs();
  EXPECT_TRUE(test::PollUntil([&] { return !display.VisibleWindows(kMainCaption).empty(); }, 60s)) << logs();
  EXPECT_EQ(test::RunProgram({"/usr/bin/flock", "-n", (runtime / kLockName).string(), "/bin/true"}).exitCode, 1)
      << "the new client does not hold the single-instance lock";
}

}  // namespace
}  // namespace yarro
