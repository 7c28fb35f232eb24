// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

namespace yarro {

// A child window drawn as a 2-pixel etched line, the rule that parts a
// dialog's boxes from its buttons (the options dialog's "SettingSplitter",
// the password dialog's "ChgPwdSplitter"):
//
//   new EtchedRule(this, "ChgPwdSplitter", 101, EtchedRule::Orientation::kHorizontal,
//                  HorizontalRuleRect(rect(), 105, 107));
//
// It fills itself with the button-face colour and draws a grey line
// RGB(128,128,128) and a white line below it (horizontal: at y = height - 2
// and height - 1) or beside it (vertical: at x = width - 2 and width - 1).
// No dialog of the client drags a rule, so it does not move with the mouse.
class EtchedRule : public QWidget {
  Q_OBJECT
 public:
  enum class Orientation { kHorizontal, kVertical };

  static constexpr QRgb kShadow = qRgb(128, 128, 128);
  static constexpr QRgb kLight = qRgb(255, 255, 255);

  // A visible child of `parent` with the window name `name` and the control
  // id `id`, on `rect` (the parent's client coordinates).
  EtchedRule(QWidget* parent, const QString& name, int id, Orientation orientation, const QRect& rect);

  Orientation orientation() const { return orientation_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Orientation orientation_;
};

// The rectangle of a horizontal rule from 5 pixels inside the left to 5
// pixels inside the right of `client`, from y = `top` to `bottom` (the
// bottom edge not included, as a window rectangle counts it).
QRect HorizontalRuleRect(const QRect& client, int top, int bottom);

}  // namespace yarro
