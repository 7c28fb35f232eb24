// SPDX-License-Identifier: MIT
#include "controls/skin_button.h"

#include <QEnterEvent>
#include <QPainter>

namespace yarro {
namespace {

// Caption insets: left, top, right, bottom. Pressed moves the text one pixel
// right and down.
constexpr QMargins kCaptionInsets(4, 2, 4, 2);
// Left and top grow by one while right and bottom shrink by one, so the caption area keeps its
// size and only moves.
constexpr QMargins kPressedCaptionInsets(5, 3, 3, 1);
// Longer captions are cut to this many characters before drawing.
constexpr int kMaxCaptionChars = 400;
// The corner diameter; drawRoundedRect takes half of it, 2.5 pixels, as its radius.
constexpr int kCornerEllipse = 5;

// An integer linear blend: y = 0 gives top and y = height gives bottom. For top 255, bottom 153, y
// 10 and height 20: 255 + (-102 * 10) / 20 = 204.
int Mix(int top, int bottom, int y, int height) { return top + (bottom - top) * y / height; }

// The style is masked with BS_CENTER and BS_VCENTER. Any masked value other than left/right (or
// top/bottom), including none, centres the caption.
Qt::Alignment CaptionAlignment(WindowStyle style) {
  Qt::Alignment horizontal = Qt::AlignHCenter;
  switch (style & BS_CENTER) {
    case BS_LEFT: horizontal = Qt::AlignLeft; break;
    case BS_RIGHT: horizontal = Qt::AlignRight; break;
    default: break;
  }
  Qt::Alignment vertical = Qt::AlignVCenter;
  switch (style & BS_VCENTER) {
    case BS_TOP: vertical = Qt::AlignTop; break;
    case BS_BOTTOM: vertical = Qt::AlignBottom; break;
    default: break;
  }
  return horizontal | vertical;
}

}  // namespace

SkinButton::SkinButton(QWidget* parent, WindowStyle style) : QPushButton(parent), style_(style) {
  // Not auto-default, so taking focus never makes it the default button; only a BS_DEFPUSHBUTTON
  // style does.
  setAutoDefault(false);
  setDefault(ButtonType(style) == BS_DEFPUSHBUTTON);
}

SkinButton::SkinButton(const QString& text, QWidget* parent, WindowStyle style) : SkinButton(parent, style) {
  setText(text);
}

QRgb SkinButton::RowColour(const Face& face, int y, int height) {
  // Guards the division in Mix against a zero or negative height.
  if (height <= 0) return face.top;
  return qRgb(Mix(qRed(face.top), qRed(face.bottom), y, height), Mix(qGreen(face.top), qGreen(face.bottom), y, height),
              Mix(qBlue(face.top), qBlue(face.bottom), y, height));
}

SkinButton::Face SkinButton::CurrentFace() const {
  if (!isEnabled()) return kDisabledFace;
  if (isDown()) return kPressedFace;
  if (hovering_) return kHoverFace;
  return kNormalFace;
}

void SkinButton::paintEvent(QPaintEvent*) {
  const WindowStyle type = ButtonType(style_);
  // Other button types paint nothing at all, not even the background.
  if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON) return;
  // Widgets paint into the window's back buffer, so the face and the caption
  // reach the screen in one step.
  QPainter painter(this);
  PaintFace(painter);
  PaintCaption(painter);
}

void SkinButton::PaintFace(QPainter& painter) const {
  const int w = width();
  const int h = height();
  // The background stays visible in the corners outside the rounded outline.
  painter.fillRect(rect(), QColor(kBackground));
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(QColor(kOutline), 1));
  painter.setBrush(Qt::NoBrush);
  // With antialiasing off, the outline sits on whole pixels; w - 1 and h - 1 keep it inside the
  // widget.
  painter.drawRoundedRect(QRectF(0, 0, w - 1, h - 1), kCornerEllipse / 2.0, kCornerEllipse / 2.0);

  const Face face = CurrentFace();
  // Rows 0 and h - 1 belong to the outline. For h = 24, rows 1 to 22 are filled: rows 1, 2 and 22
  // start at x = 2, the rest at x = 1.
  for (int y = 1; y <= h - 2; ++y) {
    // The rounded corners cut into rows 1, 2 and h - 2.
    const int inset = (y == 1 || y == 2 || y == h - 2) ? 2 : 1;
    // The blend uses the full height, so row 1 is slightly past the top colour and row h - 2 is
    // not quite the bottom colour.
    painter.setPen(QColor(RowColour(face, y, h)));
    painter.drawLine(inset, y, w - inset - 1, y);
  }
}

void SkinButton::PaintCaption(QPainter& painter) const {
  const QRect area = rect().marginsRemoved(isDown() ? kPressedCaptionInsets : kCaptionInsets);
  int flags = static_cast<int>(CaptionAlignment(style_));
  // BS_MULTILINE wraps at word boundaries; without it, the caption stays on one line.
  flags |= (style_ & BS_MULTILINE) != 0 ? Qt::TextWordWrap : Qt::TextSingleLine;
  painter.setFont(font());
  // A disabled button takes the palette's disabled ButtonText colour.
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  QString caption = text().left(kMaxCaptionChars);
  caption.remove(QLatin1Char('&'));  // mnemonic markers are not drawn
  painter.drawText(area, flags, caption);
}

void SkinButton::enterEvent(QEnterEvent* event) {
  hovering_ = true;
  // Repaints so the hover face appears at once; leaveEvent does the same to remove it.
  update();
  QPushButton::enterEvent(event);
}

void SkinButton::leaveEvent(QEvent* event) {
  hovering_ = false;
  update();
  QPushButton::leaveEvent(event);
}

void SkinButton::focusInEvent(QFocusEvent* event) {
  // focused_ is only recorded and reported through IsFocused; painting does not read it.
  focused_ = true;
  update();
  QPushButton::focusInEvent(event);
}

void SkinButton::focusOutEvent(QFocusEvent* event) {
  focused_ = false;
  update();
  QPushButton::focusOutEvent(event);
}

}  // namespace yarro
