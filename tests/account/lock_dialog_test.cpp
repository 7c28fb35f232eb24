// SPDX-License-Identifier: MIT
// The lock dialog over a session signed in at the reference gateway server
// on 127.0.0.1, with a plain window standing in for the main window and its
// tray icon.
#include "account/lock_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "client/state/client_state.h"
#include "controls/skin_button.h"
#include "controls/skin_edit.h"
#include "platform/ui/gbk_text.h"
#include "platform/ui/string_table.h"
#include "platform/ui/window_messages.h"
#include "resources/client/client_strings.h"
#include "resources/client/client_windows.h"
#include "tests/support/message_box_script.h"
#include "tests/support/program_run.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/when_modal.h"

namespace yarro {
namespace {

constexpr const char* kAccount = "cafe_01";
constexpr const char* kPassword = "secret1";
// The tip shared by the main tray icon and the dialog's own tray icon.
const QString kTip = QString::fromUtf8("双击恢复原窗口");

// Each test adds an account to a fresh database and starts the gateway server on it. It then signs
// in, marks the client locked, and shows a main window with a tray icon for the dialog to take
// over.
class LockDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installs the client's strings first, so the dialog's texts come from ClientStrings.
    SetProgramStrings(ClientStrings());
    // Adds the account through the gateway binary's command line before the server opens the
    // database; a non-zero exit ends the test.
    ASSERT_EQ(test::RunProgram({GATEWAYD_BINARY, "account", "add", "--db", db_, kAccount, kPassword}).exitCode, 0);
    server_ = std::make_unique<test::GatewayServerProcess>(GATEWAYD_BINARY, db_);
    // A port of 0 means the server did not come up.
    ASSERT_NE(server_->port(), 0);
    env_.Set("YARRO_GATEWAY", server_->address());
    state_ = std::make_unique<ClientState>();
    // The session's account and hashes are what the dialog reads; the
    // server's answer goes to no window.
    ASSERT_NE(state_->Session().StartSignIn(0, kAccount, kPassword, static_cast<std::uint32_t>(std::strlen(kPassword)),
                                            nullptr),
              0u);
    // Starting locked; only a correct unlock should clear this flag.
    state_->SetLocked(true);
    // Counts how many times held popups are released. A correct unlock should release them exactly
    // once; Esc or a wrong password should release nothing.
    state_->SetHeldPopupsRelease([this] { ++releases_; });
    // Icon id 1 with IDI_CLIENT and kTip; the dialog's own tray icon is expected to copy these
    // three values.
    mainTray_.Add(1, IDI_CLIENT, kTip, {});
    state_->SetMainTrayIcon(&mainTray_);
    // Shown, so the tests can see the dialog hide it.
    mainWindow_.show();
  }
  // Clears any tray-host override so the next test uses the real host check.
  void TearDown() override { TrayIcon::OverrideHostAvailable(std::nullopt); }

  static SkinEdit* Password(LockDialog& dialog) { return ControlById<SkinEdit>(&dialog, IDC_LOCK_PASSWORD); }

  // Runs the dialog modally with `act` run on it once it is up; a dialog
  // still up after 30 s is ended with 99.
  static int Run(LockDialog& dialog, std::function<void(LockDialog*)> act) {
    // Arranges for `act` to run once the dialog is modal.
    test::WhenModal<LockDialog> whenUp(std::move(act));
    // If `act` leaves the dialog open, it is ended after 30000 ms with 99, a value distinct from
    // IDOK and IDCANCEL.
    QTimer::singleShot(30000, &dialog, [&dialog] { dialog.done(99); });
    return dialog.exec();
  }

  test::TempDir dir_;
  // Declared after dir_ because it reads dir_'s paths. It points the home, config and runtime
  // directories into the temporary directory.
  test::ScopedEnv env_{{"YARRO_HOME", (dir_ / "home").string()},
                       {"XDG_CONFIG_HOME", (dir_ / "config").string()},
                       {"XDG_RUNTIME_DIR", dir_.path().string()}};
  // The gateway database, inside the temporary directory so each test starts with a fresh file.
  std::string db_ = (dir_ / "gateway.db").string();
  // Collects the message boxes shown during the test; tests read them back through shown().
  test::MessageBoxScript boxes_;
  std::unique_ptr<test::GatewayServerProcess> server_;
  std::unique_ptr<ClientState> state_;
  QWidget mainWindow_;
  TrayIcon mainTray_;
  int releases_ = 0;
};

// Opening the dialog hides the main window and its tray icon and adds the dialog's own icon with
// the same id, icon and tip. It also starts the timer that keeps the owner hidden.
TEST_F(LockDialogTest, OpensOverTheHiddenMainWindowWithItsOwnTrayIcon) {
  LockDialog dialog(&mainWindow_);
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("程序已锁定"));
  EXPECT_EQ(ControlById<QLabel>(&dialog, IDC_LOCK_NOTICE)->text(), QString::fromUtf8("本程序正在运行中,且已被锁定. "));
  auto* account = ControlById<SkinEdit>(&dialog, IDC_LOCK_ACCOUNT);
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(account->text(), kAccount);
  EXPECT_TRUE(account->isReadOnly());
  EXPECT_EQ(Password(dialog)->echoMode(), QLineEdit::Password);
  EXPECT_NE(ControlById<SkinButton>(&dialog, IDC_UNLOCK), nullptr);

  EXPECT_FALSE(mainWindow_.isVisible());
  EXPECT_FALSE(mainTray_.IsPresent());
  EXPECT_TRUE(dialog.Tray().IsPresent());
  EXPECT_EQ(dialog.Tray().Id(), 1u);
  EXPECT_EQ(dialog.Tray().IconId(), IDI_CLIENT);
  EXPECT_EQ(dialog.Tray().Tip(), kTip);
  EXPECT_TRUE(dialog.HideOwnerTimer().isActive());
  // How the main window reaches it while locked.
  EXPECT_EQ(dynamic_cast<ConnectionStateReceiver*>(state_->LockDialog()), &dialog);
}

TEST_F(LockDialogTest, WrongPasswordKeepsTheLockAndTheRightOneLiftsIt) {
  LockDialog dialog(&mainWindow_);
  QSignalSpy attempts(&dialog, &LockDialog::UnlockAttempted);
  bool stayedUp = false;
  const int result = Run(dialog, [&](LockDialog* up) {
    QTest::keyClicks(Password(*up), "secret2");
    QTest::keyClick(Password(*up), Qt::Key_Return);
    // After the wrong password the dialog stays up, the password field is cleared, and focus
    // returns to it.
    stayedUp = up->isVisible() && Password(*up)->text().isEmpty() && Password(*up)->hasFocus();
    EXPECT_EQ(attempts.count(), 1);
    EXPECT_TRUE(state_->Locked());
    EXPECT_EQ(releases_, 0);
    QTest::keyClicks(Password(*up), kPassword);
    ControlById<SkinButton>(up, IDC_UNLOCK)->click();
  });
  EXPECT_TRUE(stayedUp);
  // One box for the one wrong attempt, owned by the dialog.
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].text(), QString::fromUtf8("密码不正确"));
  EXPECT_EQ(boxes_.shown()[0].request.owner, &dialog);

  // A correct unlock ends the dialog with IDOK. It clears the lock, releases held popups once,
  // removes the dialog's icon, stops its timer, and unregisters it from the state.
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(attempts.count(), 2);
  EXPECT_FALSE(state_->Locked());
  EXPECT_EQ(releases_, 1);
  EXPECT_FALSE(dialog.Tray().IsPresent());
  EXPECT_FALSE(dialog.HideOwnerTimer().isActive());
  EXPECT_EQ(state_->LockDialog(), nullptr);
  // Giving the tray icon back is the main window's part.
  EXPECT_FALSE(mainTray_.IsPresent());
}

struct PasswordRow {
  const char* name;
  const char* sessionPassword;  // UTF-8; nullptr: the one signed in with
  const char* typed;            // UTF-8
  bool unlocks;
};

class LockPasswordTest : public LockDialogTest, public ::testing::WithParamInterface<PasswordRow> {};

TEST_P(LockPasswordTest, OnlyTheCurrentPasswordUnlocks) {
  const PasswordRow& row = GetParam();
  // A password change accepted by the server changes the session's hashes.
  if (row.sessionPassword != nullptr) state_->Session().AcceptNewPassword(ToGbk(QString::fromUtf8(row.sessionPassword)));
  LockDialog dialog(&mainWindow_);
  dialog.show();
  Password(dialog)->setText(QString::fromUtf8(row.typed));
  // Called directly without exec(); result() then holds the value the dialog ended with, or 0 if
  // it did not end.
  dialog.Unlock();
  EXPECT_EQ(dialog.result() == IDOK, row.unlocks);
  EXPECT_EQ(state_->Locked(), !row.unlocks);
  // A failed attempt shows exactly one message box; a success shows none.
  EXPECT_EQ(boxes_.shown().size(), row.unlocks ? 0u : 1u);
}

// With a 19-character session password, typing 22 characters still unlocks, because only the first
// 19 are compared. With a 20-character session password, typing all 20 fails, because 19 are
// compared against 20.
INSTANTIATE_TEST_SUITE_P(
    Passwords, LockPasswordTest,
    ::testing::Values(PasswordRow{"signed_in_password", nullptr, "secret1", true},
                      PasswordRow{"other_password", nullptr, "secret2", false},
                      PasswordRow{"empty", nullptr, "", false},
                      PasswordRow{"old_after_change", "newpass9", "secret1", false},
                      PasswordRow{"new_after_change", "newpass9", "newpass9", true},
                      // Compared as GBK bytes, as the server holds it.
                      PasswordRow{"chinese_as_gbk", "网吧密码", "网吧密码", true},
                      // Only the first 19 characters are read.
                      PasswordRow{"first_nineteen_read", "abcdefghijklmnopqrs", "abcdefghijklmnopqrsTUV", true},
                      PasswordRow{"twentieth_never_read", "abcdefghijklmnopqrst", "abcdefghijklmnopqrst", false}),
    [](const ::testing::TestParamInfo<PasswordRow>& row) { return std::string(row.param.name); });

// Going offline switches only the dialog's icon to IDI_OFFLINE and keeps the tip. The hidden main
// tray icon is left unchanged, still on IDI_CLIENT.
TEST_F(LockDialogTest, ConnectionStateTurnsOnlyTheDialogsIcon) {
  LockDialog dialog(&mainWindow_);
  ConnectionStateReceiver* receiver = dynamic_cast<ConnectionStateReceiver*>(state_->LockDialog());
  ASSERT_NE(receiver, nullptr);
  receiver->SetConnectionOnline(false);
  EXPECT_TRUE(dialog.Tray().IsPresent());
  EXPECT_EQ(dialog.Tray().IconId(), IDI_OFFLINE);
  EXPECT_EQ(dialog.Tray().Tip(), kTip);
  EXPECT_FALSE(mainTray_.IsPresent());
  EXPECT_EQ(mainTray_.IconId(), IDI_CLIENT);
  receiver->SetConnectionOnline(true);
  EXPECT_EQ(dialog.Tray().IconId(), IDI_CLIENT);
  EXPECT_EQ(dialog.Tray().Tip(), kTip);
}

TEST_F(LockDialogTest, OnlyEscEndsItWithoutUnlocking) {
  LockDialog dialog(&mainWindow_);
  QSignalSpy attempts(&dialog, &LockDialog::UnlockAttempted);
  bool survivedCloseBox = false;
  const int result = Run(dialog, [&](LockDialog* up) {
    // The close box is ignored, so the dialog is still visible afterwards.
    up->close();
    survivedCloseBox = up->isVisible();
    QTest::keyClick(Password(*up), Qt::Key_Escape);
  });
  EXPECT_TRUE(survivedCloseBox);
  // Esc ends the dialog with IDCANCEL but keeps the lock. It counts no attempt, releases nothing,
  // removes the icon and stops the timer.
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(state_->Locked());
  EXPECT_EQ(attempts.count(), 0);
  EXPECT_EQ(releases_, 0);
  // The next dialog brings its own icon and timer.
  EXPECT_FALSE(dialog.Tray().IsPresent());
  EXPECT_FALSE(dialog.HideOwnerTimer().isActive());
  EXPECT_EQ(state_->LockDialog(), nullptr);
}

class LockMinimiseTest : public LockDialogTest, public ::testing::WithParamInterface<bool> {};

// With a tray host, minimising hides the dialog; without one, it stays visible but minimised. A
// single click on the icon is ignored, and a double click restores the dialog while the main
// window stays hidden.
TEST_P(LockMinimiseTest, MinimiseHidesOrMinimisesAndTheTrayBringsItBack) {
  const bool trayHost = GetParam();
  TrayIcon::OverrideHostAvailable(trayHost);
  LockDialog dialog(&mainWindow_);
  bool putAway = false;
  bool ignoredSingleClick = false;
  bool broughtBack = false;
  const int result = Run(dialog, [&](LockDialog* up) {
    up->showMinimized();
    // Polls for up to 10000 ms until the dialog reaches the expected put-away state.
    putAway = test::WaitUntil([&] { return trayHost ? !up->isVisible() : (up->isVisible() && up->isMinimized()); },
                              10000);
    QCoreApplication::processEvents();  // nothing more happens to it
    putAway = putAway && (trayHost ? !up->isVisible() : (up->isVisible() && up->isMinimized()));
    // The rest from the dialog's own loop, which must still be running.
    QTimer::singleShot(100, up, [&, up] {
      up->Tray().Click(WM_LBUTTONUP);
      ignoredSingleClick = trayHost ? !up->isVisible() : up->isMinimized();
      // The restoring click is a left double click with a tray host and a right double click
      // without one.
      up->Tray().Click(trayHost ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK);
      broughtBack = up->isVisible() && !up->isMinimized() && !mainWindow_.isVisible();
      QTest::keyClick(Password(*up), Qt::Key_Escape);
    });
  });
  EXPECT_TRUE(putAway);
  EXPECT_TRUE(ignoredSingleClick);
  EXPECT_TRUE(broughtBack);
  // Put away, the dialog was still running: only Esc ended it.
  EXPECT_EQ(result, IDCANCEL);
}

// Runs the minimise test both with and without a tray host, naming each case.
INSTANTIATE_TEST_SUITE_P(TrayHost, LockMinimiseTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& row) {
                           return std::string(row.param ? "with_tray_host" : "without_tray_host");
                         });

TEST_F(LockDialogTest, TimerHidesTheMainWindowAgain) {
  LockDialog dialog(&mainWindow_);
  dialog.show();
  mainWindow_.show();
  // The main window was shown again after the dialog opened; the hide-owner timer must hide it
  // within 30000 ms.
  EXPECT_TRUE(test::WaitUntil([&] { return !mainWindow_.isVisible(); }, 30000));
}

}  // namespace
}  // namespace yarro
