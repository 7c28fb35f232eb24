// SPDX-License-Identifier: MIT
// YarroNetBar as a program, as an operator's desktop would run it: the real
// binary on a virtual X display, the reference gateway server and the
// portal pages (nginx) on 127.0.0.1, driven with xdotool.
#include <gtest/gtest.h>

#include <sys/wait.h>


#include "tests/support/child_process.h"
#include "tests/support/client_processes.h"
#include "tests/support/nginx_server.h"
#include "tests/support/program_run.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_display.h"

namespace yarro {
namespace {

// The main window and the message boxes carry this caption; the sign-in
// dialog's is longer, so the pattern is anchored.
constexpr const char* kMainCaption = "^Yarro网吧网关$";

TEST(ClientProgram, ReloginStartSignsInKeepsAliveAndEndsOnForcedSignOut) {
  test::TempDir dir;
  const std::string db = (dir / "gateway.db").string();
  ASSERT_EQ(test::RunProgram({GATEWAYD_BINARY, "account", "add", "--db", db, "cafe_01", "secret1"}).exitCode, 0);
  const auto serverLog = dir / "server.log";
  test::GatewayServerProcess server(GATEWAYD_BINARY, db, {}, serverLog.string());
  ASSERT_NE(server.port(), 0);
  test::NginxServer portal(PORTAL_DIR, "types { text/html html htm shtml; }");
  ASSERT_TRUE(portal.started());
  test::XvfbDisplay display;
  ASSERT_TRUE(display.started());

  std::filesystem::create_directories(dir / "run");
  std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
  test::ScopedEnv env{{"DISPLAY", display.name()},
                      {"QT_QPA_PLATFORM", "xcb"},
                      {"YARRO_GATEWAY", server.address()},
                      {"YARRO_PORTAL_URL", portal.baseUrl()},
                      {"YARRO_ONLINE", "1"},
                      {"YARRO_HOME", (dir / "home").string()},
                      {"XDG_CONFIG_HOME", (dir / "config").string()},
                      {"XDG_RUNTIME_DIR", (dir / "run").string()}};
  // The hash travels on standard input, not on the command line.
  test::ChildProcess client({CLIENT_BINARY, "-relogin", "cafe_01", "-"}, test::PasswordHashDigits("secret1") + "\n");
  ASSERT_TRUE(client.started());

  // Signed in, version checked, kept alive: the main window is up.
  EXPECT_TRUE(test::PollUntil([&] { return !display.VisibleWindows(kMainCaption).empty(); },
                              std::chrono::seconds(60)));
  EXPECT_TRUE(test::PollUntil([&] { return test::ReadFile(serverLog).find("keepalive cafe_01") != std::string::npos; }));
  const std::string log = test::ReadFile(serverLog);
  EXPECT_NE(log.find("signin cafe_01 from 127.0.0.1"), std::string::npos) << log;
  EXPECT_NE(log.find("result=0"), std::string::npos) << log;
  EXPECT_NE(log.find("version check of cafe_01"), std::string::npos) << log;
  EXPECT_FALSE(client.HasEnded());

  // Forced out: the main window hides and the message box takes its
  // caption; once it is answered the client ends by itself.
  ASSERT_EQ(test::RunProgram({GATEWAYD_BINARY, "kick", "--db", db, "--account", "cafe_01"}).exitCode, 0);
  std::string box;
  EXPECT_TRUE(test::PollUntil([&] {
    box = display.VisibleWindows(kMainCaption);
    return !box.empty() && test::ReadFile(serverLog).find("ack of forced sign-out") != std::string::npos;
  }, std::chrono::seconds(30)));
  box = box.substr(0, box.find('\n'));
  display.Xdotool({"windowfocus", "--sync", box, "key", "Return"});
  EXPECT_TRUE(test::PollUntil([&] { return client.HasEnded(); }, std::chrono::seconds(30)));
  const int status = client.Wait();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace yarro
