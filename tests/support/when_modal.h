// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>

namespace yarro::test {

// Answers a modal dialog when it opens: while the object lives, the first
// modal window that is a T gets `act` run on it (once), from the event loop
// that the dialog's exec() turns. For dialogs that a window under test runs
// modally (a sign-in dialog, an about box):
//
//   auto about = WhenModal<QDialog>([](QDialog* box) { box->accept(); });
//   window.OnCommand(ID_ABOUT);
//   EXPECT_TRUE(about->acted());
template <class T>
class WhenModal {
 public:
  explicit WhenModal(std::function<void(T*)> act, int pollMs = 10) : act_(std::move(act)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
      if (dialog == nullptr || acted_) return;
      acted_ = true;
      timer_.stop();
      act_(dialog);
    });
    timer_.start(pollMs);
  }
  WhenModal(const WhenModal&) = delete;
  WhenModal& operator=(const WhenModal&) = delete;

  bool acted() const { return acted_; }

 private:
  std::function<void(T*)> act_;
  QTimer timer_;
  bool acted_ = false;
};

}  // namespace yarro::test
