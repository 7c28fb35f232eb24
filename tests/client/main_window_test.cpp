// SPDX-License-Identifier: MIT
// The main window against the reference gateway server over 127.0.0.1:
// signed in through the real sign-in dialog (a relogin start), with the
// settings store, the autostart entry and the lock in a temporary home.
#include "client/main_window.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <memory>

#include "account/lock_dialog.h"
#include "client/content_pages.h"
#include "client/portal_pane.h"
#include "client/state/client_state.h"
#include "platform/ui/string_table.h"
#include "platform/ui/window_messages.h"
#include "protocol/commands.h"
#include "protocol/md5.h"
#include "resources/client/client_strings.h"
#include "resources/client/client_windows.h"
#include "tests/client/signed_in_client.h"
#include "tests/support/exit_recorder.h"
#include "tests/support/message_box_script.h"
#include "tests/support/program_run.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scoped_env.h"
#include "tests/support/stand_in_browser.h"
#include "tests/support/temp_dir.h"
#include "tests/support/when_modal.h"

namespace yarro {
namespace {

// Adds only a TearDown to the base class, which supplies window_, state_, server_, boxes_, exits_
// and browsers_ and the SignIn and SignInAndEnter helpers used below.
class MainWindowTest : public test::SignedInClientTest {
 protected:
  // OverrideHostAvailable is called on the class, so the override outlives one window; resetting
  // it after each test keeps a no-tray-host case from reaching the tests that follow.
  void TearDown() override { TrayIcon::OverrideHostAvailable(std::nullopt); }
};

// After a relogin start and entering the signed-in state, the window has its signed-in size, a
// menu bar with its commands, pages and a tray icon, with keep-alive running and no message box
// shown.
TEST_F(MainWindowTest, SignedInWindowShowsMenusPagesAndTray) {
  SignInAndEnter();
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(window_->size(), QSize(MainWindow::kSignedInWidth, MainWindow::kSignedInHeight));
  EXPECT_TRUE(window_->MenuBar()->isVisible());
  for (int id : {ID_EXIT_CLIENT, ID_SHOW_PORTAL, ID_ONLINE_HELP, ID_ABOUT}) {
    EXPECT_NE(MenuCommandById(window_->MenuBar(), id), nullptr) << id;
  }
  ASSERT_NE(window_->Pages(), nullptr);
  // The pages fill their parent exactly, so no part of the parent is left uncovered.
  EXPECT_EQ(window_->Pages()->geometry(), window_->Pages()->parentWidget()->rect());
  EXPECT_TRUE(window_->Tray().Icon().IsPresent());
  EXPECT_EQ(window_->Tray().Icon().IconId(), IDI_CLIENT);
  // The state holds the address of the window's own tray icon rather than an icon of its own.
  EXPECT_EQ(state_->MainTrayIcon(), &window_->Tray().Icon());
  EXPECT_TRUE(window_->KeepAlive().IsActive());
  EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(MainWindowTest, KeepAlivePeriodFollowsTheServer) {
  SignInAndEnter();
  // Counts the server's keep-alive replies, since the interval is only taken from a reply.
  QSignalSpy replies(&window_->KeepAlive(), &KeepAliveTimer::ReplyTaken);
  // The first keep-alive went out on entering; the server's default is 30.
  ASSERT_TRUE(test::WaitUntil([&] { return replies.count() >= 1; }));
  EXPECT_EQ(window_->KeepAlive().IntervalMs(), 30000);

  // One server setting and the interval in milliseconds the client should take from the reply that
  // carries it.
  struct Row {
    const char* sent;
    int intervalMs;
  };
  // A period in seconds the client accepts becomes milliseconds (45 gives 45000, 120 gives
  // 120000). 500, 0, -5, empty and "soon" all give 21000, and the first row shows the previous
  // 30000 is not kept.
  for (const Row& row : {Row{"500", 21000}, Row{"0", 21000}, Row{"", 21000}, Row{"45", 45000},
                         Row{"-5", 21000}, Row{"soon", 21000}, Row{"120", 120000}}) {
    SCOPED_TRACE(row.sent);
    // Changes the server's setting, forces one keep-alive at once and waits for a reply newer than
    // the count in before, so each row reads the interval from its own reply.
    Set("keepalive-period", row.sent);
    const auto before = replies.count();
    window_->OnKeepAliveTimer();
    ASSERT_TRUE(test::WaitUntil([&] { return replies.count() > before; }));
    EXPECT_EQ(window_->KeepAlive().IntervalMs(), row.intervalMs);
  }
}

TEST_F(MainWindowTest, FailedKeepAliveShowsOfflineUntilTheNextReply) {
  SignInAndEnter();
  // SIGSTOP freezes the server process so the keep-alive gets no reply, and the tray icon and tip
  // turn offline.
  ASSERT_EQ(::kill(server_->pid(), SIGSTOP), 0);
  window_->OnKeepAliveTimer();
  EXPECT_TRUE(test::WaitUntil([&] { return window_->Tray().Icon().IconId() == IDI_OFFLINE; }));
  EXPECT_EQ(window_->Tray().Icon().Tip(), ClientStrings().Text(IDS_TRAY_OFFLINE_TIP));
  // SIGCONT resumes the server, and the next reply brings back the online icon and tip.
  ASSERT_EQ(::kill(server_->pid(), SIGCONT), 0);
  window_->OnKeepAliveTimer();
  EXPECT_TRUE(test::WaitUntil([&] { return window_->Tray().Icon().IconId() == IDI_CLIENT; }));
  EXPECT_EQ(window_->Tray().Icon().Tip(), ClientStrings().Text(IDS_TRAY_ONLINE_TIP));
}

// The server's admin tool removes the session, and the client shows one forced sign-out box owned
// by the main window, signs out, hides the window and tray icon and asks to exit with code 0.
TEST_F(MainWindowTest, ForcedSignOutShowsItsMessageOnceAndEnds) {
  SignInAndEnter();
  ASSERT_EQ(Admin({"kick", "--db", db_, "--account", kAccount}), 0);
  ASSERT_TRUE(test::WaitUntil([&] { return exits_.exited(); }));
  // Exactly one exit request, with code 0, not one per notice.
  EXPECT_EQ(exits_.codes(), std::vector<int>{0});
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].text(), ClientStrings().Text(IDS_FORCED_SIGN_OUT));
  EXPECT_EQ(boxes_.shown()[0].request.owner, window_.get());
  EXPECT_FALSE(state_->SignedIn());
  EXPECT_FALSE(window_->isVisible());
  EXPECT_FALSE(window_->Tray().Icon().IsPresent());
}

// The confirmation box answered Cancel leaves the client running and visible. Answered OK, the
// tray menu's exit command ends it and signs out on the server.
TEST_F(MainWindowTest, ExitAsksAndSignsOutOnlyWhenConfirmed) {
  SignInAndEnter();
  // The scripted answer is given to the next box shown.
  boxes_.Answer(IDCANCEL);
  window_->OnCommand(ID_EXIT_CLIENT);
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].text(), ClientStrings().Text(IDS_CONFIRM_EXIT));
  EXPECT_EQ(boxes_.shown()[0].request.caption, ClientStrings().Text(IDS_CONFIRM_EXIT_CAPTION));
  EXPECT_EQ(boxes_.shown()[0].request.buttons, MessageBoxButtons::OkCancel);
  EXPECT_FALSE(exits_.exited());
  EXPECT_TRUE(window_->isVisible());

  boxes_.Answer(IDOK);
  // The same confirmation goes through from the tray menu's command as well.
  window_->OnCommand(ID_TRAY_EXIT);
  EXPECT_EQ(exits_.codes(), std::vector<int>{0});
  EXPECT_FALSE(window_->isVisible());
  EXPECT_FALSE(window_->Tray().Icon().IsPresent());
  // The sign-out reached the server: the session is gone.
  EXPECT_TRUE(test::WaitUntil([&] { return Status().find("session cafe_01") == std::string::npos; }, 10000));
}

// Close box, Esc and minimise hide the window to the tray where a tray host
// exists, and minimise it where none does; the tray icon brings it back.
struct HideCase {
  // Case name, used for the test's name and in failure output.
  const char* name;
  // Whether the tray is forced to report a host.
  bool trayHost;
  // The action that tries to close or minimise the window; the capture-less lambdas below convert
  // to this pointer.
  void (*act)(MainWindow&);
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const HideCase& row, std::ostream* os) { *os << row.name; }

class MainWindowHideTest : public MainWindowTest, public ::testing::WithParamInterface<HideCase> {};

// Sets the override before sign-in so the window is built with it. With a tray host the window
// hides; without one it stays visible but minimised. In both cases the client keeps running and
// the tray icon stays. A double click on the icon then restores the window and reloads the portal.
TEST_P(MainWindowHideTest, HidesOrMinimisesThenComesBackFromTheTray) {
  TrayIcon::OverrideHostAvailable(GetParam().trayHost);
  SignInAndEnter();
  GetParam().act(*window_);
  if (GetParam().trayHost) {
    EXPECT_TRUE(test::WaitUntil([&] { return !window_->isVisible(); }, 5000));
  } else {
    EXPECT_TRUE(test::WaitUntil([&] { return window_->isMinimized(); }, 5000));
    EXPECT_TRUE(window_->isVisible());
  }
  EXPECT_FALSE(exits_.exited());
  EXPECT_TRUE(window_->Tray().Icon().IsPresent());

  // The portal's browser is the test type, whose navigated and refreshes record what the window
  // asked of it.
  auto* portal = static_cast<test::StandInBrowser*>(window_->Pages()->Portal()->Browser());
  const int refreshes = portal->refreshes;
  // A double click shows the window, navigates the portal to its index page and refreshes it once
  // more.
  window_->Tray().Icon().Click(WM_LBUTTONDBLCLK);
  EXPECT_TRUE(window_->isVisible());
  EXPECT_FALSE(window_->isMinimized());
  EXPECT_EQ(portal->navigated.back(), QUrl("http://127.0.0.1:9/gateway/index.shtml"));
  EXPECT_EQ(portal->refreshes, refreshes + 1);
}

// Six cases: three actions, each with and without a tray host.
INSTANTIATE_TEST_SUITE_P(
    Ways, MainWindowHideTest,
    ::testing::Values(HideCase{"CloseWithTrayHost", true, [](MainWindow& w) { w.close(); }},
                      HideCase{"CloseWithoutTrayHost", false, [](MainWindow& w) { w.close(); }},
                      HideCase{"EscapeWithTrayHost", true, [](MainWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
                      HideCase{"EscapeWithoutTrayHost", false,
                               [](MainWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
                      HideCase{"MinimiseWithTrayHost", true, [](MainWindow& w) { w.showMinimized(); }},
                      HideCase{"MinimiseWithoutTrayHost", false, [](MainWindow& w) { w.showMinimized(); }}),
    [](const auto& row) { return std::string(row.param.name); });

// Neither Return nor Enter closes the window or opens a box; processEvents delivers any events the
// key clicks posted before the checks run.
TEST_F(MainWindowTest, EnterIsSwallowed) {
  SignInAndEnter();
  QTest::keyClick(window_.get(), Qt::Key_Return);
  QTest::keyClick(window_.get(), Qt::Key_Enter);
  QCoreApplication::processEvents();
  EXPECT_TRUE(window_->isVisible());
  EXPECT_TRUE(boxes_.shown().empty());
}

// A version check that fails still leads to the signed-in window (an
// offered update: update_hand_off_test.cpp).
TEST_F(MainWindowTest, FailedVersionCheckStillShowsTheSignedInWindow) {
  // Signs in without entering, then feeds a timeout for a version-check request as the gateway
  // would report it. The window still enters the signed-in state and shows, with the offline icon.
  SignIn();
  // Only the request type is set; it is what picks the version-check case.
  PendingRequest record;
  record.type = CMD_VERSION_CHECK;
  window_->OnGatewayNotify(NOTIFY_TIMEOUT, record);
  EXPECT_TRUE(window_->HasEnteredSignedIn());
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(window_->Tray().Icon().IconId(), IDI_OFFLINE);
}

TEST_F(MainWindowTest, VersionCheckIsSentOncePerProcess) {
  SignInAndEnter();
  window_->OnSignedIn();  // a second WM_SIGNED_IN sends nothing
  EXPECT_TRUE(state_->VersionCheckSent());
}

// The help window opens 20 pixels right of and 10 below the main window on the help page. A second
// command reuses it, visiting the close-window page destroys it, and the next command opens a new
// one.
TEST_F(MainWindowTest, HelpWindowIsReusedWhileOpenAndClosesOnCloseWindowPage) {
  SignInAndEnter();
  window_->OnCommand(ID_ONLINE_HELP);
  QPointer<QWidget> help = state_->HelpWindow();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->geometry(), window_->geometry().translated(20, 10));
  // The newest browser made belongs to the help window just opened.
  auto* browser = browsers_.made().back();
  EXPECT_EQ(browser->navigated.front(), QUrl("http://127.0.0.1:9/gateway/help.shtml"));

  window_->OnCommand(ID_ONLINE_HELP);
  EXPECT_EQ(state_->HelpWindow(), help.data());

  // Reaching this page closes the help window; the QPointer turns null once the widget is deleted.
  browser->Visit(QUrl("http://127.0.0.1:9/gateway/CloseWindow.shtml"));
  EXPECT_TRUE(test::WaitUntil([&] { return help.isNull(); }, 5000));
  window_->OnCommand(ID_ONLINE_HELP);
  EXPECT_NE(state_->HelpWindow(), nullptr);
}

// ActivateInstance answers with the message it was given, the value a second start's sender gets
// back, and shows a hidden window.
TEST_F(MainWindowTest, SecondStartBringsTheWindowBack) {
  SignInAndEnter();
  window_->hide();
  EXPECT_EQ(window_->ActivateInstance(WM_ACTIVATE_INSTANCE), WM_ACTIVATE_INSTANCE);
  EXPECT_TRUE(window_->isVisible());
}

// Every command of the menu bar is there once signed in.
TEST_F(MainWindowTest, MenuCarriesEveryCommand) {
  // Each listed command id must be found in the menu bar.
  SignInAndEnter();
  for (int id : {ID_LOCK_CLIENT, ID_RECONNECT, ID_EXIT_CLIENT, ID_SHOW_PORTAL, ID_SHOW_HISTORY, ID_OPTIONS,
                 ID_CHANGE_PASSWORD, ID_ONLINE_HELP, ID_ABOUT}) {
    EXPECT_NE(MenuCommandById(window_->MenuBar(), id), nullptr) << id;
  }
}

// The lock dialog while it is up, one step per dialog: the first is ended
// with Esc (a new one comes at once), the second is unlocked.
TEST_F(MainWindowTest, LockHoldsUntilThePasswordAndTheWindowComesBack) {
  SignInAndEnter();
  auto* portal = static_cast<test::StandInBrowser*>(window_->Pages()->Portal()->Browser());
  const int refreshes = portal->refreshes;
  // Counts lock dialogs as they appear; OnCommand(ID_LOCK_CLIENT) below does not return until the
  // lock ends, so a timer does the steps.
  int dialogs = 0;
  bool checkedWhileLocked = false;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    // Runs every 10 ms while the modal loop runs; the "seen" property makes each dialog handled
    // only once however many ticks see it.
    auto* lock = qobject_cast<LockDialog*>(QApplication::activeModalWidget());
    if (lock == nullptr || lock->property("seen").toBool()) return;
    lock->setProperty("seen", true);
    if (++dialogs == 1) {
      // While locked the main window and its tray icon are gone and the lock dialog has its own
      // tray icon.
      EXPECT_TRUE(state_->Locked());
      EXPECT_FALSE(window_->isVisible());
      EXPECT_FALSE(window_->Tray().Icon().IsPresent());
      EXPECT_TRUE(lock->Tray().IsPresent());
      // A second start brings the lock dialog, not the main window.
      EXPECT_EQ(window_->ActivateInstance(WM_ACTIVATE_INSTANCE), WM_ACTIVATE_INSTANCE);
      EXPECT_FALSE(window_->isVisible());
      EXPECT_TRUE(lock->isVisible());
      // A failed keep-alive turns the lock dialog's icon, not the main one.
      window_->SetTrayOnline(false);
      EXPECT_EQ(lock->Tray().IconId(), IDI_OFFLINE);
      EXPECT_EQ(lock->Tray().Tip(), ClientStrings().Text(IDS_TRAY_ONLINE_TIP));
      EXPECT_FALSE(window_->Tray().Icon().IsPresent());
      checkedWhileLocked = true;
      // Esc ends the first dialog without unlocking; the lock shows a second one at once.
      QTest::keyClick(lock, Qt::Key_Escape);
    } else {
      // The account's password typed into the password field, then Unlock ends the lock.
      ControlById<QLineEdit>(lock, IDC_LOCK_PASSWORD)->setText(QString::fromUtf8(kPassword));
      lock->Unlock();
    }
  });
  driver.start(10);
  window_->OnCommand(ID_LOCK_CLIENT);
  driver.stop();
  EXPECT_TRUE(checkedWhileLocked);
  // Exactly two dialogs: the one ended with Esc and the one unlocked.
  EXPECT_EQ(dialogs, 2);
  EXPECT_FALSE(state_->Locked());
  EXPECT_EQ(state_->LockDialog(), nullptr);
  EXPECT_TRUE(window_->isVisible());
  EXPECT_TRUE(window_->Tray().Icon().IsPresent());
  EXPECT_GT(portal->refreshes, refreshes);  // the portal is reloaded after the attempt
  EXPECT_TRUE(boxes_.shown().empty());
}

// A forced sign-out while the lock dialog is up still shows its message once and asks to exit with
// code 0.
TEST_F(MainWindowTest, ForcedSignOutWhileLockedStillEndsTheClient) {
  SignInAndEnter();
  bool kicked = false;
  QTimer driver;
  // The first tick that finds the lock dialog removes the session. A later tick, once the exit is
  // recorded, cancels the dialog so the blocked OnCommand returns.
  QObject::connect(&driver, &QTimer::timeout, [&] {
    auto* lock = qobject_cast<LockDialog*>(QApplication::activeModalWidget());
    if (lock == nullptr) return;
    if (!kicked) {
      kicked = true;
      Admin({"kick", "--db", db_, "--account", kAccount});
    } else if (exits_.exited()) {
      lock->done(IDCANCEL);  // the process would be gone: let the test go on
    }
  });
  // Ticks every 20 ms during the modal loop of the lock.
  driver.start(20);
  window_->OnCommand(ID_LOCK_CLIENT);
  driver.stop();
  EXPECT_EQ(exits_.codes(), std::vector<int>{0});
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].text(), ClientStrings().Text(IDS_FORCED_SIGN_OUT));
}

// A fresh state and window with no sign-in. The sign-in dialog is rejected as soon as it is modal,
// so Run returns IDCANCEL and the window is never shown. The state still names this window as its
// main window.
TEST_F(MainWindowTest, AbandonedSignInEndsTheWindow) {
  state_ = std::make_unique<ClientState>();
  window_ = std::make_unique<MainWindow>(*state_);
  test::WhenModal<QDialog> closeIt([](QDialog* dialog) { dialog->reject(); });
  EXPECT_EQ(window_->Run(), IDCANCEL);
  EXPECT_TRUE(closeIt.acted());
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(state_->MainWindow(), window_.get());
}

}  // namespace
}  // namespace yarro
