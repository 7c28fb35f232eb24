// SPDX-License-Identifier: MIT
#include "controls/skin_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QImage>

#include "tests/controls/pixels.h"

namespace yarro {
namespace {

// Every Shot is resized to this size, and each pixel position the tests probe is derived from
// these two values.
constexpr int kWidth = 90;
constexpr int kHeight = 24;

// Top and bottom face colours as RGB, straight from the skin's colour values.
struct FaceCase {
  // Both the generated test name and PrintTo's output use this text, so it must stay a valid
  // test-name suffix of letters and digits.
  const char* name;
  bool enabled;
  bool pressed;
  bool hovering;
  QRgb top;
  QRgb bottom;
};

// GoogleTest calls this overload when it prints a parameter, so a failing row is reported by its
// name rather than as raw struct bytes.
void PrintTo(const FaceCase& row, std::ostream* out) { *out << row.name; }


// Expected face colour at row y of a vertical gradient, computed per channel in integer arithmetic
// that truncates toward zero: red from 0xFC (252) to 0x99 (153) at y 1 of 24 gives 252 + (-99 /
// 24) = 252 - 4 = 248.
QRgb Interpolate(QRgb top, QRgb bottom, int y, int height) {
  auto mix = [&](int a, int b) { return a + (b - a) * y / height; };
  return qRgb(mix(qRed(top), qRed(bottom)), mix(qGreen(top), qGreen(bottom)), mix(qBlue(top), qBlue(bottom)));
}

// The enter event goes straight to the widget, so it sees the pointer over it without a real mouse
// move and without being shown.
void Hover(QWidget& widget) {
  QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
  QApplication::sendEvent(&widget, &enter);
}

// Hover is sent before setDown, so a pressed-while-hovering shot is built the same way every time;
// grab() renders the parentless button into a pixmap.
QImage Shot(bool enabled, bool pressed, bool hovering, const QString& text = QStringLiteral("OK")) {
  SkinButton button(text, nullptr);
  button.resize(kWidth, kHeight);
  button.setEnabled(enabled);
  if (hovering) Hover(button);
  button.setDown(pressed);
  return button.grab().toImage();
}

class SkinButtonFace : public ::testing::TestWithParam<FaceCase> {};

TEST_P(SkinButtonFace, FirstAndLastInnerRowsCarryTheStateColours) {
  const FaceCase& c = GetParam();
  const QImage shot = Shot(c.enabled, c.pressed, c.hovering);
  // Column 3 is inside every row's line and clear of the centred caption.
  EXPECT_TRUE(test::Near(shot.pixel(3, 1), Interpolate(c.top, c.bottom, 1, kHeight), 1));
  // kHeight - 2 is the last row inside the outline, because the outline test finds the outline on
  // row kHeight - 1.
  EXPECT_TRUE(test::Near(shot.pixel(3, kHeight - 2), Interpolate(c.top, c.bottom, kHeight - 2, kHeight), 1));
  // Column kWidth - 4 mirrors column 3 from the right edge, so both sides of the face are checked
  // at mid-height.
  EXPECT_TRUE(test::Near(shot.pixel(kWidth - 4, kHeight / 2), Interpolate(c.top, c.bottom, kHeight / 2, kHeight), 1));
}

// The pressed rows expect the same colours whether or not the pointer hovers, and the disabled row
// expects the Normal colours even though hovering is set.
INSTANTIATE_TEST_SUITE_P(
    States, SkinButtonFace,
    ::testing::Values(FaceCase{"Normal", true, false, false, qRgb(0xFC, 0xFD, 0xFF), qRgb(0x99, 0xCC, 0xFF)},
                      FaceCase{"Hovering", true, false, true, qRgb(0xF4, 0xF8, 0xFD), qRgb(0xC2, 0xDA, 0xF5)},
                      FaceCase{"Pressed", true, true, false, qRgb(0x99, 0xCC, 0xFF), qRgb(0xD0, 0xE2, 0xF7)},
                      FaceCase{"PressedWhileHovering", true, true, true, qRgb(0x99, 0xCC, 0xFF), qRgb(0xD0, 0xE2, 0xF7)},
                      FaceCase{"DisabledLooksNormal", false, false, true, qRgb(0xFC, 0xFD, 0xFF), qRgb(0x99, 0xCC, 0xFF)}),
    [](const auto& row) { return std::string(row.param.name); });

// Outline pixels are compared exactly, with no tolerance, at the middle of each of the four edges.
TEST(SkinButton, OutlineAndBackgroundColours) {
  const QImage shot = Shot(true, false, false);
  const QRgb outline = qRgb(0x54, 0x78, 0xBA);
  EXPECT_EQ(shot.pixel(kWidth / 2, 0), outline);
  EXPECT_EQ(shot.pixel(kWidth / 2, kHeight - 1), outline);
  EXPECT_EQ(shot.pixel(0, kHeight / 2), outline);
  EXPECT_EQ(shot.pixel(kWidth - 1, kHeight / 2), outline);
  EXPECT_EQ(shot.pixel(0, 0), qRgb(0xE7, 0xE7, 0xD6));  // the corner outside the rounding
}

// Caption pixels: clearly darker than any face colour.
QRect CaptionBox(const QImage& shot) {
  // Only pixels more than two pixels in from every edge count, so the outline and its neighbours
  // never enter the box; grey below 150 separates caption pixels from the face.
  return test::BoundingBox(shot, [&](int x, int y, QRgb pixel) {
    return x > 2 && y > 2 && x < shot.width() - 3 && y < shot.height() - 3 && qGray(pixel) < 150;
  });
}

TEST(SkinButton, CaptionMovesOnePixelWhenPressed) {
  const QRect normal = CaptionBox(Shot(true, false, false, QStringLiteral("Run")));
  const QRect pressed = CaptionBox(Shot(true, true, false, QStringLiteral("Run")));
  // Stops the test when no caption pixel was found, because size and offset comparisons of two
  // empty boxes would tell nothing.
  ASSERT_FALSE(normal.isEmpty());
  EXPECT_EQ(pressed.size(), normal.size());
  EXPECT_EQ(pressed.topLeft(), normal.topLeft() + QPoint(1, 1));
}

// The scan starts from white and keeps the pixel with the lowest grey value inside a margin of 3
// rows and 5 columns; the wide "WWW" caption supplies many dark pixels.
TEST(SkinButton, DisabledCaptionIsGrey) {
  auto darkest = [](const QImage& shot) {
    QRgb best = qRgb(255, 255, 255);
    for (int y = 3; y < shot.height() - 3; ++y) {
      for (int x = 5; x < shot.width() - 5; ++x) {
        if (qGray(shot.pixel(x, y)) < qGray(best)) best = shot.pixel(x, y);
      }
    }
    return best;
  };
  const QRgb enabledText = darkest(Shot(true, false, false, QStringLiteral("WWW")));
  const QRgb disabledText = darkest(Shot(false, false, false, QStringLiteral("WWW")));
  // Enabled text must be nearly black, while disabled text must fall between grey 70 and 200.
  EXPECT_LT(qGray(enabledText), 40);
  EXPECT_GT(qGray(disabledText), 70);
  EXPECT_LT(qGray(disabledText), 200);
  // Each channel must lie within 12 of the pixel's own grey value, so a tinted colour of the right
  // brightness still fails.
  EXPECT_TRUE(test::Near(disabledText, qRgb(qGray(disabledText), qGray(disabledText), qGray(disabledText)), 12));
}

// click() must emit clicked exactly once, like an ordinary push button.
TEST(SkinButton, ClickIsTheOrdinaryCommand) {
  SkinButton button(QStringLiteral("OK"), nullptr);
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
  button.click();
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace yarro
