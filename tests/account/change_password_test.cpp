// SPDX-License-Identifier: MIT
// The password-change dialog on a session signed in to the reference
// gateway server over 127.0.0.1 (through the sign-in dialog's relogin
// path), with the settings store in a temporary YARRO_HOME. Message boxes
// and the notice pane's browser are stand-ins.
#include "account/change_password_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <array>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "account/etched_rule.h"
#include "account/sign_in_dialog.h"
#include "client/state/client_state.h"
#include "controls/skin_button.h"
#include "platform/ui/gbk_text.h"
#include "protocol/commands.h"
#include "protocol/md5.h"
#include "resources/client/client_strings.h"
#include "resources/client/client_windows.h"
#include "tests/support/gateway_datagrams.h"
#include "tests/support/message_box_script.h"
#include "tests/support/program_run.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scoped_env.h"
#include "tests/support/stand_in_browser.h"
#include "tests/support/temp_dir.h"
#include "tests/support/udp_test_peer.h"

namespace yarro {
namespace {

using Hash = std::array<std::uint8_t, 16>;

constexpr const char* kAccount = "cafe_01";
constexpr const char* kPassword = "secret1";
// Eight Chinese characters: 16 GBK bytes, the longest password there is.
const QString kSixteenBytes = QString::fromUtf8("新密码一二三四五");

Hash Md5Of(const std::string& bytes) {
  Hash digest{};
  Md5(bytes.data(), bytes.size(), digest.data());
  return digest;
}
Hash Md5Of(const Hash& bytes) {
  Hash digest{};
  Md5(bytes.data(), bytes.size(), digest.data());
  return digest;
}
Hash AsHash(const std::uint8_t* bytes) {
  Hash hash{};
  std::memcpy(hash.data(), bytes, hash.size());
  return hash;
}

QString Text(int id) { return ClientStrings().Text(id); }

// The dialog's controls, by their ids.
struct Controls {
  explicit Controls(const ChangePasswordDialog& dialog)
      : oldPassword(ControlById<QLineEdit>(&dialog, IDC_OLD_PASSWORD)),
        newPassword(ControlById<QLineEdit>(&dialog, IDC_NEW_PASSWORD)),
        newPasswordAgain(ControlById<QLineEdit>(&dialog, IDC_NEW_PASSWORD_AGAIN)),
        change(ControlById<SkinButton>(&dialog, IDC_PASSWORD_CHANGE)),
        cancel(ControlById<SkinButton>(&dialog, IDCANCEL)) {}

  std::vector<QWidget*> All() const { return {oldPassword, newPassword, newPasswordAgain, change, cancel}; }
  std::vector<QLineEdit*> Boxes() const { return {oldPassword, newPassword, newPasswordAgain}; }

  QLineEdit* oldPassword;
  QLineEdit* newPassword;
  QLineEdit* newPasswordAgain;
  SkinButton* change;
  SkinButton* cancel;
};

class ChangePasswordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramStrings(ClientStrings());
    ASSERT_EQ(Admin({"account", "add", "--db", db_, kAccount, kPassword}), 0);
  }
  void TearDown() override {
    if (server_ && server_->pid() > 0) ::kill(server_->pid(), SIGCONT);
  }

  int Admin(std::vector<std::string> args) {
    args.insert(args.begin(), GATEWAYD_BINARY);
    return test::RunProgram(args).exitCode;
  }
  std::string Status() { return test::RunProgram({GATEWAYD_BINARY, "status", "--db", db_}).output; }

  // Starts the server and signs in as a restarted client does, through the
  // sign-in dialog with the account and its PasswordHash.
  void SignIn() {
    server_ = std::make_unique<test::GatewayServerProcess>(GATEWAYD_BINARY, db_);
    ASSERT_NE(server_->port(), 0);
    env_.Set("YARRO_GATEWAY", server_->address());
    ReloginRequest relogin;
    relogin.requested = true;
    std::snprintf(relogin.account, sizeof relogin.account, "%s", kAccount);
    const Hash hash = Md5Of(std::string(kPassword));
    std::memcpy(relogin.hash, hash.data(), hash.size());
    state_->SetRelogin(relogin);
    SignInDialog signIn;
    QTimer::singleShot(30000, &signIn, [&signIn] { signIn.done(-1); });
    ASSERT_EQ(signIn.exec(), IDOK);
    ASSERT_TRUE(state_->SignedIn());
    ASSERT_EQ(AsHash(state_->Session().PasswordHash2()), Md5Of(Md5Of(std::string(kPassword))));
  }

  static void Fill(const Controls& c, const QString& oldPassword, const QString& newPassword,
                   const QString& again) {
    c.oldPassword->setText(oldPassword);
    c.newPassword->setText(newPassword);
    c.newPasswordAgain->setText(again);
  }
  // Clicks "修改" (or presses Enter in the last box) and waits for the
  // next message box.
  bool ChangeAndWait(const Controls& c, bool byEnter = false) {
    const std::size_t before = boxes_.shown().size();
    if (byEnter) QTest::keyClick(c.newPasswordAgain, Qt::Key_Return);
    else QTest::mouseClick(c.change, Qt::LeftButton);
    return test::WaitUntil([&] { return boxes_.shown().size() > before; });
  }
  std::vector<QString> Messages() const {
    std::vector<QString> texts;
    for (const auto& shown : boxes_.shown()) texts.push_back(shown.text());
    return texts;
  }
  // The dialog as a failure leaves it: up, idle, its boxes empty, the focus
  // in the old-password box, the session's password as it was.
  void ExpectReadyForAnotherTry(const ChangePasswordDialog& dialog, const Controls& c) {
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.ChangeOutstanding());
    for (QWidget* control : c.All()) EXPECT_TRUE(control->isEnabled()) << ControlId(control);
    for (QLineEdit* box : c.Boxes()) EXPECT_TRUE(box->text().isEmpty()) << ControlId(box);
    EXPECT_EQ(dialog.focusWidget(), c.oldPassword);
    EXPECT_EQ(AsHash(state_->Session().PasswordHash()), Md5Of(std::string(kPassword)));
    for (const auto& shown : boxes_.shown()) {
      EXPECT_EQ(shown.request.owner, &dialog);
      EXPECT_EQ(shown.request.caption, Text(IDS_MESSAGE_CAPTION));
      EXPECT_EQ(shown.request.buttons, MessageBoxButtons::Ok);
    }
  }

  test::TempDir dir_;
  test::ScopedEnv env_{{"YARRO_HOME", (dir_ / "home").string()},
                       {"XDG_CONFIG_HOME", (dir_ / "config").string()},
                       {"XDG_RUNTIME_DIR", dir_.path().string()},
                       {"YARRO_ONLINE", "0"}};
  std::string db_ = (dir_ / "gateway.db").string();
  test::StandInBrowsers browsers_;
  test::MessageBoxScript boxes_;
  std::unique_ptr<test::GatewayServerProcess> server_;
  std::unique_ptr<ClientState> state_ = std::make_unique<ClientState>();
};

// ---------------------------------------------------------------------------
// The local checks, in their order: the old password first, then the two
// new ones against each other, then the new one's length in GBK bytes.

struct CheckRow {
  const char* name;
  const char* oldPassword;
  const char* newPassword;  // UTF-8; its GBK bytes are what counts
  const char* again;
  int message;
};

void PrintTo(const CheckRow& row, std::ostream* os) { *os << row.name; }

class ChangePasswordCheckTest : public ChangePasswordTest, public ::testing::WithParamInterface<CheckRow> {};

TEST_P(ChangePasswordCheckTest, RefusedLocallyWithItsMessage) {
  SignIn();
  ChangePasswordDialog dialog(nullptr);
  const Controls c(dialog);
  dialog.show();
  const CheckRow& row = GetParam();
  Fill(c, QString::fromUtf8(row.oldPassword), QString::fromUtf8(row.newPassword), QString::fromUtf8(row.again));
  ASSERT_TRUE(ChangeAndWait(c));
  EXPECT_EQ(Messages(), std::vector<QString>{Text(row.message)});
  EXPECT_EQ(state_->Session().PendingCount(), 0u);  // nothing went out
  ExpectReadyForAnotherTry(dialog, c);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, ChangePasswordCheckTest,
    ::testing::Values(
        CheckRow{"WrongOldBeforeMismatch", "secret2", "newpass1", "newpass2", IDS_OLD_PASSWORD_WRONG},
        CheckRow{"WrongOldBeforeBadLength", "secret2", "abc", "abc", IDS_OLD_PASSWORD_WRONG},
        CheckRow{"EmptyOld", "", "newpass1", "newpass1", IDS_OLD_PASSWORD_WRONG},
        CheckRow{"MismatchBeforeBadLength", "secret1", "abc", "abd", IDS_NEW_PASSWORDS_DIFFER},
        CheckRow{"CaseOnlyDifferenceIsAMismatch", "secret1", "NewPass1", "newpass1", IDS_NEW_PASSWORDS_DIFFER},
        CheckRow{"FiveBytesIsTooShort", "secret1", "abcde", "abcde", IDS_NEW_PASSWORD_FORMAT},
        CheckRow{"SeventeenBytesIsTooLong", "secret1", "abcdefghijklmnopq", "abcdefghijklmnopq",
                 IDS_NEW_PASSWORD_FORMAT},
        CheckRow{"NineChineseCharactersAreEighteenBytes", "secret1", "新密码一二三四五六", "新密码一二三四五六",
                 IDS_NEW_PASSWORD_FORMAT},
        CheckRow{"EmptyNew", "secret1", "", "", IDS_NEW_PASSWORD_FORMAT}),
    [](const auto& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------
// Outcomes of the request.

TEST_F(ChangePasswordTest, AcceptedChangeTakesTheNewPasswordEverywhere) {
  SignIn();
  const Hash signInKey = AsHash(state_->Session().Channel().Key());
  ChangePasswordDialog dialog(nullptr);
  const Controls c(dialog);
  bool disabledWhileOut = false;
  QTimer::singleShot(0, &dialog, [&] {
    Fill(c, QString::fromUtf8(kPassword), kSixteenBytes, kSixteenBytes);
    QTest::mouseClick(c.change, Qt::LeftButton);
    disabledWhileOut = dialog.ChangeOutstanding() && !c.oldPassword->isEnabled() && !c.cancel->isEnabled();
  });
  QTimer::singleShot(30000, &dialog, [&dialog] { dialog.done(-1); });
  EXPECT_EQ(dialog.exec(), IDOK);
  EXPECT_TRUE(disabledWhileOut);
  EXPECT_EQ(Messages(), std::vector<QString>{Text(IDS_PASSWORD_CHANGED)});
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].request.owner, &dialog);

  // The session holds the hashes of the new password's GBK bytes; the
  // session key and the signed-in state are untouched.
  const std::string newBytes = ToGbk(kSixteenBytes);
  ASSERT_EQ(newBytes.size(), 16u);
  EXPECT_EQ(AsHash(state_->Session().PasswordHash()), Md5Of(newBytes));
  EXPECT_EQ(AsHash(state_->Session().PasswordHash2()), Md5Of(Md5Of(newBytes)));
  EXPECT_EQ(AsHash(state_->Session().Channel().Key()), signInKey);
  EXPECT_TRUE(state_->SignedIn());

  // The sign-out carries the new PasswordHash2: the server ends the session
  // only when it matches.
  ASSERT_NE(Status().find("session cafe_01"), std::string::npos);
  ASSERT_NE(state_->Session().SendCommand(0, CMD_SIGN_OUT), 0u);
  EXPECT_TRUE(test::WaitUntil([&] { return Status().find("session cafe_01") == std::string::npos; }, 20000));

  // Signing in again takes the new password, and no longer the old one.
  const std::vector<std::string> probe = {PROBE_BINARY, "--account", kAccount, "--password-stdin", "--sign-out"};
  const std::vector<std::string> gateway = {"YARRO_GATEWAY=" + server_->address()};
  EXPECT_EQ(test::RunProgram(probe, kSixteenBytes.toStdString() + "\n", gateway).exitCode, 0);
  EXPECT_NE(test::RunProgram(probe, std::string(kPassword) + "\n", gateway).exitCode, 0);
}

struct RefusalRow {
  const char* name;
  const char* serverMessage;  // UTF-8; the server sends it in GBK
  QString shown;
};

void PrintTo(const RefusalRow& row, std::ostream* os) { *os << row.name; }

class ChangePasswordRefusalTest : public ChangePasswordTest, public ::testing::WithParamInterface<RefusalRow> {};

// The server refuses a new password equal to the current one.
TEST_P(ChangePasswordRefusalTest, ShowsTheServersMessageOrItsOwn) {
  const RefusalRow& row = GetParam();
  ASSERT_EQ(Admin({"set", "--db", db_, "password-refusal", row.serverMessage}), 0);
  SignIn();
  ChangePasswordDialog dialog(nullptr);
  const Controls c(dialog);
  dialog.show();
  Fill(c, QString::fromUtf8(kPassword), QString::fromUtf8(kPassword), QString::fromUtf8(kPassword));
  ASSERT_TRUE(ChangeAndWait(c, /*byEnter=*/true));
  EXPECT_EQ(Messages(), std::vector<QString>{row.shown});
  ExpectReadyForAnotherTry(dialog, c);
  EXPECT_TRUE(state_->SignedIn());
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, ChangePasswordRefusalTest,
    ::testing::Values(RefusalRow{"WithMessage", "新密码不能与旧密码相同", QString::fromUtf8("新密码不能与旧密码相同")},
                      RefusalRow{"WithoutMessage", "", Text(IDS_PASSWORD_CHANGE_FAILED)}),
    [](const auto& row) { return std::string(row.param.name); });

// A server that stops answering: the change times out after 5 s. Until
// then nothing ends the dialog; afterwards it is idle again and still
// signed in.
TEST_F(ChangePasswordTest, TimeoutKeepsTheDialogClosedToCancelUntilTheOutcome) {
  SignIn();
  ChangePasswordDialog dialog(nullptr);
  const Controls c(dialog);
  dialog.show();
  ASSERT_EQ(::kill(server_->pid(), SIGSTOP), 0);
  Fill(c, QString::fromUtf8(kPassword), "newpass1", "newpass1");
  QTest::mouseClick(c.change, Qt::LeftButton);
  ASSERT_TRUE(dialog.ChangeOutstanding());
  for (QWidget* control : c.All()) EXPECT_FALSE(control->isEnabled()) << ControlId(control);

  dialog.close();  // the close box
  QTest::keyClick(&dialog, Qt::Key_Escape);
  dialog.reject();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(dialog.InWindowTable());

  ASSERT_TRUE(test::WaitUntil([&] { return !boxes_.shown().empty(); }, 30000));
  EXPECT_EQ(Messages(), std::vector<QString>{Text(IDS_CONNECTION_TIMED_OUT)});
  ExpectReadyForAnotherTry(dialog, c);
  EXPECT_TRUE(state_->SignedIn());

  // Idle again, the close box ends it with IDCANCEL.
  dialog.close();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), IDCANCEL);
}

// The server gone: the connection fails, the client counts as signed out.
TEST_F(ChangePasswordTest, LostConnectionSignsOut) {
  SignIn();
  ChangePasswordDialog dialog(nullptr);
  const Controls c(dialog);
  dialog.show();
  ASSERT_EQ(server_->Stop(), 0);
  Fill(c, QString::fromUtf8(kPassword), "newpass1", "newpass1");
  ASSERT_TRUE(ChangeAndWait(c));
  EXPECT_EQ(Messages(), std::vector<QString>{Text(IDS_CANNOT_CONNECT)});
  EXPECT_EQ(state_->SignInState(), ClientState::kSignedOut);
  ExpectReadyForAnotherTry(dialog, c);
}

// Replies that only a broken or hostile server sends, from a loopback peer
// that answers under the session key (or not) once the session is signed in.
struct ReplyRow {
  const char* name;
  std::vector<std::uint8_t> body;
  int message;
  bool underSessionKey = true;
  int result = 0;  // the dialog's result when it ended; 0 when it stays up
};

void PrintTo(const ReplyRow& row, std::ostream* os) { *os << row.name; }

class ChangePasswordReplyTest : public ChangePasswordTest, public ::testing::WithParamInterface<ReplyRow> {};

TEST_P(ChangePasswordReplyTest, ReadsOnlyWhatTheBodyHolds) {
  const ReplyRow& row = GetParam();
  SignIn();
  Hash key{};
  if (row.underSessionKey) key = AsHash(state_->Session().Channel().Key());
  test::UdpTestPeer peer;
  peer.SetAnswer([&row, key](const test::UdpTestPeer::Datagram& datagram) {
    return std::vector<test::Bytes>{
        test::ServerDatagram(CMD_CHANGE_PASSWORD, test::SequenceOf(datagram.bytes), key.data(), row.body)};
  });
  state_->Session().SetServerAddress(peer.Address());
  ChangePasswordDialog dialog(nullptr);
  const Controls c(dialog);
  dialog.show();
  Fill(c, QString::fromUtf8(kPassword), "newpass1", "newpass1");
  ASSERT_TRUE(ChangeAndWait(c));
  EXPECT_EQ(Messages(), std::vector<QString>{Text(row.message)});
  if (row.result != 0) {
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), row.result);
    EXPECT_EQ(AsHash(state_->Session().PasswordHash()), Md5Of(std::string("newpass1")));
  } else {
    ExpectReadyForAnotherTry(dialog, c);
  }
  EXPECT_TRUE(state_->SignedIn());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ChangePasswordReplyTest,
    ::testing::Values(ReplyRow{"EmptyBody", {}, IDS_UNKNOWN_ERROR},
                      ReplyRow{"NotUnderTheSessionKey", {0, 0}, IDS_UNKNOWN_ERROR, false},
                      ReplyRow{"AcceptedInOneByte", {0}, IDS_PASSWORD_CHANGED, true, IDOK},
                      ReplyRow{"RefusalWithoutItsLengthByte", {1}, IDS_PASSWORD_CHANGE_FAILED},
                      ReplyRow{"RefusalMessageRunsPastTheBody", {1, 20, 'n', 'o'}, IDS_PASSWORD_CHANGE_FAILED}),
    [](const auto& row) { return std::string(row.param.name); });

// A change that cannot be sent (a broadcast address, which the socket may
// not send to) is reported at once and changes nothing.
TEST_F(ChangePasswordTest, UnsendableChangeChangesNothing) {
  SignIn();
  state_->Session().SetServerAddress(SocketAddress{0xFFFFFFFFu, 10000});
  ChangePasswordDialog dialog(nullptr);
  const Controls c(dialog);
  dialog.show();
  Fill(c, QString::fromUtf8(kPassword), "newpass1", "newpass1");
  ASSERT_TRUE(ChangeAndWait(c));
  EXPECT_EQ(Messages(), std::vector<QString>{Text(IDS_CONNECTION_LOST)});
  EXPECT_EQ(state_->Session().PendingCount(), 0u);
  EXPECT_TRUE(state_->SignedIn());
  ExpectReadyForAnotherTry(dialog, c);
}

// The look: the background RGB(231,231,214), the edits white, the etched
// rule a grey line over a white one from y = 105, 5 pixels inside either edge.
TEST_F(ChangePasswordTest, PaintsItsColourAndRule) {
  ChangePasswordDialog dialog(nullptr);
  const Controls c(dialog);
  auto* rule = ControlById<EtchedRule>(&dialog, IDC_PASSWORD_CHANGE_RULE);
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->objectName(), "ChgPwdSplitter");
  EXPECT_EQ(rule->geometry(), QRect(5, 105, dialog.width() - 10, 2));
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("修改密码"));

  const QImage face = dialog.grab().toImage();
  EXPECT_EQ(face.pixel(2, 2), ChangePasswordDialog::kBackground);
  EXPECT_EQ(face.pixel(dialog.width() / 2, 105), EtchedRule::kShadow);
  EXPECT_EQ(face.pixel(dialog.width() / 2, 106), EtchedRule::kLight);
  EXPECT_EQ(face.pixel(2, 105), ChangePasswordDialog::kBackground);
  const QPoint inEdit = c.oldPassword->geometry().center();
  EXPECT_NE(face.pixel(inEdit), ChangePasswordDialog::kBackground);
}

}  // namespace
}  // namespace yarro
