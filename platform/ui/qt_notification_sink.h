// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include <QObject>

#include "platform/ui/window_table.h"
#include "protocol/notification.h"

namespace yarro {

// Delivers WM_GATEWAY_NOTIFY to windows: runs the window's handler on the GUI
// thread and returns when it has returned, so the record stays valid for the
// whole handler. From the GUI thread itself the handler is called directly;
// from any other thread (the dispatcher) the call is queued to the GUI thread
// and the caller waits until it has run. A handle that is no longer in the
// table drops the notification.
//
// The GUI thread must keep turning its event loop (modal loops count) while
// a dispatcher waits here. Before the GUI thread waits for the dispatcher to
// end (destroying the session), it calls Close(): a notification whose
// handler has not started yet is then dropped and its dispatcher released,
// and later ones are dropped at once. A handler already running finishes
// first. The application's aboutToQuit closes the sink too.
class QtNotificationSink final : public NotificationSink {
 public:
  explicit QtNotificationSink(WindowTable& table = WindowTable::Instance());
  ~QtNotificationSink() override;
  QtNotificationSink(const QtNotificationSink&) = delete;
  QtNotificationSink& operator=(const QtNotificationSink&) = delete;

  void Notify(WindowHandle window, NotifyCode code, const PendingRequest& record) override;
  void Close();
  bool IsClosed() const;

 private:
  enum class CallState { kQueued, kRunning, kDone, kDropped };

  WindowTable& table_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool closed_ = false;
  std::uint64_t nextCall_ = 1;
  std::map<std::uint64_t, CallState> calls_;  // calls queued from other threads
  // Queued calls are bound to it: when the sink goes, calls still queued go
  // with it.
  std::unique_ptr<QObject> context_;
};

}  // namespace yarro
