// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "account/coloured_dialog.h"
#include "protocol/notification.h"

namespace yarro {

class EtchedRule;
class SkinButton;
class SkinEdit;

// The password-change dialog (template 143, "修改密码"), run modally by the
// main window on command 32772 while the client is not locked:
//
//   ChangePasswordDialog dialog(this);
//   if (dialog.exec() == IDOK) ...the server and the session hold the new password
//
// exec() gives IDOK (1) after a change the server accepted, IDCANCEL (2)
// when the operator closed it ("取消", Esc, the close box). It changes the
// password of the account signed in on the session of ClientState: the old
// password is checked against the session's PasswordHash2 before anything
// goes out. Every failure leaves the dialog up, its boxes empty, for another
// try. While a change is out, the boxes and both buttons are disabled and
// neither Esc nor the close box ends the dialog, so the outcome always finds
// it (an accepted change that no window took would leave the session with
// the old hashes, and the next sign-out and unlock would fail).
class ChangePasswordDialog : public ColouredDialog {
  Q_OBJECT
 public:
  // RGB(231,231,214): the dialog's background.
  static constexpr QRgb kBackground = qRgb(231, 231, 214);

  explicit ChangePasswordDialog(QWidget* owner);
  ~ChangePasswordDialog() override;

  // Command 1016 ("修改", or Enter): checks the three boxes and sends the
  // change. Whether a change is out, waiting for its outcome.
  void Change();
  bool ChangeOutstanding() const { return outstanding_; }

  // Ends the dialog with IDCANCEL unless a change is out.
  void reject() override;

 private:
  void OnGatewayNotify(NotifyCode code, const PendingRequest& record);
  void TakeReply(const PendingRequest& record, const std::string& newPassword);
  void ShowAndRefocus(int textId);
  void SetControlsEnabled(bool enabled);
  void ForgetPendingPassword();

  // Members in the dialog's order.
  std::string pendingNewPassword_;  // GBK bytes, from the request to its outcome
  EtchedRule* rule_ = nullptr;
  SkinButton* changeButton_ = nullptr;
  SkinButton* cancelButton_ = nullptr;
  SkinEdit* oldPassword_ = nullptr;
  SkinEdit* newPassword_ = nullptr;
  SkinEdit* newPasswordAgain_ = nullptr;
  bool outstanding_ = false;
};

}  // namespace yarro
