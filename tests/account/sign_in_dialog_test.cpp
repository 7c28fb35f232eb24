// SPDX-License-Identifier: MIT
// The sign-in dialog against the reference gateway server over UDP on
// 127.0.0.1 (or a loopback peer where the server cannot misbehave as
// needed), with the real settings store in a temporary YARRO_HOME and the
// autostart entry in a temporary XDG_CONFIG_HOME. Message boxes, the
// process end and the browsers are stand-ins.
#include "account/sign_in_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/help_window.h"
#include "account/notice_page.h"
#include "account/session_url.h"
#include "client/state/client_state.h"
#include "controls/skin_button.h"
#include "controls/skin_check_box.h"
#include "platform/autostart_entry.h"
#include "platform/client_directory.h"
#include "platform/registry.h"
#include "protocol/commands.h"
#include "protocol/md5.h"
#include "resources/client/client_strings.h"
#include "resources/client/client_windows.h"
#include "tests/support/scoped_env.h"
#include "tests/support/exit_recorder.h"
#include "tests/support/file_contents.h"
#include "tests/support/gateway_datagrams.h"
#include "tests/support/message_box_script.h"
#include "tests/support/program_run.h"
#include "tests/support/qt_wait.h"
#include "tests/support/recording_sink.h"
#include "tests/support/stand_in_browser.h"
#include "tests/support/temp_dir.h"
#include "tests/support/udp_test_peer.h"
#include "tests/support/when_modal.h"

namespace yarro {
namespace {

using Hash = std::array<std::uint8_t, 16>;

Hash Md5Of(const void* data, std::size_t length) {
  Hash digest{};
  Md5(data, length, digest.data());
  return digest;
}
Hash PasswordHashOf(const std::string& password) { return Md5Of(password.data(), password.size()); }
Hash PasswordHash2Of(const std::string& password) {
  const Hash first = PasswordHashOf(password);
  return Md5Of(first.data(), first.size());
}

QString Text(int id) { return ClientStrings().Text(id); }

bool Checked(const SkinCheckBox* box) { return box->GetCheck() == 1; }

// Types `text` into `edit` a character at a time, as key presses carrying
// the character (QTest::keyClicks takes ASCII only).
void Type(QLineEdit* edit, const QString& text) {
  for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The dialog's controls, by their ids.
struct Controls {
  explicit Controls(const SignInDialog& dialog)
      : account(ControlById<QComboBox>(&dialog, IDC_ACCOUNT)),
        password(ControlById<QLineEdit>(&dialog, IDC_PASSWORD)),
        remember(ControlById<SkinCheckBox>(&dialog, IDC_REMEMBER_PASSWORD)),
        automatic(ControlById<SkinCheckBox>(&dialog, IDC_AUTO_SIGN_IN)),
        signIn(ControlById<SkinButton>(&dialog, IDC_SIGN_IN)),
        registerButton(ControlById<SkinButton>(&dialog, IDC_REGISTER)) {}

  std::vector<QWidget*> RequestControls() const { return {account, password, signIn, registerButton}; }

  QComboBox* account;
  QLineEdit* password;
  SkinCheckBox* remember;
  SkinCheckBox* automatic;
  SkinButton* signIn;
  SkinButton* registerButton;
};

class SignInDialogTest : public ::testing::Test {
 protected:
  SignInDialogTest() {
    env_.Set("YARRO_HOME", (dir_ / "home").string());
    env_.Set("XDG_CONFIG_HOME", (dir_ / "config").string());
    env_.Set("XDG_RUNTIME_DIR", (dir_ / "run").string());
    env_.Set("YARRO_ONLINE", "0");  // the notice pane takes the local page at once
    SetProgramStrings(ClientStrings());
  }

  void Admin(std::vector<std::string> args) {
    for (std::string& arg : args) {
      if (arg == "DB") arg = db_;
    }
    args.insert(args.begin(), GATEWAYD_BINARY);
    ASSERT_EQ(test::RunProgram(args).exitCode, 0);
  }
  void AddAccount(const std::string& name, const std::string& password) {
    Admin({"account", "add", "--db", "DB", name, password});
  }
  void StartServer() {
    server_ = std::make_unique<test::GatewayServerProcess>(GATEWAYD_BINARY, db_);
    ASSERT_NE(server_->port(), 0);
    UseGateway(server_->port());
  }
  void UseGateway(std::uint16_t port) { env_.Set("YARRO_GATEWAY", "127.0.0.1:" + std::to_string(port)); }

  // The history key of the settings store.
  RegistryKey History() {
    auto key = RegistryKey::Create(kHistoryKeyPath);
    if (!key) std::abort();
    return std::move(*key);
  }
  std::optional<std::string> HistoryText(const std::string& name) { return History().GetString(name); }
  std::optional<std::vector<std::uint8_t>> HistoryBytes(const std::string& name) { return History().GetBinary(name); }
  // A remembered password for `account`: the list, the last account and the hash.
  void RememberPassword(const std::string& account, const std::string& password, const char* autoLogin = "0") {
    RegistryKey key = History();
    key.SetString("count", "1");
    key.SetString("1", account);
    key.SetString("LastAccout", account);
    const Hash hash = PasswordHashOf(password);
    key.SetBinary("LastPasswd", hash.data(), hash.size());
    key.SetString("LastPwdLength", std::to_string(password.size()));
    if (autoLogin != nullptr) key.SetString("AutoLogin", autoLogin);
  }

  void Enter(const Controls& c, const QString& account, const QString& password) {
    c.account->setEditText(account);
    c.password->clear();
    Type(c.password, password);
  }
  // Clicks "登录" and waits for what ends the attempt: a message box or the
  // end of the dialog.
  bool SignInAndWait(SignInDialog& dialog, const Controls& c) {
    const std::size_t before = boxes_.shown().size();
    QTest::mouseClick(c.signIn, Qt::LeftButton);
    return test::WaitUntil([&] { return boxes_.shown().size() > before || !dialog.isVisible(); });
  }
  std::vector<QString> Messages() const {
    std::vector<QString> texts;
    for (const auto& shown : boxes_.shown()) texts.push_back(shown.text());
    return texts;
  }
  // exec() as the main window runs it, ended with IDCANCEL if it has not
  // ended by itself long after it should have.
  static int Run(SignInDialog& dialog) {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &dialog, [&dialog] { dialog.done(-1); });
    guard.start(60000);
    return dialog.exec();
  }

  test::TempDir dir_;
  std::string db_ = (dir_ / "gateway.db").string();
  test::ScopedEnv env_;
  test::StandInBrowsers browsers_;
  test::MessageBoxScript boxes_;
  test::ExitRecorder exits_;
  std::unique_ptr<ClientState> state_ = std::make_unique<ClientState>();
  std::unique_ptr<test::GatewayServerProcess> server_;
};

// ---------------------------------------------------------------------------
// Each outcome of a sign-in request.

enum class Gateway {
  kReference,       // yarro-gatewayd with the row's set-up
  kSilent,          // a bound UDP socket that never answers
  kClosedPort,      // nothing listens on the port
  kUndecipherable,  // answers under a key that is not the client's
  kEmptyReply,      // answers a body of 0 bytes
};

struct OutcomeRow {
  const char* name;
  int message = 0;  // string id of the one box shown; 0 for none
  int result = 0;   // the dialog's result when it ended; 0 when it stays up
  int state = ClientState::kSignedOut;
  Gateway gateway = Gateway::kReference;
  std::vector<std::vector<std::string>> setup = {};  // admin commands, "DB" for the database
  const char* account = "cafe_01";
  const char* password = "secret1";
  bool signedInElsewhere = false;  // another machine's session of the account signs in first
  bool exits = false;              // the process ends (exit code 0) after the box
};

void PrintTo(const OutcomeRow& row, std::ostream* os) { *os << row.name; }

class SignInOutcomeTest : public SignInDialogTest, public ::testing::WithParamInterface<OutcomeRow> {};

TEST_P(SignInOutcomeTest, EndsAsTheTableSays) {
  const OutcomeRow& row = GetParam();
  std::unique_ptr<test::UdpTestPeer> peer;
  if (row.gateway == Gateway::kReference) {
    AddAccount("cafe_01", "secret1");
    for (const auto& command : row.setup) Admin(command);
    StartServer();
  } else {
    peer = std::make_unique<test::UdpTestPeer>();
    UseGateway(peer->Address().port);
    if (row.gateway == Gateway::kClosedPort) peer->Close();
    const Hash key = row.gateway == Gateway::kEmptyReply ? PasswordHash2Of(row.password) : Hash{};
    if (row.gateway == Gateway::kUndecipherable || row.gateway == Gateway::kEmptyReply) {
      const std::vector<std::uint8_t> body =
          row.gateway == Gateway::kEmptyReply ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>(33, 0);
      peer->SetAnswer([key, body](const test::UdpTestPeer::Datagram& datagram) {
        return std::vector<test::Bytes>{
            test::ServerDatagram(CMD_SIGN_IN, test::SequenceOf(datagram.bytes), key.data(), body)};
      });
    }
  }
  test::RecordingSink otherSink;
  std::unique_ptr<GatewaySession> other;
  if (row.signedInElsewhere) {
    other = std::make_unique<GatewaySession>(&otherSink);
    // Another machine: a settings store of its own, so another machine id
    // (a sign-in from the same machine would take the session over).
    test::ScopedHome elsewhere(dir_ / "elsewhere");
    ASSERT_NE(other->StartSignIn(1, row.account, row.password, 7, nullptr), 0u);
    ASSERT_TRUE(otherSink.WaitForCount(1));
  }

  SignInDialog dialog;
  const Controls c(dialog);
  dialog.show();
  Enter(c, row.account, row.password);
  bool exitedBeforeBox = false;
  boxes_.OnShow([&](const MessageBoxRequest&) { exitedBeforeBox = exits_.exited(); });

  QTest::mouseClick(c.signIn, Qt::LeftButton);
  // While the request is outstanding the dialog is usable, its input is not.
  EXPECT_TRUE(dialog.isEnabled());
  for (QWidget* control : c.RequestControls()) EXPECT_FALSE(control->isEnabled()) << ControlId(control);
  ASSERT_TRUE(test::WaitUntil([&] { return !boxes_.shown().empty() || !dialog.isVisible(); }));

  if (row.message != 0) {
    ASSERT_EQ(Messages(), std::vector<QString>{Text(row.message)});
    EXPECT_EQ(boxes_.shown()[0].request.owner, &dialog);
    EXPECT_EQ(boxes_.shown()[0].request.caption, Text(IDS_MESSAGE_CAPTION));
  } else {
    EXPECT_TRUE(boxes_.shown().empty());
  }
  EXPECT_EQ(state_->SignInState(), row.state);
  if (row.result != 0) {
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), row.result);
  } else {
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.isEnabled());
    for (QWidget* control : c.RequestControls()) EXPECT_TRUE(control->isEnabled()) << ControlId(control);
  }
  EXPECT_TRUE(c.password->text().isEmpty());

  const bool signedIn = row.result == IDOK;
  EXPECT_EQ(HistoryText("LastAccout"), signedIn ? std::optional<std::string>(row.account) : std::nullopt);
  if (signedIn) {
    // The session key replaced the key the reply came under.
    const Hash reply = PasswordHash2Of(row.password);
    EXPECT_NE(std::memcmp(state_->Session().Channel().Key(), reply.data(), reply.size()), 0);
  }
  EXPECT_EQ(exits_.codes(), row.exits ? std::vector<int>{0} : std::vector<int>{});
  EXPECT_FALSE(exitedBeforeBox);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, SignInOutcomeTest,
    ::testing::Values(
        OutcomeRow{.name = "SignedIn", .result = IDOK, .state = 0},
        OutcomeRow{.name = "SignedInWithResult1", .result = IDOK, .state = 1,
                   .setup = {{"set", "--db", "DB", "sign-in-result", "1"}}},
        OutcomeRow{.name = "Maintenance", .message = IDS_MAINTENANCE,
                   .setup = {{"set", "--db", "DB", "maintenance", "1"}}},
        OutcomeRow{.name = "VersionTooOld", .message = IDS_VERSION_TOO_OLD,
                   .setup = {{"set", "--db", "DB", "min-version", "1.5"}}},
        OutcomeRow{.name = "Refused", .message = IDS_SIGN_IN_REFUSED,
                   .setup = {{"account", "refuse", "--db", "DB", "cafe_01"}}},
        OutcomeRow{.name = "Frozen", .message = IDS_ACCOUNT_FROZEN,
                   .setup = {{"account", "freeze", "--db", "DB", "cafe_01"}}},
        OutcomeRow{.name = "NoSuchAccount", .message = IDS_NO_SUCH_ACCOUNT, .account = "nobody_9"},
        OutcomeRow{.name = "WrongAddressEndsTheProcess", .message = IDS_WRONG_ADDRESS,
                   .setup = {{"account", "bind", "--db", "DB", "cafe_01", "10.1.2.3"}}, .exits = true},
        OutcomeRow{.name = "AlreadySignedIn", .message = IDS_ALREADY_SIGNED_IN, .signedInElsewhere = true},
        OutcomeRow{.name = "WrongPassword", .message = IDS_WRONG_PASSWORD, .password = "secret2"},
        OutcomeRow{.name = "UnknownResult", .message = IDS_SIGN_IN_REFUSED,
                   .setup = {{"set", "--db", "DB", "sign-in-result", "99"}}},
        OutcomeRow{.name = "Timeout", .message = IDS_CONNECTION_TIMED_OUT, .gateway = Gateway::kSilent},
        OutcomeRow{.name = "ConnectionClosed", .message = IDS_CANNOT_CONNECT, .gateway = Gateway::kClosedPort},
        OutcomeRow{.name = "ReplyDoesNotDecipher", .result = IDCANCEL, .gateway = Gateway::kUndecipherable},
        // Nothing is known about the sign-in: the state is left as it was.
        OutcomeRow{.name = "EmptyReply", .message = IDS_UNKNOWN_ERROR, .gateway = Gateway::kEmptyReply}),
    [](const auto& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------
// The account and password rules, and the one immediate failure.

struct InputRow {
  const char* name;
  const char* account;
  const char* password;  // UTF-8; its GBK bytes are what counts
  int message;           // 0: signed in without any box
  bool storedPassword = false;
  bool unknownGateway = false;
};

void PrintTo(const InputRow& row, std::ostream* os) { *os << row.name; }

class SignInInputTest : public SignInDialogTest, public ::testing::WithParamInterface<InputRow> {};

TEST_P(SignInInputTest, CheckedBeforeAnythingIsSent) {
  const InputRow& row = GetParam();
  AddAccount("cafe_01", "secret1");
  StartServer();
  if (row.storedPassword) RememberPassword("cafe_01", "secret1");
  if (row.unknownGateway) env_.Set("YARRO_GATEWAY", "gateway.yarro-netbar.invalid");

  SignInDialog dialog;
  const Controls c(dialog);
  dialog.show();
  c.account->setEditText(QString::fromUtf8(row.account));
  if (!row.storedPassword) Type(c.password, QString::fromUtf8(row.password));
  ASSERT_TRUE(SignInAndWait(dialog, c));

  if (row.message == 0) {
    EXPECT_TRUE(boxes_.shown().empty());
    EXPECT_EQ(dialog.result(), IDOK);
    return;
  }
  EXPECT_EQ(Messages(), std::vector<QString>{Text(row.message)});
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(dialog.isEnabled());
  const bool accountFault = row.message == IDS_ACCOUNT_EMPTY || row.message == IDS_ACCOUNT_FORMAT;
  EXPECT_EQ(dialog.focusWidget(), accountFault ? static_cast<QWidget*>(c.account) : c.password);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SignInInputTest,
    ::testing::Values(
        InputRow{"AccountEmpty", "", "secret1", IDS_ACCOUNT_EMPTY},
        InputRow{"AccountOfFiveCharacters", "cafe1", "secret1", IDS_ACCOUNT_FORMAT},
        InputRow{"AccountOfSeventeenCharacters", "cafe_0123456789ab", "secret1", IDS_ACCOUNT_FORMAT},
        InputRow{"AccountWithHyphen", "cafe-01", "secret1", IDS_ACCOUNT_FORMAT},
        InputRow{"AccountInChinese", "网吧网吧网吧", "secret1", IDS_ACCOUNT_FORMAT},
        // Accepted and sent: the server does not know it.
        InputRow{"AccountOfSixteenCharacters", "Cafe_0123456789a", "secret1", IDS_NO_SUCH_ACCOUNT},
        InputRow{"PasswordEmpty", "cafe_01", "", IDS_PASSWORD_EMPTY},
        InputRow{"PasswordOfFiveBytes", "cafe_01", "secre", IDS_PASSWORD_FORMAT},
        InputRow{"PasswordOfSeventeenBytes", "cafe_01", "secret1secret1sec", IDS_PASSWORD_FORMAT},
        // 16 GBK bytes: accepted and sent; the server finds it wrong.
        InputRow{"PasswordOfEightChineseCharacters", "cafe_01", "密码密码密码密码", IDS_WRONG_PASSWORD},
        InputRow{"PasswordOfNineChineseCharacters", "cafe_01", "密码密码密码密码密", IDS_PASSWORD_FORMAT},
        InputRow{"EmptyPasswordWithStoredPassword", "cafe_01", "", 0, true},
        InputRow{"GatewayNameDoesNotResolve", "cafe_01", "secret1", IDS_CANNOT_CONNECT, false, true}),
    [](const auto& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------
// Opening.

TEST_F(SignInDialogTest, OpeningPutsTheNoticePaneInPlaceOfThePlaceholder) {
  // A browser with a view inside, laid out as the real one is.
  std::vector<QWidget*> views;
  BrowserFactory previous = SetBrowserFactory([&views](QWidget* parent) -> BrowserControl* {
    auto* browser = new test::StandInBrowser(parent);
    auto* view = new QWidget(browser);
    auto* layout = new QVBoxLayout(browser);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    views.push_back(view);
    return browser;
  });
  SignInDialog dialog;
  SetBrowserFactory(std::move(previous));
  dialog.show();
  QCoreApplication::processEvents();

  QRect placeholder;
  for (const ControlTemplate& row : SignInTemplate().controls) {
    if (row.id == IDC_NOTICE_PANE) placeholder = DialogUnitsToPixels(row.rect);
  }
  auto* pane = dynamic_cast<test::StandInBrowser*>(ControlById(&dialog, IDC_NOTICE_PANE));
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->geometry(), placeholder);
  ASSERT_EQ(views.size(), 1u);
  // The view reaches 2 pixels past the pane on every side: its border is clipped.
  EXPECT_EQ(views[0]->geometry(), QRect(-2, -2, placeholder.width() + 4, placeholder.height() + 4));
  // Offline: the local page beside the client.
  EXPECT_EQ(pane->navigated, std::vector<QUrl>{LocalNoticePage()});
  EXPECT_EQ(dialog.NoticePage(), LocalNoticePage());
  EXPECT_FALSE(dialog.windowIcon().isNull());
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Yarro网吧网关登录"));
  EXPECT_FALSE(dialog.PasswordEdited());
}

// ---------------------------------------------------------------------------
// The stored password.

// "登录" is pressed by its button, or by Enter in either box (the account
// box must not take Enter as choosing another account).
struct PressRow {
  const char* name;
  void (*press)(const Controls& c);
};

void PrintTo(const PressRow& row, std::ostream* os) { *os << row.name; }

class StoredPasswordTest : public SignInDialogTest, public ::testing::WithParamInterface<PressRow> {};

TEST_P(StoredPasswordTest, SignsInWithItsHashAndLength) {
  AddAccount("cafe_08", "secret12");
  StartServer();
  RememberPassword("cafe_08", "secret12");

  SignInDialog dialog;
  const Controls c(dialog);
  EXPECT_EQ(c.account->currentText(), QStringLiteral("cafe_08"));
  EXPECT_EQ(c.password->text(), QStringLiteral("********"));
  EXPECT_TRUE(Checked(c.remember));
  EXPECT_FALSE(Checked(c.automatic));
  EXPECT_TRUE(dialog.StoredPasswordShown());
  EXPECT_FALSE(dialog.PasswordEdited());
  // The window is active and the account box has the focus, as the
  // operator finds it: leaving the box must not count as choosing the
  // account again (which would empty the password box).
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  c.account->setFocus();
  ASSERT_TRUE(test::WaitUntil([&] { return c.account->hasFocus(); }, 5000));
  GetParam().press(c);
  ASSERT_TRUE(test::WaitUntil([&] { return !boxes_.shown().empty() || !dialog.isVisible(); }));
  EXPECT_EQ(Messages(), std::vector<QString>{});

  EXPECT_EQ(dialog.result(), IDOK);
  const GatewaySession& session = state_->Session();
  EXPECT_TRUE(session.SignedInWithHash());
  EXPECT_EQ(session.PasswordLength(), 8u);
  const Hash hash = PasswordHashOf("secret12");
  EXPECT_EQ(std::memcmp(session.PasswordHash(), hash.data(), hash.size()), 0);
  // Still remembered.
  EXPECT_EQ(HistoryBytes("LastPasswd"), std::vector<std::uint8_t>(hash.begin(), hash.end()));
  EXPECT_EQ(HistoryText("LastPwdLength"), "8");
}

INSTANTIATE_TEST_SUITE_P(
    Presses, StoredPasswordTest,
    ::testing::Values(PressRow{"Button", [](const Controls& c) { QTest::mouseClick(c.signIn, Qt::LeftButton); }},
                      PressRow{"EnterInAccountBox",
                               [](const Controls& c) { QTest::keyClick(c.account, Qt::Key_Return); }},
                      PressRow{"EnterInPasswordBox",
                               [](const Controls& c) {
                                 QTest::keyClick(c.account, Qt::Key_Tab);
                                 QTest::keyClick(c.password, Qt::Key_Return);
                               }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SignInDialogTest, StoredPasswordIsLostAfterOneFailedAttempt) {
  AddAccount("cafe_01", "secret1");
  Admin({"set", "--db", "DB", "maintenance", "1"});
  StartServer();
  RememberPassword("cafe_01", "secret1");

  SignInDialog dialog;
  const Controls c(dialog);
  dialog.show();
  ASSERT_TRUE(SignInAndWait(dialog, c));
  ASSERT_TRUE(SignInAndWait(dialog, c));  // the box is empty now: a typed password is needed
  EXPECT_EQ(Messages(), (std::vector<QString>{Text(IDS_MAINTENANCE), Text(IDS_PASSWORD_EMPTY)}));
  EXPECT_TRUE(dialog.PasswordEdited());
}

TEST_F(SignInDialogTest, TypingOrChoosingAnAccountReplacesTheStoredPassword) {
  AddAccount("cafe_01", "secret1");
  StartServer();
  RememberPassword("cafe_01", "secret1");
  {
    SignInDialog dialog;
    const Controls c(dialog);
    dialog.show();
    c.password->selectAll();
    Type(c.password, QStringLiteral("wrong99"));
    EXPECT_TRUE(dialog.PasswordEdited());
    ASSERT_TRUE(SignInAndWait(dialog, c));
    EXPECT_EQ(Messages(), std::vector<QString>{Text(IDS_WRONG_PASSWORD)});  // the typed one went out
  }
  {
    SignInDialog dialog;
    const Controls c(dialog);
    dialog.show();
    ASSERT_EQ(c.account->count(), 1);
    QTest::keyClick(c.account, Qt::Key_Down);  // chooses "cafe_01" from the list
    EXPECT_EQ(c.account->currentText(), QStringLiteral("cafe_01"));
    EXPECT_TRUE(c.password->text().isEmpty());
    EXPECT_TRUE(dialog.PasswordEdited());
    EXPECT_EQ(dialog.focusWidget(), c.password);
    ASSERT_TRUE(SignInAndWait(dialog, c));
    EXPECT_EQ(Messages().back(), Text(IDS_PASSWORD_EMPTY));
  }
}

// ---------------------------------------------------------------------------
// What a successful sign-in leaves in the settings.

TEST_F(SignInDialogTest, AccountListKeepsItsOrderAndMovesTheSignedInAccountFirst) {
  AddAccount("cafe_r", "secret1");
  AddAccount("cafe_s", "secret1");
  StartServer();
  {
    RegistryKey key = History();
    key.SetString("count", "3");
    key.SetString("1", "cafe_p");
    key.SetString("2", "cafe_q");
    key.SetString("3", "cafe_r");
    key.SetString("LastAccout", "cafe_q");
  }
  {
    SignInDialog dialog;
    const Controls c(dialog);
    ASSERT_EQ(c.account->count(), 3);
    EXPECT_EQ(c.account->itemText(0), QStringLiteral("cafe_p"));
    EXPECT_EQ(c.account->itemText(1), QStringLiteral("cafe_q"));
    EXPECT_EQ(c.account->itemText(2), QStringLiteral("cafe_r"));
    EXPECT_EQ(c.account->currentText(), QStringLiteral("cafe_q"));  // the last account, not the list's first
    EXPECT_TRUE(Checked(c.automatic));  // "AutoLogin" missing
    EXPECT_FALSE(Checked(c.remember));
    dialog.show();
    c.account->setCurrentIndex(2);
    Type(c.password, QStringLiteral("secret1"));
    QTest::keyClick(c.password, Qt::Key_Return);  // Enter presses "登录"
    ASSERT_TRUE(test::WaitUntil([&] { return !dialog.isVisible() || !boxes_.shown().empty(); }));
    EXPECT_EQ(dialog.result(), IDOK);
  }
  EXPECT_EQ(HistoryText("count"), "3");
  EXPECT_EQ(HistoryText("1"), "cafe_r");
  EXPECT_EQ(HistoryText("2"), "cafe_p");
  EXPECT_EQ(HistoryText("3"), "cafe_q");
  // The automatic box alone, without a remembered password, is not saved:
  // the next start would sign in with no password and fail.
  EXPECT_EQ(HistoryText("AutoLogin"), "0");

  state_.reset();
  state_ = std::make_unique<ClientState>();
  {
    SignInDialog dialog;
    const Controls c(dialog);
    dialog.show();
    Enter(c, QStringLiteral("cafe_s"), QStringLiteral("secret1"));
    ASSERT_TRUE(SignInAndWait(dialog, c));
    EXPECT_EQ(dialog.result(), IDOK);
  }
  EXPECT_EQ(HistoryText("count"), "4");
  EXPECT_EQ(HistoryText("1"), "cafe_r");
  EXPECT_EQ(HistoryText("4"), "cafe_s");
  EXPECT_EQ(HistoryText("LastAccout"), "cafe_s");
  EXPECT_EQ(Messages(), std::vector<QString>{});
}

TEST_F(SignInDialogTest, SavesTheChoicesAndTheAutostartEntryAtEverySignIn) {
  AddAccount("cafe_01", "secret1");
  AddAccount("cafe_02", "secret2");
  StartServer();
  {
    SignInDialog dialog;
    const Controls c(dialog);
    dialog.show();
    Enter(c, QStringLiteral("cafe_01"), QStringLiteral("secret1"));
    ASSERT_TRUE(SignInAndWait(dialog, c));
    ASSERT_EQ(dialog.result(), IDOK);
  }
  // Not remembered: "LastPasswd" is there with 0 bytes, not deleted.
  EXPECT_EQ(HistoryBytes("LastPasswd"), std::vector<std::uint8_t>{});
  EXPECT_EQ(HistoryText("LastPwdLength"), "0");
  EXPECT_EQ(HistoryText("AutoLogin"), "0");
  EXPECT_EQ(ReadAutostartProgram(), OwnExecutablePath());
  EXPECT_TRUE(std::filesystem::exists(dir_ / "config/autostart/YarroNetbar.desktop"));

  // The operator switched autostart off; the next sign-in writes it again.
  ASSERT_EQ(RemoveAutostartEntry(), RemoveResult::kRemoved);
  state_.reset();
  state_ = std::make_unique<ClientState>();
  {
    SignInDialog dialog;
    const Controls c(dialog);
    dialog.show();
    Enter(c, QStringLiteral("cafe_02"), QStringLiteral("secret2"));
    QTest::mouseClick(c.automatic, Qt::LeftButton);  // checks the remember box too
    ASSERT_TRUE(SignInAndWait(dialog, c));
    ASSERT_EQ(dialog.result(), IDOK);
  }
  const Hash hash = PasswordHashOf("secret2");
  EXPECT_EQ(HistoryBytes("LastPasswd"), std::vector<std::uint8_t>(hash.begin(), hash.end()));
  EXPECT_EQ(HistoryText("LastPwdLength"), "7");
  EXPECT_EQ(HistoryText("AutoLogin"), "1");
  EXPECT_EQ(ReadAutostartProgram(), OwnExecutablePath());
}

// ---------------------------------------------------------------------------
// "AutoLogin", relogin, and the posted sign-in.

struct AutoLoginRow {
  const char* name;
  const char* value;  // nullptr: missing
  bool automaticChecked;
  bool rememberChecked;
  bool signsIn;
};

void PrintTo(const AutoLoginRow& row, std::ostream* os) { *os << row.name; }

class AutoLoginTest : public SignInDialogTest, public ::testing::WithParamInterface<AutoLoginRow> {};

TEST_P(AutoLoginTest, ChecksTheBoxesAndSignsInOnlyForOne) {
  const AutoLoginRow& row = GetParam();
  AddAccount("cafe_01", "secret1");
  StartServer();
  RememberPassword("cafe_01", "secret1", row.value);
  History().DeleteValue("LastPwdLength");  // the remember box follows "AutoLogin" alone

  SignInDialog dialog;
  const Controls c(dialog);
  EXPECT_EQ(Checked(c.automatic), row.automaticChecked);
  EXPECT_EQ(Checked(c.remember), row.rememberChecked);
  // Posted, not started while opening.
  EXPECT_EQ(state_->Session().PendingCount(), 0u);
  EXPECT_FALSE(state_->Session().DispatcherRunning());

  if (row.signsIn) {
    EXPECT_EQ(Run(dialog), IDOK);
    EXPECT_TRUE(state_->Session().SignedInWithHash());
  } else {
    dialog.show();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(state_->Session().PendingCount(), 0u);
    EXPECT_FALSE(state_->Session().DispatcherRunning());
    EXPECT_TRUE(dialog.isVisible());
  }
  EXPECT_TRUE(boxes_.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Values, AutoLoginTest,
                         ::testing::Values(AutoLoginRow{"Missing", nullptr, true, false, false},
                                           AutoLoginRow{"One", "1", true, true, true},
                                           AutoLoginRow{"Zero", "0", false, false, false},
                                           AutoLoginRow{"Other", "yes", false, false, false}),
                         [](const auto& row) { return std::string(row.param.name); });

ReloginRequest ReloginAs(const char* account, const std::string& password) {
  ReloginRequest relogin;
  relogin.requested = true;
  std::strncpy(relogin.account, account, sizeof relogin.account - 1);
  const Hash hash = PasswordHashOf(password);
  std::memcpy(relogin.hash, hash.data(), hash.size());
  return relogin;
}

TEST_F(SignInDialogTest, ReloginSignsInByItselfOnceOpened) {
  AddAccount("cafe_01", "secret1");
  StartServer();
  state_->SetRelogin(ReloginAs("cafe_01", "secret1"));

  SignInDialog dialog;
  const Controls c(dialog);
  EXPECT_EQ(c.account->currentText(), QStringLiteral("cafe_01"));
  EXPECT_EQ(state_->Session().PendingCount(), 0u);  // posted, not started while opening
  EXPECT_EQ(Run(dialog), IDOK);
  EXPECT_TRUE(state_->Session().SignedInWithHash());
  EXPECT_EQ(HistoryText("LastAccout"), "cafe_01");
  EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(SignInDialogTest, ReloginNeedsTheSettingsStore) {
  AddAccount("cafe_01", "secret1");
  StartServer();
  state_->SetRelogin(ReloginAs("cafe_01", "secret1"));
  test::WriteFile(dir_ / "file", "x");
  env_.Set("YARRO_HOME", (dir_ / "file" / "home").string());  // cannot be made

  SignInDialog dialog;
  const Controls c(dialog);
  dialog.show();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(c.account->currentText().isEmpty());
  EXPECT_EQ(state_->Session().PendingCount(), 0u);
  EXPECT_FALSE(state_->Session().DispatcherRunning());
  EXPECT_TRUE(dialog.isVisible());
}

// ---------------------------------------------------------------------------
// The check boxes and the register page.

TEST_F(SignInDialogTest, AutomaticSignInAlwaysKeepsTheRememberBox) {
  SignInDialog dialog;
  const Controls c(dialog);
  dialog.show();
  ASSERT_FALSE(Checked(c.remember));
  ASSERT_FALSE(Checked(c.automatic));

  QTest::mouseClick(c.automatic, Qt::LeftButton);
  EXPECT_TRUE(Checked(c.automatic));
  EXPECT_TRUE(Checked(c.remember));
  QTest::mouseClick(c.remember, Qt::LeftButton);
  EXPECT_FALSE(Checked(c.remember));
  EXPECT_FALSE(Checked(c.automatic));
  QTest::mouseClick(c.remember, Qt::LeftButton);  // alone: the automatic box stays as it is
  EXPECT_TRUE(Checked(c.remember));
  EXPECT_FALSE(Checked(c.automatic));
  QTest::mouseClick(c.automatic, Qt::LeftButton);
  QTest::mouseClick(c.automatic, Qt::LeftButton);  // unchecking it keeps the password remembered
  EXPECT_FALSE(Checked(c.automatic));
  EXPECT_TRUE(Checked(c.remember));
}

TEST_F(SignInDialogTest, RegisterShowsTheNoticePageWhileTheDialogIsHidden) {
  AddAccount("cafe_01", "secret1");
  StartServer();
  SignInDialog dialog;
  const Controls c(dialog);
  dialog.show();
  // A failed attempt leaves an account and a key in the session.
  Enter(c, QStringLiteral("cafe_01"), QStringLiteral("wrong99"));
  ASSERT_TRUE(SignInAndWait(dialog, c));
  ASSERT_NE(state_->Session().Account()[0], '\0');
  dialog.hide();

  bool hiddenMeanwhile = false;
  std::vector<QUrl> shown;
  test::WhenModal<HelpWindow> help([&](HelpWindow* window) {
    hiddenMeanwhile = !dialog.isVisible();
    if (auto* browser = dynamic_cast<test::StandInBrowser*>(window->Browser())) shown = browser->navigated;
    window->reject();
  });
  bool visibleAfter = false;
  QTimer::singleShot(0, &dialog, [&] {
    QTest::mouseClick(c.registerButton, Qt::LeftButton);  // returns when the help window has closed
    visibleAfter = dialog.isVisible();
    QTimer::singleShot(0, &dialog, [&] { dialog.reject(); });
  });
  // exec() goes on through the register page and ends only when closed.
  EXPECT_EQ(Run(dialog), IDCANCEL);

  EXPECT_TRUE(help.acted());
  EXPECT_TRUE(hiddenMeanwhile);
  EXPECT_TRUE(visibleAfter);
  EXPECT_EQ(shown, std::vector<QUrl>{AddressToUrl(PortalAddress("/gateway/notice.shtml"))});
  const char* account = state_->Session().Account();
  EXPECT_EQ(std::string(account, GatewaySession::kAccountSize), std::string(GatewaySession::kAccountSize, '\0'));
  const std::uint8_t* key = state_->Session().Channel().Key();
  EXPECT_EQ(std::vector<std::uint8_t>(key, key + 16), std::vector<std::uint8_t>(16, 0));
}

}  // namespace
}  // namespace yarro
