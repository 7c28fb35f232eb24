// SPDX-License-Identifier: MIT
#pragma once

// The marks that the start-up benchmark's programs (the instrumented client
// and the bare web view) print on standard output, one line each:
//
//   mark SINCE AT painted NAME    the first paint inside the window called NAME
//   mark SINCE AT loaded OK URL   a page finished loading (OK is 1 or 0)
//
// SINCE is the time since the process started and AT the time on
// CLOCK_BOOTTIME, both in milliseconds. SINCE is for a reader running a
// program by hand; the benchmark takes AT against its own reading of the
// clock when it started the program, which is finer than the kernel's
// record of a process's start (one clock tick, 10 ms).

#include "bench/boot_clock.h"

#include <QApplication>
#include <QEvent>
#include <QString>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <unistd.h>

namespace yarro::bench {

// Milliseconds since this process started. The kernel keeps the process's
// start time in field 22 of /proc/self/stat, in clock ticks since boot,
// the clock that CLOCK_BOOTTIME reads; so the time counts the program's
// own loading (the dynamic linking of Qt and the web engine) before
// main(). Its resolution is one clock tick: 10 ms with the usual 100 ticks
// a second. -1 when /proc cannot be read.
inline double MillisecondsSinceStart() {
  std::FILE* file = std::fopen("/proc/self/stat", "r");
  if (file == nullptr) return -1;
  char line[1024] = {};
  const bool read = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  if (!read) return -1;
  // The command name (field 2) is in parentheses and may hold spaces: count
  // fields from the last ')'. Field 3 follows it, so field 22 is the 20th.
  const std::string text(line);
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::size_t position = close + 1;
  for (int field = 3; field < 22; ++field) {
    position = text.find(' ', position + 1);
    if (position == std::string::npos) return -1;
  }
  const unsigned long long startTicks = std::strtoull(text.c_str() + position + 1, nullptr, 10);
  const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
  const double nowMs = BootClockMs();
  if (ticksPerSecond <= 0 || nowMs < 0) return -1;
  return nowMs - static_cast<double>(startTicks) * 1000.0 / static_cast<double>(ticksPerSecond);
}

inline void PrintMark(const char* event, const QString& detail) {
  std::printf("mark %.0f %.3f %s %s\n", MillisecondsSinceStart(), BootClockMs(), event,
              detail.toUtf8().constData());
  std::fflush(stdout);
}

inline void PrintLoadedMark(bool ok, const QString& url) {
  PrintMark("loaded", QStringLiteral("%1 %2").arg(ok ? 1 : 0).arg(url));
}

// Prints "painted NAME" once per name, at the first paint event of any
// widget inside a top-level window that `nameOf` names (an empty name is
// not watched). Installed on the application, it sees every widget's
// events, the web view's own surface included.
class PaintWatcher : public QObject {
 public:
  using Namer = std::function<QString(QWidget* window)>;
  explicit PaintWatcher(Namer nameOf, QObject* parent) : QObject(parent), nameOf_(std::move(nameOf)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
      const QString name = nameOf_(static_cast<QWidget*>(watched)->window());
      if (!name.isEmpty() && painted_.insert(name).second) PrintMark("painted", name);
    }
    return false;
  }

 private:
  Namer nameOf_;
  std::set<QString> painted_;
};

inline void InstallPaintWatcher(PaintWatcher::Namer nameOf) {
  qApp->installEventFilter(new PaintWatcher(std::move(nameOf), qApp));
}

}  // namespace yarro::bench
