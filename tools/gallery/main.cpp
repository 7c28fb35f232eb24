// SPDX-License-Identifier: MIT
// yarro-gallery: shows every skinned control in each state, an anchored
// window and the client's windows (sign-in dialog, signed-in main window,
// about dialog). With --grab DIR it writes them as PNG files into DIR (created when
// missing) and exits: 0 when every file was written, 1 otherwise, 2 on a bad
// command line.
#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "account/web_engine_setup.h"
#include "platform/ui/string_table.h"
#include "resources/client/client_strings.h"
#include "tools/gallery/gallery_pieces.h"
#include "tools/gallery/message_shots.h"
#include "tools/gallery/window_shots.h"

namespace {

std::vector<yarro::GalleryShot> AllShots() {
  std::vector<yarro::GalleryShot> shots;
  for (auto&& part : {yarro::ButtonShots(), yarro::CheckBoxShots(), yarro::EditShots(),
                      yarro::AnchoredWindowShots({QSize(400, 300), QSize(640, 480)}), yarro::WindowShots(),
                      yarro::MessageShots()}) {
    shots.insert(shots.end(), part.begin(), part.end());
  }
  return shots;
}

int Grab(const QString& directory) {
  if (!QDir().mkpath(directory)) {
    std::fprintf(stderr, "yarro-gallery: cannot create %s\n", qPrintable(directory));
    return 1;
  }
  int failed = 0;
  for (const yarro::GalleryShot& shot : AllShots()) {
    const QString path = QDir(directory).filePath(shot.name);
    if (!shot.image.save(path, "PNG")) {
      std::fprintf(stderr, "yarro-gallery: cannot write %s\n", qPrintable(path));
      ++failed;
    }
  }
  return failed == 0 ? 0 : 1;
}

int Show(QApplication& app) {
  QWidget sheet;
  auto* grid = new QGridLayout(&sheet);
  int row = 0;
  for (const yarro::GalleryShot& shot : AllShots()) {
    auto* picture = new QLabel;
    picture->setPixmap(QPixmap::fromImage(shot.image));
    grid->addWidget(new QLabel(shot.name), row, 0);
    grid->addWidget(picture, row, 1);
    ++row;
  }
  QScrollArea area;
  area.setWindowTitle(QStringLiteral("yarro-gallery"));
  area.setWidget(&sheet);
  area.resize(760, 600);
  area.show();
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  // The sign-in dialog reads (and creates) its settings in YARRO_HOME: the
  // gallery's are seeded in a directory of its own, removed at the end,
  // never the operator's. Offline, the dialog shows its local notice page
  // instead of asking the portal over the network.
  QTemporaryDir settings;
  if (!settings.isValid()) {
    std::fprintf(stderr, "yarro-gallery: cannot make a temporary directory\n");
    return 1;
  }
  ::setenv("YARRO_HOME", settings.path().toLocal8Bit().constData(), 1);
  ::setenv("YARRO_ONLINE", "0", 1);
  // The web engine's sandbox cannot start as root (it needs an unprivileged
  // user); the gallery shows only its own pages from disk, so as root it
  // runs the engine without it, as the tests do. Another user keeps the
  // sandbox. Set before the engine starts, and unless already chosen.
  if (::geteuid() == 0) {
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox", 0);
  }
  yarro::PrepareWebEngine();
  QApplication app(argc, argv);
  yarro::SetProgramStrings(yarro::ClientStrings());
  if (argc == 3 && std::strcmp(argv[1], "--grab") == 0) return Grab(QString::fromLocal8Bit(argv[2]));
  if (argc == 1) return Show(app);
  std::fprintf(stderr, "usage: yarro-gallery [--grab DIR]\n");
  return 2;
}
