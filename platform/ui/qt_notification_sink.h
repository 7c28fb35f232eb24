// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ui/window_table.h"
#include "protocol/notification.h"

namespace yarro {

// Delivers WM_GATEWAY_NOTIFY to windows: runs the window's handler on the GUI
// thread and returns when it has returned, so the record stays valid for the
// whole handler. From the GUI thread itself the handler is called directly;
// from any other thread (the dispatcher) the call is queued to the GUI thread
// and the caller blocks until it has run. A handle that is no longer in the
// table drops the notification.
//
// The GUI thread must keep turning its event loop (modal loops count) while a
// dispatcher runs: a GUI thread that waits for the dispatcher to end while the
// dispatcher waits here would never wake.
class QtNotificationSink final : public NotificationSink {
 public:
  explicit QtNotificationSink(WindowTable& table = WindowTable::Instance()) : table_(table) {}
  void Notify(WindowHandle window, NotifyCode code, const PendingRequest& record) override;

 private:
  WindowTable& table_;
};

}  // namespace yarro
