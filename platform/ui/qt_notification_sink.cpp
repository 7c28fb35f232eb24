// SPDX-License-Identifier: MIT
#include "platform/ui/qt_notification_sink.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace yarro {

void QtNotificationSink::Notify(WindowHandle window, NotifyCode code, const PendingRequest& record) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;  // no GUI thread to run a handler on
  if (QThread::currentThread() == app->thread()) {
    table_.Deliver(window, code, record);
    return;
  }
  QMetaObject::invokeMethod(
      app, [this, window, code, &record] { table_.Deliver(window, code, record); },
      Qt::BlockingQueuedConnection);
}

}  // namespace yarro
