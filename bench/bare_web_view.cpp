// SPDX-License-Identifier: MIT
// bare_web_view URL: the reference of the client start-up benchmark. A bare
// Qt program that shows one QWebEngineView of the client's signed-in size
// on URL and stays up until it is ended, printing the same marks as the
// instrumented client (bench/start_marks.h), its window named "bare".
#include <QApplication>
#include <QUrl>
#include <QWebEngineView>
#include <cstdio>

#include "bench/start_marks.h"

namespace {

// The main window's signed-in size, so both programs paint as many pixels.
constexpr int kWidth = 750;
constexpr int kHeight = 600;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bare_web_view URL\n");
    return 2;
  }
  // What Qt asks of every program that embeds the web engine.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QWebEngineView view;
  yarro::bench::InstallPaintWatcher(
      [&view](QWidget* window) { return window == &view ? QStringLiteral("bare") : QString(); });
  QObject::connect(&view, &QWebEngineView::loadFinished, &view,
                   [&view](bool ok) { yarro::bench::PrintLoadedMark(ok, view.url().toString()); });
  view.resize(kWidth, kHeight);
  view.load(QUrl(QString::fromLocal8Bit(argv[1])));
  view.show();
  return app.exec();
}
