// SPDX-License-Identifier: MIT
#pragma once

#include <QPushButton>

#include "controls/skin_colours.h"
#include "platform/ui/window_styles.h"

namespace yarro {

// A push button with the dialogs' light, flat skin: a vertical gradient face
// in a rounded one-pixel outline, the caption moving one pixel down and right
// while pressed. It stays an ordinary push button (clicked() is its command).
//
// The face follows the first state that holds: disabled, pressed, hovering,
// normal. Alignment (BS_LEFT / BS_RIGHT / BS_CENTER, BS_TOP / BS_BOTTOM /
// BS_VCENTER) and BS_MULTILINE come from the style the button was made with;
// a style whose type is not push or default push is not painted.
class SkinButton : public QPushButton {
  Q_OBJECT
 public:
  struct Face {
    QRgb top;
    QRgb bottom;
  };
  static constexpr QRgb kBackground = FromColorRef(0xD6E7E7);
  static constexpr QRgb kOutline = FromColorRef(0xBA7854);
  static constexpr Face kNormalFace{FromColorRef(0xFFFDFC), FromColorRef(0xFFCC99)};
  static constexpr Face kDisabledFace = kNormalFace;
  static constexpr Face kPressedFace{FromColorRef(0xFFCC99), FromColorRef(0xF7E2D0)};
  static constexpr Face kHoverFace{FromColorRef(0xFDF8F4), FromColorRef(0xF5DAC2)};

  explicit SkinButton(QWidget* parent = nullptr, WindowStyle style = BS_PUSHBUTTON);
  SkinButton(const QString& text, QWidget* parent, WindowStyle style = BS_PUSHBUTTON);

  WindowStyle RememberedStyle() const { return style_; }
  bool IsHovering() const { return hovering_; }
  bool IsFocused() const { return focused_; }

  // The face colour of row `y` of a face `height` pixels high.
  static QRgb RowColour(const Face& face, int y, int height);
  Face CurrentFace() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void PaintFace(QPainter& painter) const;
  void PaintCaption(QPainter& painter) const;

  WindowStyle style_;
  bool hovering_ = false;
  bool focused_ = false;
};

}  // namespace yarro
