// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <vector>

namespace yarro {

// One picture of the gallery: its file name and what it shows.
struct GalleryShot {
  QString name;  // e.g. "button_pressed.png"
  QImage image;
};

// Each skinned control in each of its states, and the anchored window at
// two sizes, drawn offscreen.
std::vector<GalleryShot> ButtonShots();
std::vector<GalleryShot> CheckBoxShots();
std::vector<GalleryShot> EditShots();
std::vector<GalleryShot> AnchoredWindowShots(const std::vector<QSize>& sizes);

}  // namespace yarro
