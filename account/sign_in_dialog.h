// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include <QPixmap>
#include <QUrl>

#include "account/html_pane.h"
#include "account/stored_sign_in.h"
#include "platform/ui/dialog_base.h"
#include "protocol/notification.h"

class QComboBox;

namespace yarro {

class SkinButton;
class SkinCheckBox;
class SkinEdit;

// The sign-in dialog (template 139, "Yarro网吧网关登录"), run modally by the
// main window:
//
//   SignInDialog dialog(this);
//   if (dialog.exec() == IDOK) ...signed in: the session holds the session key
//
// exec() gives IDOK (1) once signed in, IDCANCEL (2) when the operator closed
// it (Esc, close box) or when the server's reply did not decipher. Opening
// reads the stored sign-in settings and picks the notice pane's page (which
// may take a few seconds); a relogin start, or "AutoLogin" = "1", signs in by
// itself as soon as exec() turns its loop. A failed sign-in leaves the dialog
// up for another try, with the password box empty.
class SignInDialog : public DialogBase {
  Q_OBJECT
 public:
  explicit SignInDialog(QWidget* parent = nullptr);
  ~SignInDialog() override;

  // Command 1009 ("登录", Enter, or the posted automatic sign-in): checks the
  // input and starts the sign-in on the session of ClientState.
  void SignIn();
  // Command 1010 ("注册"): runs the portal's notice page in a modal help
  // window while the dialog is hidden.
  void Register();

  // The password box holds the placeholder of a stored password, and
  // whether its text changed since opening ended; signing in uses the
  // stored hash while the first holds and the second does not.
  bool StoredPasswordShown() const { return storedPasswordShown_; }
  bool PasswordEdited() const { return passwordEdited_; }
  // The address the notice pane was sent to on opening (empty when none).
  QUrl NoticePage() const { return noticePage_; }

  void done(int result) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void setVisible(bool visible) override;

 private:
  void Open();
  void ApplyStoredSignIn(const StoredSignIn& stored);
  void PostSignIn();
  void ShowNoticePane();
  void OnGatewayNotify(NotifyCode code, const PendingRequest& record);
  void OnCheckBoxClicked(SkinCheckBox* box);
  void OnAccountChosen(int index);
  void SaveSignIn();
  void EmptyPasswordBox();
  void SetRequestControlsEnabled(bool enabled);

  // Controls, in the order of the dialog's members.
  SkinCheckBox* remember_ = nullptr;
  SkinCheckBox* automatic_ = nullptr;
  QComboBox* account_ = nullptr;
  HtmlPane notice_;
  SkinEdit* password_ = nullptr;
  SkinButton* signInButton_ = nullptr;
  SkinButton* registerButton_ = nullptr;

  bool storedPasswordShown_ = false;
  bool automaticSignIn_ = false;
  bool passwordEdited_ = false;
  std::uint8_t storedHash_[kStoredHashSize] = {};
  std::uint32_t storedPasswordLength_ = 0;

  QUrl noticePage_;
  QPixmap background_;
  QPixmap rule_;
  bool hiddenForRegister_ = false;
  bool ended_ = false;
};

}  // namespace yarro
