// SPDX-License-Identifier: MIT
#include "platform/ui/qt_notification_sink.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace yarro {

QtNotificationSink::QtNotificationSink(WindowTable& table) : table_(table), context_(std::make_unique<QObject>()) {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    context_->moveToThread(app->thread());
    QObject::connect(app, &QCoreApplication::aboutToQuit, context_.get(), [this] { Close(); });
  }
}

QtNotificationSink::~QtNotificationSink() { Close(); }

void QtNotificationSink::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

bool QtNotificationSink::IsClosed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

void QtNotificationSink::Notify(WindowHandle window, NotifyCode code, const PendingRequest& record) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;  // no GUI thread to run a handler on
  if (QThread::currentThread() == app->thread()) {
    if (!IsClosed()) table_.Deliver(window, code, record);
    return;
  }

  std::uint64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    id = nextCall_++;
    calls_[id] = CallState::kQueued;
  }
  // `record` is only touched while the call is kRunning, during which this
  // thread keeps waiting below.
  QMetaObject::invokeMethod(
      context_.get(),
      [this, id, window, code, &record] {
        {
          std::lock_guard lock(mutex_);
          auto it = calls_.find(id);
          if (it == calls_.end() || it->second != CallState::kQueued) return;  // dropped by Close
          it->second = CallState::kRunning;
        }
        table_.Deliver(window, code, record);
        std::lock_guard lock(mutex_);
        calls_[id] = CallState::kDone;
        changed_.notify_all();
      },
      Qt::QueuedConnection);

  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] {
    const CallState state = calls_[id];
    return state == CallState::kDone || (closed_ && state == CallState::kQueued);
  });
  // A call still queued when the sink closed is dropped; its queued function
  // finds it gone and does nothing.
  calls_.erase(id);
}

}  // namespace yarro
