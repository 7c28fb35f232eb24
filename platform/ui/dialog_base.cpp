// SPDX-License-Identifier: MIT
#include "platform/ui/dialog_base.h"

#include "platform/ui/window_messages.h"

namespace yarro {

DialogBase::DialogBase(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

// Destruction also removes the handle, for a dialog destroyed without ending.
DialogBase::~DialogBase() { LeaveWindowTable(); }

WindowHandle DialogBase::Handle() {
  // Zero means "not in the table"; the entry is made on first use with whatever handler is set at
  // that moment.
  if (handle_ == 0) handle_ = WindowTable::Instance().Add(this, handler_);
  return handle_;
}

void DialogBase::SetNotifyHandler(GatewayNotifyHandler handler) {
  handler_ = std::move(handler);
  // Once in the table the new handler is passed on at once; otherwise it is kept for the next
  // Handle().
  if (handle_ != 0) WindowTable::Instance().SetNotifyHandler(handle_, handler_);
}

// Esc and the close box both reach reject, so both end with IDCANCEL instead of QDialog::Rejected.
void DialogBase::reject() { done(IDCANCEL); }

void DialogBase::done(int result) {
  // The table is left before QDialog::done, so the dialog is out of the table by the time exec
  // returns to its caller.
  LeaveWindowTable();
  QDialog::done(result);
}

void DialogBase::LeaveWindowTable() {
  if (handle_ == 0) return;
  WindowTable::Instance().Remove(handle_);
  handle_ = 0;
}

std::vector<QWidget*> DialogBase::BuildFromTemplate(const DialogTemplate& table,
                                                    const std::map<int, ControlMaker>& makers) {
  std::vector<QWidget*> controls = BuildDialog(this, table, makers);
  // The size BuildDialog set from the template becomes fixed; a template with an invalid size
  // fixes whatever size the dialog had.
  setFixedSize(size());
  return controls;
}

}  // namespace yarro
