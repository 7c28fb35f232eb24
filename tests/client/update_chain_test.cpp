// SPDX-License-Identifier: MIT
// The whole update chain as a cafe's machine runs it, with the real
// programs installed in a temporary client directory: the reference gateway
// server offers an update, the client (signing in by itself from its stored
// settings) asks, and is answered OK with xdotool on a virtual display; the
// updater fetches both archives from nginx on 127.0.0.1, stops the client,
// installs the new files and, at its run button, starts the new client,
// which signs in by itself again. The updater is only watched from outside:
// its command line, its window, the files it installs, the processes it
// stops and starts, and the server's log.
//
// The updater stops only clients run from its own directory, by this user;
// the programs still run in a process namespace of their own where
// unshare(1) allows it, so that whatever the chain starts ends with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <thread>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/ui/dialog_template.h"
#include "protocol/md5.h"
#include "resources/updater/updater_resources.h"
#include "tests/support/child_process.h"
#include "tests/support/client_processes.h"
#include "tests/support/file_contents.h"
#include "tests/support/nginx_server.h"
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
constexpr const char* kUpdaterProgram = "YarroNetbarUpdate";
constexpr const char* kHelperProgram = "YarroNetbar_Manage";
constexpr const char* kMarker = "update-marker.txt";

// The server sends the update argument in GBK: "1.5 新版".
constexpr const char* kArgumentUtf8 = "1.5 新版";
const std::string kArgumentGbk = "1.5 \xD0\xC2\xB0\xE6";

// Captions: the update question, the updater's window, the main window.
constexpr const char* kQuestionCaption = "^Yarro网吧网关提示$";
constexpr const char* kUpdaterCaption = "^Yarro网吧智能升级$";
constexpr const char* kMainCaption = "^Yarro网吧网关$";

void Copy(const fs::path& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// Ends, by pid, every process still running from the client directory (the
// clients, the updater, the refresh helper): those this test started.
struct ClientDirectoryProcesses {
  fs::path directory;
  ~ClientDirectoryProcesses() {
    for (pid_t pid : test::ProcessesIn(directory)) ::kill(pid, SIGKILL);
  }
};

TEST(UpdateChain, ClientHandsOverTheUpdaterInstallsAndTheNewClientSignsIn) {
  test::TempDir dir;
  const fs::path clientDir = dir / "client";

  // The gateway server offers an optional update. The old session is never
  // signed out (the updater stops the client), so a second sign-in of the
  // account takes it over.
  const std::string db = (dir / "gateway.db").string();
  ASSERT_EQ(test::RunProgram({GATEWAYD_BINARY, "account", "add", "--db", db, kAccount, kPassword}).exitCode, 0);
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"update-available", "1"},
           {"update-argument", kArgumentUtf8},
           {"update-mandatory", "0"},
           {"duplicate-sign-in", "kick"}}) {
    ASSERT_EQ(test::RunProgram({GATEWAYD_BINARY, "set", "--db", db, key, value}).exitCode, 0) << key;
  }
  const fs::path serverLog = dir / "server.log";
  test::GatewayServerProcess server(GATEWAYD_BINARY, db, {}, serverLog.string());
  ASSERT_NE(server.port(), 0);

  // The update server: update.zip carries a new client build and a marker
  // file, manage.zip the updater's replacement, laid out and zipped as the
  // README's "Publishing an update" shows.
  const fs::path stage = dir / "stage";
  Copy(CLIENT_BINARY, stage / "update" / kClientProgram);
  test::WriteFile(stage / "update" / kMarker, "new build\n");
  Copy(UPDATER_BINARY, stage / "manage" / kUpdaterProgram);
  fs::create_directories(dir / "site" / "gateway");
  ASSERT_EQ(test::RunProgram({"/bin/sh", "-c",
                              "cd \"$0\" && zip -qr \"$1/update.zip\" update && zip -qr \"$1/manage.zip\" manage",
                              stage.string(), (dir / "site" / "gateway").string()})
                .exitCode,
            0);
  test::NginxServer site(dir / "site");
  ASSERT_TRUE(site.started());

  // The installed programs, side by side.
  Copy(CLIENT_BINARY, clientDir / kClientProgram);
  Copy(UPDATER_BINARY, clientDir / kUpdaterProgram);
  Copy(MANAGE_BINARY, clientDir / kHelperProgram);
  Copy(LOGIN_WARN_PAGE, clientDir / "login_warn.htm");
  fs::create_directories(clientDir / "images");

  test::XvfbDisplay display;
  ASSERT_TRUE(display.started());
  fs::create_directories(dir / "run");
  fs::permissions(dir / "run", fs::perms::owner_all);
  test::ScopedEnv env{{"DISPLAY", display.name()},
                      {"QT_QPA_PLATFORM", "xcb"},
                      {"QTWEBENGINE_DISABLE_SANDBOX", "1"},
                      {"QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox"},
                      {"YARRO_GATEWAY", server.address()},
                      {"YARRO_PORTAL_URL", site.baseUrl()},
                      {"YARRO_UPDATE_URL", site.baseUrl()},
                      {"YARRO_ONLINE", "1"},
                      {"YARRO_HOME", (dir / "home").string()},
                      {"XDG_CONFIG_HOME", (dir / "config").string()},
                      {"XDG_RUNTIME_DIR", (dir / "run").string()}};

  // Stored settings of a client that signed in before with automatic
  // sign-in: it signs in by itself, and so does the new one.
  {
    auto key = RegistryKey::Create("SOFTWARE\\Calvex\\YarroNetbar\\History");
    ASSERT_TRUE(key.has_value());
    std::uint8_t hash[kMd5DigestSize];
    Md5(reinterpret_cast<const std::uint8_t*>(kPassword), std::strlen(kPassword), hash);
    ASSERT_TRUE(key->SetString("count", "1") && key->SetString("1", kAccount) &&
                key->SetString("LastAccout", kAccount) &&
                key->SetString("LastPwdLength", std::to_string(std::strlen(kPassword))) &&
                key->SetBinary("LastPasswd", hash, sizeof hash) && key->SetString("AutoLogin", "1"));
  }

  ClientDirectoryProcesses leftovers{clientDir};
  const fs::path clientLog = dir / "client.log";
  std::vector<std::string> argv = test::IsolationPrefix();
  if (argv.empty()) std::fprintf(stderr, "update chain: no process namespace here; running unisolated\n");
  argv.insert(argv.end(), {"/bin/sh", "-c", "\"$0\" >\"$1\" 2>&1 & while :; do wait; sleep 1; done",
                           (clientDir / kClientProgram).string(), clientLog.string()});
  test::ChildProcess starter(argv);
  ASSERT_TRUE(starter.started());
  const auto logs = [&] {
    return "server log:\n" + test::ReadFile(serverLog) + "client log:\n" + test::ReadFile(clientLog);
  };

  // Signed in by itself, version checked: the question is up.
  std::string question;
  ASSERT_TRUE(test::PollUntil([&] { return !(question = display.VisibleWindows(kQuestionCaption)).empty(); }, 120s))
      << logs();
  question = question.substr(0, question.find('\n'));
  EXPECT_EQ(test::SuccessfulSignIns(serverLog, kAccount), 1u) << logs();
  EXPECT_NE(test::ReadFile(serverLog).find(std::string("version check of ") + kAccount), std::string::npos);
  const std::vector<pid_t> oldClient = test::ProcessesIn(clientDir, kClientProgram);
  ASSERT_EQ(oldClient.size(), 1u);

  // OK (the question's default button).
  display.Xdotool({"windowfocus", "--sync", question, "key", "Return"});

  // The updater runs from the client directory with "-" and the argument's
  // GBK bytes as its one argument.
  std::vector<pid_t> updater;
  ASSERT_TRUE(test::PollUntil([&] { return !(updater = test::ProcessesIn(clientDir, kUpdaterProgram)).empty(); }, 60s))
      << logs();
  EXPECT_EQ(test::ReadFile("/proc/" + std::to_string(updater.front()) + "/cmdline"),
            (clientDir / kUpdaterProgram).string() + '\0' + "-" + kArgumentGbk + '\0');

  // It fetches both archives, stops the old client and installs the new
  // files beside it.
  std::string updaterWindow;
  ASSERT_TRUE(test::PollUntil([&] { return !(updaterWindow = display.VisibleWindows(kUpdaterCaption)).empty(); }, 60s));
  updaterWindow = updaterWindow.substr(0, updaterWindow.find('\n'));
  EXPECT_TRUE(test::PollUntil([&] { return test::ProcessEnded(oldClient.front()); }, 60s)) << "the old client still runs";
  ASSERT_TRUE(test::PollUntil([&] { return test::ReadFile(clientDir / kMarker) == "new build\n"; }, 60s));
  const std::string access = test::ReadFile(site.accessLog());
  EXPECT_EQ(test::CountOf(access, "GET /gateway/update.zip"), 1u) << access;
  EXPECT_EQ(test::CountOf(access, "GET /gateway/manage.zip"), 1u) << access;

  // The new client finds no update to offer. The run button starts it: it
  // is pressed (at its place in the updater's window) until the updater has
  // gone, since it shows only once the last file is in.
  ASSERT_EQ(test::RunProgram({GATEWAYD_BINARY, "set", "--db", db, "update-available", "0"}).exitCode, 0);
  const auto& controls = UpdateDialogTemplate().controls;
  const auto run = std::find_if(controls.begin(), controls.end(),
                                [](const ControlTemplate& row) { return row.id == IDC_RUN_CLIENT; });
  ASSERT_NE(run, controls.end());
  const QPoint button = DialogUnitsToPixels(run->rect).center();
  EXPECT_TRUE(test::PollUntil(
      [&] {
        if (test::ProcessEnded(updater.front())) return true;
        display.Xdotool({"mousemove", "--window", updaterWindow, std::to_string(button.x()),
                         std::to_string(button.y()), "click", "1"});
        std::this_thread::sleep_for(1s);
        return test::ProcessEnded(updater.front());
      },
      60s))
      << "the run button did not end the updater";

  // The new client runs from the client directory and signs in by itself.
  std::vector<pid_t> newClient;
  EXPECT_TRUE(test::PollUntil(
      [&] {
        newClient = test::ProcessesIn(clientDir, kClientProgram);
        std::erase_if(newClient, [&](pid_t pid) { return pid == oldClient.front() || test::ProcessEnded(pid); });
        return !newClient.empty();
      },
      60s));
  EXPECT_TRUE(test::PollUntil([&] { return test::SuccessfulSignIns(serverLog, kAccount) == 2; }, 120s)) << logs();
  EXPECT_TRUE(test::PollUntil([&] { return !display.VisibleWindows(kMainCaption).empty(); }, 60s)) << logs();
  EXPECT_FALSE(fs::exists(clientDir / "update")) << "the run button removes the update directory";
}

}  // namespace
}  // namespace yarro
