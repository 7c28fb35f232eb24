// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <map>
#include <mutex>

#include <QPointer>
#include <QWidget>

#include "protocol/notification.h"

namespace yarro {

// A window's WM_GATEWAY_NOTIFY handler. The record is valid during the call
// only; the handler may open message boxes and start new requests.
using GatewayNotifyHandler = std::function<void(NotifyCode code, const PendingRequest& record)>;

// The process-wide table of live windows by WindowHandle, the number through
// which the protocol names a window. A window leaves the table when it is
// destroyed; handles are never reused, so a late notification for a gone
// window cannot reach a new one.
//
//   WindowHandle me = WindowTable::Instance().Add(this, [this](NotifyCode c, const PendingRequest& r) {
//     OnGatewayNotify(c, r);
//   });
//   session.StartSignIn(me, ...);
class WindowTable {
 public:
  static WindowTable& Instance();

  WindowTable() = default;
  WindowTable(const WindowTable&) = delete;
  WindowTable& operator=(const WindowTable&) = delete;

  // Enters `window` (once: a window already in the table keeps its handle and
  // gets the new handler) and returns its handle, never 0.
  WindowHandle Add(QWidget* window, GatewayNotifyHandler onNotify = {});
  void SetNotifyHandler(WindowHandle handle, GatewayNotifyHandler onNotify);
  void Remove(WindowHandle handle);

  // nullptr / 0 when not in the table.
  QWidget* Window(WindowHandle handle) const;
  WindowHandle HandleOf(const QWidget* window) const;

  // Runs the window's handler and returns true; returns false (dropping the
  // notification) when the window is gone or has no handler. Call it on the
  // GUI thread; the table is not locked while the handler runs.
  bool Deliver(WindowHandle handle, NotifyCode code, const PendingRequest& record);

 private:
  struct Entry {
    QPointer<QWidget> window;
    GatewayNotifyHandler onNotify;
  };
  mutable std::mutex mutex_;
  std::map<WindowHandle, Entry> entries_;
  WindowHandle next_ = 1;
};

}  // namespace yarro
