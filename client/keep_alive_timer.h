// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>

namespace yarro {

// Timer 100 of the main window: a keep-alive every period, 20 s at first;
// the server's keep-alive replies may change the period.
class KeepAliveTimer : public QObject {
  Q_OBJECT
 public:
  static constexpr int kTimerId = 100;

  explicit KeepAliveTimer(std::function<void()> onTick, QObject* parent = nullptr);

  // Starts with the first period (20 000 ms).
  void Start();
  void Stop();
  bool IsActive() const { return timer_.isActive(); }
  int IntervalMs() const { return timer_.interval(); }

  // A keep-alive reply's plain body: a number N other than 0 restarts the
  // timer with N seconds (above 120, or negative, becomes 21); an empty body
  // or 0 leaves it as it is.
  void TakeReply(const std::uint8_t* body, std::size_t length);

 signals:
  // After each reply was read, with the period then in force.
  void ReplyTaken(int intervalMs);

 private:
  QTimer timer_;
  std::function<void()> onTick_;
};

}  // namespace yarro
