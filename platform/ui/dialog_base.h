// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <map>
#include <vector>

#include "platform/ui/dialog_template.h"
#include "platform/ui/window_table.h"

namespace yarro {

// The base of every dialog of the programs:
// - Esc and the close box end it with IDCANCEL (2), as a dialog of the
//   desktop system does, not with Qt's 0;
// - once ended it leaves the window table at once, so a late outcome of a
//   request it started is dropped as for a destroyed window; run again, it
//   gets a new handle;
// - BuildFromTemplate gives it the template's controls and a fixed size.
//
//   class SignInDialog : public DialogBase {
//     SignInDialog() {
//       BuildFromTemplate(SignInTemplate(), {{IDC_SIGN_IN, MakeSkinButton}});
//       SetNotifyHandler([this](NotifyCode c, const PendingRequest& r) { OnGatewayNotify(c, r); });
//     }
//     ... session.StartSignIn(Handle(), ...);
class DialogBase : public QDialog {
  Q_OBJECT
 public:
  explicit DialogBase(QWidget* parent = nullptr,
                      Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                              Qt::WindowCloseButtonHint);
  ~DialogBase() override;

  // The dialog's handle in the window table, entering it (with the handler
  // given to SetNotifyHandler) when it is not there: after the dialog ended,
  // the next call gives a new handle.
  WindowHandle Handle();
  bool InWindowTable() const { return handle_ != 0; }

  void reject() override;
  void done(int result) override;

 protected:
  std::vector<QWidget*> BuildFromTemplate(const DialogTemplate& table,
                                          const std::map<int, ControlMaker>& makers = {});
  void SetNotifyHandler(GatewayNotifyHandler handler);

 private:
  void LeaveWindowTable();

  GatewayNotifyHandler handler_;
  WindowHandle handle_ = 0;
};

}  // namespace yarro
