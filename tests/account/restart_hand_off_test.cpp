// SPDX-License-Identifier: MIT
// The restart hand-off inside the test process: a ClientState signed in to
// the reference gateway server on 127.0.0.1, holding the single-instance
// lock in a temporary runtime directory, with its history file open; a
// stand-in program records how the new copy was started.
#include "account/restart_hand_off.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "client/state/client_state.h"
#include "platform/instance_lock.h"
#include "platform/ui/string_table.h"
#include "platform/ui/tray_icon.h"
#include "protocol/md5.h"
#include "resources/client/client_strings.h"
#include "resources/client/client_windows.h"
#include "tests/support/child_process.h"
#include "tests/support/exit_recorder.h"
#include "tests/support/file_contents.h"
#include "tests/support/program_run.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

constexpr const char* kAccount = "cafe_01";
// MD5 8720a778f807ac09...: byte 6 is 0x07, so a lost leading zero shows.
constexpr const char* kPassword = "s3cret_x";

// The digits written independently of the code under test.
std::string Hex(const std::uint8_t* bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < kMd5DigestSize; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

std::string HashTextOf(const std::string& password) {
  std::uint8_t hash[kMd5DigestSize] = {};
  Md5(password.data(), password.size(), hash);
  return Hex(hash);
}

class RestartHandOffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramStrings(ClientStrings());
    ASSERT_EQ(test::RunProgram({GATEWAYD_BINARY, "account", "add", "--db", db_, kAccount, kPassword}).exitCode, 0);
    server_ = std::make_unique<test::GatewayServerProcess>(GATEWAYD_BINARY, db_, std::vector<std::string>{},
                                                           serverLog_.string());
    ASSERT_NE(server_->port(), 0);
    env_.Set("YARRO_GATEWAY", server_->address());

    state_ = std::make_unique<ClientState>();
    ASSERT_EQ(state_->SingleInstance().Acquire(LockName()), InstanceLock::Result::kAcquired);
    ASSERT_NE(state_->Session().StartSignIn(0, kAccount, kPassword, static_cast<std::uint32_t>(std::strlen(kPassword)),
                                            nullptr),
              0u);
    ASSERT_TRUE(test::WaitUntil([&] {
      return test::ReadFile(serverLog_).find(std::string("signin ") + kAccount) != std::string::npos;
    }));
    ASSERT_NE(test::ReadFile(serverLog_).find("result=0"), std::string::npos) << test::ReadFile(serverLog_);

    window_.setWindowTitle("Yarro网吧网关");
    window_.show();
    state_->SetMainWindow(&window_);
    ASSERT_TRUE(tray_.Add(1, IDI_CLIENT, "Yarro网吧网关", {}));
    state_->SetMainTrayIcon(&tray_);
    ASSERT_TRUE(state_->Log().Open((dir_ / "message.log").string(), kAccount));
  }

  static std::string LockName() { return ClientStrings().Text(IDS_INSTANCE_MUTEX).toStdString(); }

  // A stand-in for the client: writes its arguments (one a line), whether
  // the single-instance lock was free when it started, and its standard
  // input; the record appears whole once all three are written.
  std::filesystem::path InstallRecorder() {
    const std::string lockFile = InstanceLock::RuntimeDirectory() + "/" + LockName();
    test::WriteScript(program_,
                      "{ printf '%s\\n' \"$@\"; echo ==; "
                      "if flock -n '" + lockFile + "' true; then echo lock-free; else echo lock-held; fi; "
                      "echo ==; cat; } > '" + record_.string() + ".tmp'\n"
                      "mv '" + record_.string() + ".tmp' '" + record_.string() + "'");
    return program_;
  }

  std::string WaitForRecord() {
    EXPECT_TRUE(test::PollUntil([&] { return std::filesystem::exists(record_); }));
    return test::ReadFile(record_);
  }

  // The process was ended with code 0, and nothing of it is left that the
  // new copy would trip over or that would outlive it.
  void ExpectEnded() {
    EXPECT_EQ(exits_.codes(), std::vector<int>{0});
    EXPECT_FALSE(window_.isVisible());
    EXPECT_FALSE(tray_.IsPresent());
    EXPECT_FALSE(state_->SingleInstance().Held());
    EXPECT_FALSE(state_->Log().IsOpen());
    InstanceLock second;
    EXPECT_EQ(second.Acquire(LockName()), InstanceLock::Result::kAcquired);
  }

  test::TempDir dir_;
  test::ScopedEnv env_{{"YARRO_HOME", (dir_ / "home").string()},
                       {"XDG_CONFIG_HOME", (dir_ / "config").string()},
                       {"XDG_RUNTIME_DIR", dir_.path().string()}};
  std::string db_ = (dir_ / "gateway.db").string();
  std::filesystem::path serverLog_ = dir_ / "server.log";
  std::filesystem::path program_ = dir_ / "YarroNetBar";
  std::filesystem::path record_ = dir_ / "record";
  test::ExitRecorder exits_;
  std::unique_ptr<test::GatewayServerProcess> server_;
  std::unique_ptr<ClientState> state_;
  QWidget window_;
  TrayIcon tray_;
};

// The hash handed over is the session's current one: the sign-in's, or the
// new password's once a change was accepted (its MD5 f2a37fe6...7001 0783
// has 0x01 and 0x07 bytes).
struct HashRow {
  const char* name = "";
  const char* newPassword = nullptr;
};

class RestartHashTest : public RestartHandOffTest, public ::testing::WithParamInterface<HashRow> {};

TEST_P(RestartHashTest, StartsReloginWithTheCurrentHashOnInputAfterReleasingTheLock) {
  std::string password = kPassword;
  if (GetParam().newPassword != nullptr) {
    password = GetParam().newPassword;
    state_->Session().AcceptNewPassword(password);
  }
  const std::string digits = HashTextOf(password);
  ASSERT_EQ(digits.size(), 32u);

  RestartForSignIn(InstallRecorder().string());
  ExpectEnded();

  const std::string record = WaitForRecord();
  EXPECT_EQ(record, "-relogin\n" + std::string(kAccount) + "\n-\n==\nlock-free\n==\n" + digits + "\n");
  if (GetParam().newPassword != nullptr) {
    EXPECT_EQ(record.find(HashTextOf(kPassword)), std::string::npos);
  }
  // No sign-out went to the server: the new copy's sign-in replaces the session.
  EXPECT_EQ(test::ReadFile(serverLog_).find("signout"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Hashes, RestartHashTest,
                         ::testing::Values(HashRow{"AfterSignIn", nullptr}, HashRow{"AfterPasswordChange", "changed2"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(RestartHandOffTest, EndsAlsoWhenTheNewCopyCannotStart) {
  RestartForSignIn((dir_ / "missing" / "YarroNetBar").string());
  ExpectEnded();
}

}  // namespace
}  // namespace yarro
