// SPDX-License-Identifier: MIT
#include "updater/gradient_progress_bar.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

namespace yarro {
namespace {

// 255 pixels of bar inside a one-pixel frame: one band per pixel, so pixel x
// of the bar has red 255 - x and blue x.
constexpr int kBarWidth = 255;
constexpr int kBarHeight = 21;
// Green 200 never occurs in the red-to-blue gradient, so a pixel of this colour is always unfilled
// bar.
const QColor kBackground(10, 200, 20);

class GradientProgressBarTest : public ::testing::Test {
 protected:
  GradientProgressBarTest() {
    // A plain box frame of width 1, with the size enlarged by 2, leaves exactly 255 × 21 pixels of
    // bar inside.
    bar_.setFrameStyle(QFrame::Box | QFrame::Plain);
    bar_.setLineWidth(1);
    bar_.resize(kBarWidth + 2, kBarHeight + 2);
    bar_.SetBackgroundColour(kBackground);
  }

  QImage Paint(int position) {
    bar_.SetPos(position);
    // grab renders the widget offscreen, so its pixels can be read back.
    return bar_.grab().toImage();
  }

  // Pixel x of the bar's top row, clear of the centred text.
  static QColor BarPixel(const QImage& image, int x) { return image.pixelColor(1 + x, 1); }

  // White pixels inside the frame are taken as the drawn percent text.
  static bool HasWhite(const QImage& image) {
    for (int y = 1; y <= kBarHeight; ++y) {
      for (int x = 1; x <= kBarWidth; ++x) {
        if (image.pixelColor(x, y) == Qt::white) return true;
      }
    }
    return false;
  }

  GradientProgressBar bar_;
};

TEST_F(GradientProgressBarTest, ZeroDrawsTheBackgroundOnly) {
  const QImage image = Paint(0);
  EXPECT_EQ(BarPixel(image, 0), kBackground);
  EXPECT_EQ(BarPixel(image, kBarWidth - 1), kBackground);
  EXPECT_FALSE(HasWhite(image));
  // At position zero, the percent text is empty rather than "0 %".
  EXPECT_EQ(bar_.PercentText(), "");
}

TEST_F(GradientProgressBarTest, HalfDrawsHalfTheBarFromRedTowardsPurple) {
  // At 50, 255 × 50 / 100 = 127 pixels are filled, 0 to 126. Pixel 10 is red 255 − 10 = 245, blue
  // 10; pixel 127 already shows the background.
  const QImage image = Paint(50);
  EXPECT_EQ(BarPixel(image, 0), QColor(255, 0, 0));
  EXPECT_EQ(BarPixel(image, 10), QColor(245, 0, 10));
  EXPECT_EQ(BarPixel(image, 126), QColor(129, 0, 126));
  EXPECT_EQ(BarPixel(image, 127), kBackground);
  EXPECT_EQ(BarPixel(image, 200), kBackground);
  EXPECT_TRUE(HasWhite(image));
  EXPECT_EQ(bar_.PercentText(), " 50 %");
}

TEST_F(GradientProgressBarTest, FullDrawsTheWholeGradient) {
  const QImage image = Paint(100);
  EXPECT_EQ(BarPixel(image, 0), QColor(255, 0, 0));
  EXPECT_EQ(BarPixel(image, 200), QColor(55, 0, 200));
  // The last pixel, 254, is red 1 and blue 254, so the gradient never reaches pure blue.
  EXPECT_EQ(BarPixel(image, kBarWidth - 1), QColor(1, 0, 254));
  EXPECT_TRUE(HasWhite(image));
  EXPECT_EQ(bar_.PercentText(), "100 %");
}

TEST_F(GradientProgressBarTest, BeyondTheRangeDrawsNothing) {
  // A position above the maximum draws neither fill nor text.
  const QImage image = Paint(101);
  EXPECT_EQ(BarPixel(image, 0), kBackground);
  EXPECT_FALSE(HasWhite(image));
}

TEST_F(GradientProgressBarTest, RangeResetsThePositionAndStepsAdvanceIt) {
  bar_.SetPos(70);
  // SetRange moves pos to the lower bound, 20. The default step of 10 gives 30, and a step of 90
  // gives 120. (120 − 20) / (220 − 20) makes 50 %.
  bar_.SetRange(20, 220);
  EXPECT_EQ(bar_.pos(), 20);
  bar_.StepIt();
  EXPECT_EQ(bar_.pos(), 30);
  bar_.SetStep(90);
  bar_.StepIt();
  EXPECT_EQ(bar_.pos(), 120);
  EXPECT_EQ(bar_.PercentText(), " 50 %") << "counted from the lower bound";
}

}  // namespace
}  // namespace yarro
