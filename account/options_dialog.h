// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include <QPixmap>

#include "platform/ui/dialog_base.h"

namespace yarro {

class EtchedRule;
class SkinButton;
class SkinCheckBox;

// The options dialog (template 164, "选项设置"), run modally by the main
// window's command 32784 "登录选项设置(&O)...", with no parent:
//
//   OptionsDialog options(nullptr);
//   options.exec();
//
// It shows whether the client starts with the desktop (its autostart entry
// exists), whether the password is remembered and whether the next start
// signs in by itself, as the sign-in dialog stored them. "确定" (1043)
// stores the choices: the two sign-in choices in the History key, with the
// signed-in account's PasswordHash and password length (from the session of
// ClientState) when the password is remembered, then the autostart entry
// written or removed; it shows "设置成功" and ends with IDOK (1). When the
// entry cannot be written or an existing one cannot be removed, it shows
// " 设置失败，请重试" and ends with IDCANCEL (2), the sign-in choices already
// stored. When the History key cannot be opened "确定" does nothing.
// "取消", Esc and the close box end it with IDCANCEL, storing nothing.
class OptionsDialog : public DialogBase {
  Q_OBJECT
 public:
  // The autostart entry starts the running client.
  explicit OptionsDialog(QWidget* owner);
  // The autostart entry starts `clientPath` instead.
  OptionsDialog(QWidget* owner, std::string clientPath);
  ~OptionsDialog() override;

  // Button 1043 ("确定").
  void Store();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void LoadChoices();
  void OnCheckBoxClicked(SkinCheckBox* box);
  bool StoreAutostart();

  // Controls, in the order of the dialog's members.
  SkinCheckBox* autorun_ = nullptr;
  SkinCheckBox* remember_ = nullptr;
  SkinCheckBox* automatic_ = nullptr;
  EtchedRule* rule_ = nullptr;
  SkinButton* storeButton_ = nullptr;
  SkinButton* cancelButton_ = nullptr;

  std::string clientPath_;
  QPixmap background_;
};

}  // namespace yarro
