// SPDX-License-Identifier: MIT
#include "platform/ui/qt_notification_sink.h"

#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/ui/message_box.h"
#include "tests/support/message_box_script.h"
#include "tests/support/qt_wait.h"

namespace yarro {
namespace {

using test::WaitUntil;

// Runs `work` on a thread of its own (the dispatcher's place) while the GUI
// thread turns its event loop; returns when the thread has finished.
void RunOnDispatcher(const std::function<void()>& work) {
  std::atomic<bool> done{false};
  std::thread dispatcher([&] {
    work();
    done = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
  dispatcher.join();
}

TEST(QtNotificationSink, RunsHandlerOnGuiThreadAndReturnsAfterIt) {
  QWidget window;
  std::atomic<bool> handlerDone{false};
  QThread* handlerThread = nullptr;
  std::uint32_t seenSequence = 0;
  const WindowHandle handle = WindowTable::Instance().Add(&window, [&](NotifyCode, const PendingRequest& record) {
    handlerThread = QThread::currentThread();
    seenSequence = record.sequence;  // the record is alive during the handler
    QThread::msleep(50);
    handlerDone = true;
  });
  QtNotificationSink sink;
  bool doneWhenNotifyReturned = false;
  RunOnDispatcher([&] {
    PendingRequest record;
    record.sequence = 77;
    sink.Notify(handle, NOTIFY_REPLY, record);
    doneWhenNotifyReturned = handlerDone.load();
  });
  EXPECT_TRUE(doneWhenNotifyReturned);
  EXPECT_EQ(handlerThread, QCoreApplication::instance()->thread());
  EXPECT_EQ(seenSequence, 77u);
}

TEST(QtNotificationSink, OnGuiThreadCallsHandlerDirectly) {
  QWidget window;
  int calls = 0;
  const WindowHandle handle =
      WindowTable::Instance().Add(&window, [&](NotifyCode code, const PendingRequest&) { calls += code; });
  QtNotificationSink sink;
  sink.Notify(handle, NOTIFY_TIMEOUT, PendingRequest{});
  EXPECT_EQ(calls, 2);
}

TEST(QtNotificationSink, NotificationToDestroyedWindowIsDropped) {
  auto window = std::make_unique<QWidget>();
  int calls = 0;
  const WindowHandle handle =
      WindowTable::Instance().Add(window.get(), [&](NotifyCode, const PendingRequest&) { ++calls; });
  window.reset();
  EXPECT_EQ(WindowTable::Instance().Window(handle), nullptr);
  QtNotificationSink sink;
  RunOnDispatcher([&] { sink.Notify(handle, NOTIFY_REPLY, PendingRequest{}); });
  EXPECT_EQ(calls, 0);
  // A new window never gets the old handle.
  QWidget other;
  EXPECT_NE(WindowTable::Instance().Add(&other), handle);
}

// A small dispatcher: a queue of requests served one by one on its thread,
// each answered with one notification. The queue lock is not held while a
// window is notified, as in the real dispatcher.
class QueueDispatcher {
 public:
  explicit QueueDispatcher(NotificationSink& sink) : sink_(sink) {}
  void Start(WindowHandle owner, std::uint32_t type) {
    std::lock_guard lock(mutex_);
    queue_.push_back({owner, type});
    wake_.notify_one();
  }
  // Serves until `count` requests have been answered.
  void Serve(int count) {
    for (int i = 0; i < count; ++i) {
      PendingRequest record;
      {
        std::unique_lock lock(mutex_);
        if (!wake_.wait_for(lock, std::chrono::seconds(60), [this] { return !queue_.empty(); })) return;
        record.owner = queue_.front().first;
        record.type = queue_.front().second;
        record.sequence = static_cast<std::uint32_t>(i + 1);
        queue_.pop_front();
      }
      sink_.Notify(record.owner, NOTIFY_REPLY, record);
    }
  }

 private:
  NotificationSink& sink_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<WindowHandle, std::uint32_t>> queue_;
};

TEST(QtNotificationSink, HandlerMayStartRequestAndShowBoxWithoutDeadlock) {
  test::MessageBoxScript boxes;
  QWidget window;
  QtNotificationSink sink;
  QueueDispatcher dispatcher(sink);
  std::vector<std::uint32_t> seenTypes;
  const WindowHandle handle = WindowTable::Instance().Add(&window, [&](NotifyCode, const PendingRequest& record) {
    seenTypes.push_back(record.type);
    if (record.type == 6) {
      ShowMessageBox(&window, QStringLiteral("update?"));
      dispatcher.Start(WindowTable::Instance().HandleOf(&window), 3);  // a new request from inside the handler
    }
  });
  dispatcher.Start(handle, 6);
  RunOnDispatcher([&] { dispatcher.Serve(2); });
  EXPECT_EQ(seenTypes, (std::vector<std::uint32_t>{6, 3}));
  EXPECT_EQ(boxes.shown().size(), 1u);
}

TEST(QtNotificationSink, CloseReleasesADispatcherWhoseHandlerHasNotStarted) {
  QWidget window;
  int calls = 0;
  const WindowHandle handle =
      WindowTable::Instance().Add(&window, [&](NotifyCode, const PendingRequest&) { ++calls; });
  QtNotificationSink sink;
  std::atomic<bool> returned{false};
  // The GUI thread does not turn its loop here, as while it waits for a
  // dispatcher to end.
  std::thread dispatcher([&] {
    sink.Notify(handle, NOTIFY_REPLY, PendingRequest{});
    returned = true;
  });
  QThread::msleep(100);
  EXPECT_FALSE(returned.load());
  sink.Close();
  dispatcher.join();
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 0);
  sink.Notify(handle, NOTIFY_REPLY, PendingRequest{});  // closed: dropped at once, also on the GUI thread
  EXPECT_EQ(calls, 0);
}

TEST(WindowTable, AddingTwiceKeepsHandleAndTakesNewHandler) {
  QWidget window;
  int first = 0;
  int second = 0;
  const WindowHandle a = WindowTable::Instance().Add(&window, [&](NotifyCode, const PendingRequest&) { ++first; });
  const WindowHandle b = WindowTable::Instance().Add(&window, [&](NotifyCode, const PendingRequest&) { ++second; });
  EXPECT_EQ(a, b);
  EXPECT_TRUE(WindowTable::Instance().Deliver(a, NOTIFY_REPLY, PendingRequest{}));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace yarro
