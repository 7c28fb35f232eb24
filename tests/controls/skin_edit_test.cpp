// SPDX-License-Identifier: MIT
#include "controls/skin_edit.h"

#include <gtest/gtest.h>

#include <QImage>

namespace yarro {
namespace {

// The frame colour must appear at all four corners and at the middle of each edge, so the frame
// runs around the whole rectangle.
TEST(SkinEdit, FlatFrameAroundTheWholeRectangle) {
  SkinEdit edit;
  edit.setText(QStringLiteral("abc"));
  edit.resize(100, 24);
  const QImage shot = edit.grab().toImage();
  const QRgb frame = qRgb(126, 157, 185);
  for (QPoint p : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 23), QPoint(99, 23), QPoint(50, 0), QPoint(50, 23),
                   QPoint(0, 12), QPoint(99, 12)}) {
    EXPECT_EQ(shot.pixel(p), frame) << p.x() << "," << p.y();
  }
  EXPECT_NE(shot.pixel(1, 12), frame);  // one pixel wide
}

}  // namespace
}  // namespace yarro
