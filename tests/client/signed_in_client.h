// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/main_window.h"
#include "client/state/client_state.h"
#include "platform/ui/string_table.h"
#include "platform/ui/window_messages.h"
#include "protocol/md5.h"
#include "resources/client/client_strings.h"
#include "tests/support/exit_recorder.h"
#include "tests/support/message_box_script.h"
#include "tests/support/program_run.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scoped_env.h"
#include "tests/support/stand_in_browser.h"
#include "tests/support/temp_dir.h"
#include "tests/support/when_modal.h"

namespace yarro::test {

// The fixture of the tests that need a signed-in client window: the
// reference gateway server on 127.0.0.1 with one account, the settings
// store, the autostart entry and the runtime directory in a temporary home,
// message boxes answered, the process end observed, browsers without an
// engine. The window signs in through the real sign-in dialog, as a
// relogin start does. Needs GATEWAYD_BINARY.
class SignedInClientTest : public ::testing::Test {
 protected:
  static constexpr const char* kAccount = "cafe_01";
  static constexpr const char* kPassword = "secret1";

  void SetUp() override {
    SetProgramStrings(ClientStrings());
    ASSERT_EQ(Admin({"account", "add", "--db", db_, kAccount, kPassword}), 0);
  }

  int Admin(std::vector<std::string> args) {
    args.insert(args.begin(), GATEWAYD_BINARY);
    return RunProgram(args).exitCode;
  }
  void Set(const std::string& key, const std::string& value) {
    ASSERT_EQ(Admin({"set", "--db", db_, key, value}), 0);
  }
  std::string Status() { return RunProgram({GATEWAYD_BINARY, "status", "--db", db_}).output; }

  // Starts the server (once) and points the client at it.
  void StartServer() {
    if (server_) return;
    server_ = std::make_unique<GatewayServerProcess>(GATEWAYD_BINARY, db_);
    ASSERT_NE(server_->port(), 0);
    env_.Set("YARRO_GATEWAY", server_->address());
  }

  // A new ClientState and a window signed in by a relogin start; the
  // version check is left to the test (OnSignedIn).
  void SignIn() {
    StartServer();
    state_ = std::make_unique<ClientState>();
    ReloginRequest relogin;
    relogin.requested = true;
    std::snprintf(relogin.account, sizeof relogin.account, "%s", kAccount);
    Md5(reinterpret_cast<const std::uint8_t*>(kPassword), std::strlen(kPassword), relogin.hash);
    state_->SetRelogin(relogin);
    window_ = std::make_unique<MainWindow>(*state_);
    window_->Initialise();
    // Should the sign-in go wrong, its dialog is closed rather than left up.
    WhenModal<QDialog> giveUp([](QDialog* dialog) { QTimer::singleShot(30000, dialog, &QDialog::reject); });
    ASSERT_EQ(window_->RunSignIn(), IDOK);
  }

  // Signed in and through the version check, as the program runs it.
  void SignInAndEnter() {
    SignIn();
    window_->OnSignedIn();
    ASSERT_TRUE(WaitUntil([&] { return window_->HasEnteredSignedIn(); }));
  }

  TempDir dir_;
  ScopedEnv env_{{"YARRO_HOME", (dir_ / "home").string()},
                 {"XDG_CONFIG_HOME", (dir_ / "config").string()},
                 {"XDG_RUNTIME_DIR", dir_.path().string()},
                 {"YARRO_ONLINE", "0"},
                 {"YARRO_PORTAL_URL", "http://127.0.0.1:9"}};
  std::string db_ = (dir_ / "gateway.db").string();
  StandInBrowsers browsers_;
  MessageBoxScript boxes_;
  ExitRecorder exits_;
  std::unique_ptr<GatewayServerProcess> server_;
  std::unique_ptr<ClientState> state_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace yarro::test
