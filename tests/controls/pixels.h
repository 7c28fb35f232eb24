// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QRect>
#include <cstdlib>
#include <functional>

namespace yarro::test {

// The bounding box of the pixels of `image` for which `marks` holds.
inline QRect BoundingBox(const QImage& image, const std::function<bool(int x, int y, QRgb)>& marks) {
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (marks(x, y, image.pixel(x, y))) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

inline bool Near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

}  // namespace yarro::test
