// SPDX-License-Identifier: MIT
#include "account/sign_in_dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <cstring>
#include <string>

#include "account/account_rules.h"
#include "account/help_window.h"
#include "account/notice_page.h"
#include "account/session_url.h"
#include "client/state/client_state.h"
#include "controls/skin_button.h"
#include "controls/skin_check_box.h"
#include "controls/skin_control_maker.h"
#include "controls/skin_edit.h"
#include "platform/ui/exit_hook.h"
#include "platform/ui/gbk_text.h"
#include "platform/ui/message_box.h"
#include "platform/ui/pictures.h"
#include "protocol/packet_channel.h"
#include "protocol/reply_readers.h"
#include "resources/client/client_strings.h"
#include "resources/client/client_windows.h"

namespace yarro {
namespace {

// Picture 179, the rule under the banner, starts 59 pixels down.
constexpr int kRuleTop = 59;
// The browser inside the notice pane is moved this far past the pane's
// edges on every side, so that the pane clips the browser's own border.
constexpr int kBrowserBorderPixels = 2;
constexpr int kChecked = 1;  // a check box's state when checked

// Sign-in results other than 0 and 1 (signed in), and what each tells.
constexpr std::uint8_t kResultMaintenance = 2;
constexpr std::uint8_t kResultVersionTooOld = 3;
constexpr std::uint8_t kResultRefused = 4;
constexpr std::uint8_t kResultFrozen = 5;
constexpr std::uint8_t kResultNoSuchAccount = 0xF1;
constexpr std::uint8_t kResultWrongAddress = 0xF2;
constexpr std::uint8_t kResultAlreadySignedIn = 0xF3;
constexpr std::uint8_t kResultWrongPassword = 0xF4;

int RefusalMessage(std::uint8_t result) {
  switch (result) {
    case kResultMaintenance: return IDS_MAINTENANCE;
    case kResultVersionTooOld: return IDS_VERSION_TOO_OLD;
    case kResultFrozen: return IDS_ACCOUNT_FROZEN;
    case kResultNoSuchAccount: return IDS_NO_SUCH_ACCOUNT;
    case kResultWrongAddress: return IDS_WRONG_ADDRESS;
    case kResultAlreadySignedIn: return IDS_ALREADY_SIGNED_IN;
    case kResultWrongPassword: return IDS_WRONG_PASSWORD;
    case kResultRefused:
    default: return IDS_SIGN_IN_REFUSED;
  }
}

bool IsChecked(const SkinCheckBox* box) { return box->GetCheck() == kChecked; }

}  // namespace

SignInDialog::SignInDialog(QWidget* parent) : DialogBase(parent) {
  BuildFromTemplate(SignInTemplate(), {{IDC_PASSWORD, MakeSkinEdit},
                                       {IDC_SIGN_IN, MakeSkinButton},
                                       {IDC_REGISTER, MakeSkinButton},
                                       {IDC_REMEMBER_PASSWORD, MakeSkinCheckBox},
                                       {IDC_AUTO_SIGN_IN, MakeSkinCheckBox}});
  remember_ = ControlById<SkinCheckBox>(this, IDC_REMEMBER_PASSWORD);
  automatic_ = ControlById<SkinCheckBox>(this, IDC_AUTO_SIGN_IN);
  account_ = ControlById<QComboBox>(this, IDC_ACCOUNT);
  password_ = ControlById<SkinEdit>(this, IDC_PASSWORD);
  signInButton_ = ControlById<SkinButton>(this, IDC_SIGN_IN);
  registerButton_ = ControlById<SkinButton>(this, IDC_REGISTER);
  // The list holds the stored accounts in stored order; what is typed is
  // never added to it (Enter signs in).
  account_->setInsertPolicy(QComboBox::NoInsert);

  // Labels, check boxes and buttons let the pictures show through; the
  // combo's edit and the password edit keep their own colours.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (qobject_cast<QLabel*>(child) != nullptr || qobject_cast<QAbstractButton*>(child) != nullptr) {
      ShowPictureThrough(child);
    }
  }
  background_ = LoadPicture(IDB_SIGN_IN_BACKGROUND);
  rule_ = LoadPicture(IDB_SIGN_IN_RULE);

  SetNotifyHandler([this](NotifyCode code, const PendingRequest& record) { OnGatewayNotify(code, record); });
  connect(signInButton_, &QAbstractButton::clicked, this, &SignInDialog::SignIn);
  connect(registerButton_, &QAbstractButton::clicked, this, &SignInDialog::Register);
  // Any change of the password box counts, also one made by the dialog
  // itself, as an edit control reports every change of its text.
  connect(password_, &QLineEdit::textChanged, this, [this] { passwordEdited_ = true; });
  connect(account_, &QComboBox::activated, this, &SignInDialog::OnAccountChosen);
  // Enter in the account box presses "登录", as everywhere in the dialog; the
  // combo box would otherwise take it as choosing the account typed, which
  // empties the password box.
  // Keys reach the box itself (its edit is a part of it) or its edit.
  account_->installEventFilter(this);
  if (QLineEdit* edit = account_->lineEdit()) edit->installEventFilter(this);
  connect(remember_, &SkinCheckBox::SkinButtonClicked, this, &SignInDialog::OnCheckBoxClicked);
  connect(automatic_, &SkinCheckBox::SkinButtonClicked, this, &SignInDialog::OnCheckBoxClicked);

  Open();
}

// The base class hides the window as it goes, which takes the focus from
// the account box, and the box reports that as an account chosen; by then
// this part of the object is gone. Its controls stop reporting to it first.
SignInDialog::~SignInDialog() {
  for (QObject* control : findChildren<QObject*>()) control->disconnect(this);
}

void SignInDialog::Open() {
  setWindowIcon(LoadIconResource(IDI_CLIENT));
  ApplyStoredSignIn(LoadStoredSignIn());
  noticePage_ = ChooseNoticePage();
  ShowNoticePane();
  // Filling the password box above counted as an edit; opening is not one.
  passwordEdited_ = false;
}

void SignInDialog::ApplyStoredSignIn(const StoredSignIn& stored) {
  if (!stored.keyOpened) return;  // no settings store: no relogin, no automatic sign-in

  if (stored.passwordLength != 0) password_->setText(QString(static_cast<int>(stored.passwordLength), u'*'));
  std::memcpy(storedHash_, stored.hash, sizeof storedHash_);
  storedPasswordLength_ = stored.passwordLength;
  for (std::size_t index = 0; index < stored.accounts.size(); ++index) {
    // Inserted at their positions, so the list keeps the stored order.
    account_->insertItem(static_cast<int>(index), FromGbk(stored.accounts[index]));
  }
  // The first item inserted became the current one and took the edit
  // field; the field shows the last account (or nothing), not the list's.
  account_->setCurrentIndex(-1);
  account_->setEditText(stored.lastAccount ? FromGbk(*stored.lastAccount) : QString());
  remember_->SetCheck(stored.rememberChecked ? kChecked : 0);
  automatic_->SetCheck(stored.automaticChecked ? kChecked : 0);
  automaticSignIn_ = stored.automaticSignIn;
  storedPasswordShown_ = stored.storedPasswordShown;

  const ClientState* state = ClientState::Instance();
  if (state != nullptr && state->Relogin().requested) {
    const ReloginRequest& relogin = state->Relogin();
    account_->setEditText(FromGbk(std::string(relogin.account, strnlen(relogin.account, sizeof relogin.account))));
    std::memcpy(storedHash_, relogin.hash, sizeof storedHash_);
    storedPasswordShown_ = true;
    passwordEdited_ = false;
    PostSignIn();
  } else if (automaticSignIn_) {
    PostSignIn();
  }
}

void SignInDialog::PostSignIn() {
  // Posted, not run here: the sign-in starts once opening has finished and
  // the dialog with its notice pane is up. A dialog ended meanwhile drops it.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!ended_) SignIn();
      },
      Qt::QueuedConnection);
}

void SignInDialog::ShowNoticePane() {
  if (!notice_.CreateFromPlaceholder(IDC_NOTICE_PANE, this)) return;
  BrowserControl* pane = notice_.Browser();
  if (auto* browser = pane->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    // The pane places its browser itself when it has a layout; the browser
    // is placed by hand here, past the pane's edges.
    if (QLayout* layout = pane->layout()) layout->removeWidget(browser);
    browser->setGeometry(pane->rect().adjusted(-kBrowserBorderPixels, -kBrowserBorderPixels, kBrowserBorderPixels,
                                               kBrowserBorderPixels));
  }
  notice_.Navigate(noticePage_);
}

void SignInDialog::SignIn() {
  password_->setFocus();
  const QString accountText = account_->currentText();
  const QString passwordText = password_->text();
  const bool useStored = storedPasswordShown_ && !passwordEdited_;
  EmptyPasswordBox();  // so a later attempt needs a typed password
  setEnabled(false);   // every path below enables it again (the boxes do)

  if (accountText.isEmpty()) {
    ShowMessageBox(this, IDS_ACCOUNT_EMPTY);
    account_->setFocus();
    return;
  }
  const std::string account = ToGbk(accountText);
  if (!IsValidAccount(account)) {
    ShowMessageBox(this, IDS_ACCOUNT_FORMAT);
    account_->setFocus();
    return;
  }
  const std::string password = ToGbk(passwordText);
  if (password.empty() && !useStored) {
    ShowMessageBox(this, IDS_PASSWORD_EMPTY);
    password_->setFocus();
    return;
  }
  if (!useStored && !IsValidPasswordLength(password)) {
    ShowMessageBox(this, IDS_PASSWORD_FORMAT);
    password_->setFocus();
    return;
  }

  std::uint32_t sequence = 0;
  if (ClientState* state = ClientState::Instance()) {
    GatewaySession& session = state->Session();
    sequence = useStored ? session.StartSignIn(Handle(), account, nullptr, storedPasswordLength_, storedHash_)
                         : session.StartSignIn(Handle(), account, password.data(),
                                               static_cast<std::uint32_t>(password.size()), nullptr);
  }
  if (sequence != 0) {
    setEnabled(true);
    SetRequestControlsEnabled(false);  // until the outcome arrives
  } else {
    ShowMessageBox(this, IDS_CANNOT_CONNECT);
    password_->setFocus();
  }
}

void SignInDialog::OnGatewayNotify(NotifyCode code, const PendingRequest& record) {
  SetRequestControlsEnabled(true);
  EmptyPasswordBox();
  ClientState* state = ClientState::Instance();
  if (state == nullptr) return;

  if (code != NOTIFY_REPLY) {
    state->SetSignInState(ClientState::kSignedOut);
    ShowMessageBox(this, code == NOTIFY_TIMEOUT ? IDS_CONNECTION_TIMED_OUT : IDS_CANNOT_CONNECT);
  } else {
    PacketChannel* channel = record.channel;
    const bool deciphered = channel != nullptr && channel->DecryptReceived();
    const SignInReply reply =
        deciphered ? ReadSignInReply(channel->PlainBody(), channel->PlainLength()) : SignInReply{};
    switch (reply.outcome) {
      case SignInReply::Outcome::kNotDeciphered:
        state->SetSignInState(ClientState::kSignedOut);
        done(IDCANCEL);
        return;
      case SignInReply::Outcome::kUnknownError:
        // Nothing known about the sign-in: the state stays as it was.
        ShowMessageBox(this, IDS_UNKNOWN_ERROR);
        return;
      case SignInReply::Outcome::kResult:
        break;
    }
    if (reply.SignedIn()) {
      state->SetSignInState(reply.result);
      channel->SetKey(reply.sessionKey);
      SaveSignIn();
    } else {
      state->SetSignInState(ClientState::kSignedOut);
      ShowMessageBox(this, RefusalMessage(reply.result));
      if (reply.result == kResultWrongAddress) {
        // Signed in from another address than the account's: the client
        // ends at once, without signing out or cleaning up.
        EndProcess(0);
        return;
      }
    }
  }

  const int signInState = state->SignInState();
  if (signInState == 0 || signInState == 1) {
    done(IDOK);
  } else {
    password_->setFocus();
  }
}

void SignInDialog::SaveSignIn() {
  GatewaySession& session = ClientState::Instance()->Session();
  SignInToSave save;
  save.account.assign(session.Account(), strnlen(session.Account(), GatewaySession::kAccountSize));
  save.rememberPassword = IsChecked(remember_);
  save.automaticSignIn = IsChecked(automatic_);
  std::memcpy(save.passwordHash, session.PasswordHash(), sizeof save.passwordHash);
  save.passwordLength = session.PasswordLength();
  SaveStoredSignIn(save);
}

void SignInDialog::OnCheckBoxClicked(SkinCheckBox* box) {
  // Automatic sign-in needs a remembered password.
  if (box == automatic_ && IsChecked(automatic_) && !IsChecked(remember_)) {
    remember_->SetCheck(kChecked);
  } else if (box == remember_ && !IsChecked(remember_) && IsChecked(automatic_)) {
    automatic_->SetCheck(0);
  }
}

bool SignInDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && (watched == account_ || watched == account_->lineEdit())) {
    // Leaving the box with the text of a list entry makes the combo box
    // "activate" that entry, as if it had been chosen from the list, which
    // would empty the password box. Only a choice from the list is one: the
    // entry becomes the current one quietly first, so nothing is activated.
    const int index = account_->findText(account_->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0 && index != account_->currentIndex()) {
      const QSignalBlocker quiet(account_);
      account_->setCurrentIndex(index);
    }
  }
  if (event->type() == QEvent::KeyPress && (watched == account_ || watched == account_->lineEdit())) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (signInButton_->isEnabled()) signInButton_->click();
      return true;
    }
  }
  return DialogBase::eventFilter(watched, event);
}

void SignInDialog::OnAccountChosen(int index) {
  if (index < 0) return;
  // Another account: the stored password is not its password.
  EmptyPasswordBox();
  password_->setFocus();
  passwordEdited_ = true;
}

void SignInDialog::Register() {
  ClientState* state = ClientState::Instance();
  if (state == nullptr) return;
  GatewaySession& session = state->Session();
  const std::string address = AppendSessionParameters(IDS_PORTAL_NOTICE, session);
  session.ClearAccount();
  const std::uint8_t zeroKey[kStoredHashSize] = {};
  session.Channel().SetKey(zeroKey);

  hiddenForRegister_ = true;
  hide();
  HelpWindow help(AddressToUrl(address), HelpWindow::Kind::kModal, nullptr);
  help.exec();
  hiddenForRegister_ = false;
  show();
}

void SignInDialog::EmptyPasswordBox() {
  password_->clear();
  // An edit reports a change whenever its text is set, even to the same
  // text; an empty box emptied again counts as well.
  passwordEdited_ = true;
}

void SignInDialog::SetRequestControlsEnabled(bool enabled) {
  for (QWidget* control : {static_cast<QWidget*>(account_), static_cast<QWidget*>(password_),
                           static_cast<QWidget*>(signInButton_), static_cast<QWidget*>(registerButton_)}) {
    control->setEnabled(enabled);
  }
}

void SignInDialog::done(int result) {
  ended_ = true;
  DialogBase::done(result);
}

void SignInDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintPicture(painter, *this, background_);
  PaintPicture(painter, *this, rule_, QPoint(0, kRuleTop));
}

void SignInDialog::setVisible(bool visible) {
  // Hiding a dialog ends the modal loop that exec() runs; while the register
  // page is up the dialog is only out of sight, and its exec() goes on.
  if (!visible && hiddenForRegister_) {
    QWidget::setVisible(false);
    return;
  }
  DialogBase::setVisible(visible);
}

}  // namespace yarro
