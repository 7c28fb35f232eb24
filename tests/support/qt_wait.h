// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <functional>

namespace yarro::test {

// Turns the event loop until `done` holds or `timeoutMs` has passed; returns
// the last value of `done`. For conditions that depend on other threads or
// processes (a dispatcher, the web engine): the timeout is a generous upper
// bound for a busy machine, not a measurement.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return done();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

}  // namespace yarro::test
