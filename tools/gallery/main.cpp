// SPDX-License-Identifier: MIT
// yarro-gallery: shows every skinned control in each state and an anchored
// window. With --grab DIR it writes them as PNG files into DIR (created when
// missing) and exits: 0 when every file was written, 1 otherwise, 2 on a bad
// command line.
#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <cstdio>
#include <cstring>

#include "tools/gallery/gallery_pieces.h"

namespace {

std::vector<yarro::GalleryShot> AllShots() {
  std::vector<yarro::GalleryShot> shots;
  for (auto&& part : {yarro::ButtonShots(), yarro::CheckBoxShots(), yarro::EditShots(),
                      yarro::AnchoredWindowShots({QSize(400, 300), QSize(640, 480)})}) {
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
  QApplication app(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--grab") == 0) return Grab(QString::fromLocal8Bit(argv[2]));
  if (argc == 1) return Show(app);
  std::fprintf(stderr, "usage: yarro-gallery [--grab DIR]\n");
  return 2;
}
