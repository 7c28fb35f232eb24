// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractButton>

#include "platform/ui/window_messages.h"
#include "platform/ui/window_styles.h"

namespace yarro {

// Check-box pictures (13 x 13, resources ":/bitmap/checkbox_<id>.xpm").
enum CheckBoxPicture : int {
  CHECKBOX_DISABLED = 151,
  CHECKBOX_CHECKED_PRESSED = 152,
  CHECKBOX_CHECKED_DISABLED = 153,
  CHECKBOX_HOVER = 154,
  CHECKBOX_INDETERMINATE = 155,
  CHECKBOX_NORMAL = 156,
  CHECKBOX_PRESSED = 157,
  CHECKBOX_CHECKED = 158,
};

// The picture a box shows: disabled first, then pressed, then (checked)
// indeterminate or (unchecked) hovering.
int CheckBoxPictureFor(bool enabled, bool pressed, int checkState, bool hovering);

// A check box, three-state box or radio button with the dialogs' skin: one of
// the pictures 151 to 158 at the left (auto check boxes and auto three-state
// boxes; other types draw their text only), the text 18 pixels in.
//
// It keeps its own check state, 0 unchecked, 1 checked, 2 indeterminate
// (GetCheck / SetCheck, as the check-state messages; checkState /
// setCheckState for Qt code). A left click advances it: 0, 1, 0 for most
// types; 0, 1, 2, 0 for an auto three-state box; a checked auto radio button
// stays checked. Every release of the left button that began on the box
// (also outside it, which does not toggle) emits SkinButtonClicked after the
// toggle, which is WM_SKINBUTTON_CLICKED to the parent:
//
//   connect(autoBox, &SkinCheckBox::SkinButtonClicked, this, &SignInDialog::OnBoxClicked);
//
// Space while focused is a click. clicked() stays the ordinary command, for a
// release inside the box.
class SkinCheckBox : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int kPictureSize = 13;
  static constexpr int kTextLeft = 18;

  explicit SkinCheckBox(QWidget* parent = nullptr, WindowStyle style = BS_AUTOCHECKBOX);
  SkinCheckBox(const QString& text, QWidget* parent, WindowStyle style = BS_AUTOCHECKBOX);

  // BM_GETCHECK / BM_SETCHECK. Values other than 0, 1 and 2 are ignored.
  // Checking an auto radio button first unchecks every other skinned box of
  // its dialog group (DialogGroupOf).
  int GetCheck() const { return state_; }
  void SetCheck(int state);
  Qt::CheckState checkState() const;
  void setCheckState(Qt::CheckState state);

  // BM_SETSTYLE: the new style becomes the remembered one.
  void SetButtonStyle(WindowStyle style);
  WindowStyle RememberedType() const { return type_; }

  // BM_CLICK: a left-button press and release at the box's centre.
  void Click();

  bool IsHovering() const { return hovering_; }
  int CurrentPicture() const;

  QSize sizeHint() const override;

 signals:
  void SkinButtonClicked(SkinCheckBox* box);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  void Advance();

  WindowStyle type_;
  int state_ = 0;
  bool captured_ = false;
  bool hovering_ = false;
};

}  // namespace yarro
