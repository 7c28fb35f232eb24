// SPDX-License-Identifier: MIT
#include "platform/ui/pictures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QWidget>

namespace yarro {
namespace {

TEST(Pictures, ProgramPictureLoadsAndUnknownIdIsNull) {
  const QPixmap signIn = LoadPicture(174);
  ASSERT_FALSE(signIn.isNull());
  EXPECT_GT(signIn.width(), 300);
  EXPECT_TRUE(LoadPicture(9999).isNull());
  EXPECT_FALSE(LoadIconResource(159).isNull());
}

TEST(Pictures, SkinBundleIsLookedInFirst) {
  ASSERT_TRUE(UseSkinBundle(QStringLiteral(TEST_SKIN_BUNDLE)));
  const QPixmap fromBundle = LoadPicture(174);
  EXPECT_EQ(fromBundle.size(), QSize(40, 30));
  EXPECT_FALSE(LoadPicture(177).isNull());  // what the bundle lacks still comes from the program
  DropSkinBundle();
  EXPECT_NE(LoadPicture(174).size(), QSize(40, 30));
  EXPECT_FALSE(UseSkinBundle(QStringLiteral("/nonexistent/VOVU.rcc")));
}

// A window larger than its picture on one side, smaller on the other.
class PictureWindow : public QWidget {
 public:
  QPixmap picture;
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    PaintPicture(painter, *this, picture);
  }
};

TEST(Pictures, PaintedUnscaledFromTopLeftAndClipped) {
  PictureWindow window;
  QImage source(60, 40, QImage::Format_RGB32);
  source.fill(QColor(10, 200, 10));
  source.setPixelColor(59, 39, QColor(200, 10, 10));  // the picture's last pixel
  window.picture = QPixmap::fromImage(source);
  window.resize(100, 30);
  window.setAutoFillBackground(true);
  QPalette palette;
  palette.setColor(QPalette::Window, QColor(0, 0, 255));
  window.setPalette(palette);

  const QImage shot = window.grab().toImage();
  EXPECT_EQ(shot.pixelColor(0, 0), QColor(10, 200, 10));
  EXPECT_EQ(shot.pixelColor(59, 29), QColor(10, 200, 10));  // unscaled: row 39 is cut off
  EXPECT_EQ(shot.pixelColor(60, 0), QColor(0, 0, 255));      // beyond the picture: not drawn
}

TEST(Pictures, ControlsOverAPictureLetItShowThroughExceptEdits) {
  PictureWindow window;
  QImage source(200, 100, QImage::Format_RGB32);
  source.fill(QColor(10, 200, 10));
  window.picture = QPixmap::fromImage(source);
  window.resize(200, 100);
  auto* label = new QLabel(&window);
  label->setGeometry(10, 10, 50, 20);
  label->setAutoFillBackground(true);
  QPalette blue;
  blue.setColor(QPalette::Window, QColor(0, 0, 255));
  label->setPalette(blue);
  auto* edit = new QLineEdit(&window);
  edit->setGeometry(100, 10, 80, 24);

  ShowPictureThroughControls(&window, QColor(255, 255, 255));
  const QImage shot = window.grab().toImage();
  EXPECT_EQ(shot.pixelColor(30, 20), QColor(10, 200, 10));  // the label has no background of its own
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 255, 255));
  EXPECT_NE(shot.pixelColor(140, 22), QColor(10, 200, 10));  // the edit keeps its own
}

}  // namespace
}  // namespace yarro
