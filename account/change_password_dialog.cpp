// SPDX-License-Identifier: MIT
#include "account/change_password_dialog.h"

#include <QAbstractButton>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "account/account_rules.h"
#include "account/etched_rule.h"
#include "client/state/client_state.h"
#include "controls/skin_button.h"
#include "controls/skin_control_maker.h"
#include "controls/skin_edit.h"
#include "platform/ui/gbk_text.h"
#include "platform/ui/message_box.h"
#include "platform/ui/pictures.h"
#include "protocol/md5.h"
#include "protocol/packet_channel.h"
#include "protocol/reply_readers.h"
#include "resources/client/client_strings.h"
#include "resources/client/client_windows.h"

namespace yarro {
namespace {

// The etched rule spans the dialog 5 pixels inside either edge, from
// y = 105 to 107 pixels: between the boxes and the buttons.
constexpr int kRuleTop = 105;
constexpr int kRuleBottom = 107;
constexpr char kRuleName[] = "ChgPwdSplitter";

// Overwrites a text that held a password before it is let go.
void Wipe(std::string& secret) {
  std::fill(secret.begin(), secret.end(), '\0');
  secret.clear();
}

}  // namespace

ChangePasswordDialog::ChangePasswordDialog(QWidget* owner) : ColouredDialog(owner) {
  BuildFromTemplate(ChangePasswordTemplate(), {{IDC_OLD_PASSWORD, MakeSkinEdit},
                                               {IDC_NEW_PASSWORD, MakeSkinEdit},
                                               {IDC_NEW_PASSWORD_AGAIN, MakeSkinEdit},
                                               {IDC_PASSWORD_CHANGE, MakeSkinButton},
                                               {IDCANCEL, MakeSkinButton}});
  setWindowIcon(LoadIconResource(IDI_CLIENT));
  rule_ = new EtchedRule(this, QString::fromLatin1(kRuleName), IDC_PASSWORD_CHANGE_RULE,
                         EtchedRule::Orientation::kHorizontal, HorizontalRuleRect(rect(), kRuleTop, kRuleBottom));
  changeButton_ = ControlById<SkinButton>(this, IDC_PASSWORD_CHANGE);
  cancelButton_ = ControlById<SkinButton>(this, IDCANCEL);
  oldPassword_ = ControlById<SkinEdit>(this, IDC_OLD_PASSWORD);
  newPassword_ = ControlById<SkinEdit>(this, IDC_NEW_PASSWORD);
  newPasswordAgain_ = ControlById<SkinEdit>(this, IDC_NEW_PASSWORD_AGAIN);
  SetBackgroundColour(QColor(kBackground));

  SetNotifyHandler([this](NotifyCode code, const PendingRequest& record) { OnGatewayNotify(code, record); });
  connect(changeButton_, &QAbstractButton::clicked, this, &ChangePasswordDialog::Change);
  connect(cancelButton_, &QAbstractButton::clicked, this, &ChangePasswordDialog::reject);
  oldPassword_->setFocus();
}

ChangePasswordDialog::~ChangePasswordDialog() { ForgetPendingPassword(); }

void ChangePasswordDialog::Change() {
  if (outstanding_) return;  // one change at a time
  oldPassword_->setFocus();
  std::string oldPassword = ToGbk(oldPassword_->text());
  std::string newPassword = ToGbk(newPassword_->text());
  std::string newPasswordAgain = ToGbk(newPasswordAgain_->text());
  oldPassword_->clear();
  newPassword_->clear();
  newPasswordAgain_->clear();

  ClientState* state = ClientState::Instance();
  int message = 0;
  if (state == nullptr) {
    message = IDS_CONNECTION_LOST;  // no session to change the password of
  } else {
    GatewaySession& session = state->Session();
    // The session keeps PasswordHash2 = MD5(MD5(password)); the typed old
    // password must give the same.
    std::uint8_t hash[kMd5DigestSize] = {};
    std::uint8_t hash2[kMd5DigestSize] = {};
    Md5(oldPassword.data(), oldPassword.size(), hash);
    Md5(hash, sizeof hash, hash2);
    if (std::memcmp(hash2, session.PasswordHash2(), kMd5DigestSize) != 0) {
      message = IDS_OLD_PASSWORD_WRONG;
    } else if (newPassword != newPasswordAgain) {
      // Byte by byte: a difference in letter case is a difference.
      message = IDS_NEW_PASSWORDS_DIFFER;
    } else if (!IsValidPasswordLength(newPassword)) {
      message = IDS_NEW_PASSWORD_FORMAT;
    } else if (session.ChangePassword(Handle(), newPassword) == 0) {
      message = IDS_CONNECTION_LOST;
    } else {
      SetControlsEnabled(false);
      outstanding_ = true;
      pendingNewPassword_ = std::move(newPassword);
    }
    std::fill(std::begin(hash), std::end(hash), std::uint8_t{0});
  }
  Wipe(oldPassword);
  Wipe(newPassword);
  Wipe(newPasswordAgain);
  if (message != 0) ShowAndRefocus(message);
}

void ChangePasswordDialog::OnGatewayNotify(NotifyCode code, const PendingRequest& record) {
  if (!outstanding_) return;  // nothing of ours is out
  outstanding_ = false;
  SetControlsEnabled(true);
  std::string newPassword = std::move(pendingNewPassword_);
  ForgetPendingPassword();

  switch (code) {
    case NOTIFY_CLOSED:
      // The connection failed: the client counts as signed out from now on,
      // and its keep-alives stop.
      if (ClientState* state = ClientState::Instance()) state->SetSignInState(ClientState::kSignedOut);
      ShowAndRefocus(IDS_CANNOT_CONNECT);
      break;
    case NOTIFY_TIMEOUT:
      ShowAndRefocus(IDS_CONNECTION_TIMED_OUT);
      break;
    case NOTIFY_REPLY:
      TakeReply(record, newPassword);
      break;
  }
  Wipe(newPassword);
}

void ChangePasswordDialog::TakeReply(const PendingRequest& record, const std::string& newPassword) {
  PacketChannel* channel = record.channel;
  const bool deciphered = channel != nullptr && channel->DecryptReceived();
  const std::uint8_t* body = deciphered ? channel->PlainBody() : nullptr;
  const std::size_t length = deciphered ? channel->PlainLength() : 0;
  if (body == nullptr || length == 0) {
    ShowAndRefocus(IDS_UNKNOWN_ERROR);
    return;
  }
  // A refusal whose message would run past the body is still a refusal:
  // it gets the text of a refusal without a message.
  const std::optional<PasswordChangeReply> reply = ReadPasswordChangeReply(body, length);
  if (reply && reply->Changed()) {
    if (ClientState* state = ClientState::Instance()) state->Session().AcceptNewPassword(newPassword);
    ShowMessageBox(this, IDS_PASSWORD_CHANGED);
    done(IDOK);
    return;
  }
  if (reply && !reply->message.empty()) {
    ShowMessageBox(this, FromGbk(reply->message));
    oldPassword_->setFocus();
  } else {
    ShowAndRefocus(IDS_PASSWORD_CHANGE_FAILED);
  }
}

void ChangePasswordDialog::reject() {
  // Esc, the close box and "取消" (disabled meanwhile) leave the dialog only
  // while no change is out.
  if (outstanding_ || !oldPassword_->isEnabled()) return;
  ColouredDialog::reject();
}

void ChangePasswordDialog::ShowAndRefocus(int textId) {
  ShowMessageBox(this, textId);
  oldPassword_->setFocus();
}

void ChangePasswordDialog::SetControlsEnabled(bool enabled) {
  for (QWidget* control : {static_cast<QWidget*>(oldPassword_), static_cast<QWidget*>(newPassword_),
                           static_cast<QWidget*>(newPasswordAgain_), static_cast<QWidget*>(changeButton_),
                           static_cast<QWidget*>(cancelButton_)}) {
    control->setEnabled(enabled);
  }
}

void ChangePasswordDialog::ForgetPendingPassword() { Wipe(pendingNewPassword_); }

}  // namespace yarro
