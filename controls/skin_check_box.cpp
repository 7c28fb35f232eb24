// SPDX-License-Identifier: MIT
#include "controls/skin_check_box.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

#include "platform/ui/dialog_template.h"

namespace yarro {
namespace {

// Loaded from the Qt resources by picture number on every paint. A missing file gives a null
// pixmap, which draws nothing.
QPixmap Picture(int id) { return QPixmap(QStringLiteral(":/bitmap/checkbox_%1.xpm").arg(id)); }

}  // namespace

// Checked states ignore hovering. A pressed box shows the checked-pressed picture even when it is
// indeterminate.
int CheckBoxPictureFor(bool enabled, bool pressed, int checkState, bool hovering) {
  if (checkState != 0) {
    if (!enabled) return CHECKBOX_CHECKED_DISABLED;
    if (pressed) return CHECKBOX_CHECKED_PRESSED;
    if (checkState == 2) return CHECKBOX_INDETERMINATE;
    return CHECKBOX_CHECKED;
  }
  if (!enabled) return CHECKBOX_DISABLED;
  if (pressed) return CHECKBOX_PRESSED;
  if (hovering) return CHECKBOX_HOVER;
  return CHECKBOX_NORMAL;
}

SkinCheckBox::SkinCheckBox(QWidget* parent, WindowStyle style)
    : QAbstractButton(parent), type_(ButtonType(style)) {
  // Not checkable, so QAbstractButton never toggles on its own; Advance changes state_ instead.
  setCheckable(false);  // the state is ours; the base class only presses and clicks
  setFocusPolicy(Qt::StrongFocus);
}

SkinCheckBox::SkinCheckBox(const QString& text, QWidget* parent, WindowStyle style) : SkinCheckBox(parent, style) {
  setText(text);
}

void SkinCheckBox::SetCheck(int state) {
  if (state < 0 || state > 2) return;
  if (state == 1 && type_ == BS_AUTORADIOBUTTON) {
    // The recursion stops at once, because the others are set to 0, which never walks the group.
    for (QWidget* member : DialogGroupOf(this)) {
      if (auto* other = qobject_cast<SkinCheckBox*>(member); other != nullptr && other != this) other->SetCheck(0);
    }
  }
  state_ = state;
  update();
}

Qt::CheckState SkinCheckBox::checkState() const {
  switch (state_) {
    case 1: return Qt::Checked;
    case 2: return Qt::PartiallyChecked;
    default: return Qt::Unchecked;
  }
}

void SkinCheckBox::setCheckState(Qt::CheckState state) {
  SetCheck(state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0);
}

void SkinCheckBox::SetButtonStyle(WindowStyle style) {
  // Only the type part of the style is kept. The check state is left as it is, and the picture
  // changes at the next paint.
  type_ = ButtonType(style);
  update();
}

void SkinCheckBox::Click() {
  const QPointF centre = QRectF(rect()).center();
  const QPointF global = mapToGlobal(centre);
  // Calls the same handlers as a real click, so captured_ is set, the state advances and
  // SkinButtonClicked is emitted.
  QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  mousePressEvent(&press);
  mouseReleaseEvent(&release);
}

int SkinCheckBox::CurrentPicture() const { return CheckBoxPictureFor(isEnabled(), isDown(), state_, hovering_); }

QSize SkinCheckBox::sizeHint() const {
  const QFontMetrics metrics(font());
  // Width is the text start plus the text's advance plus 2. Height is the taller of the picture
  // and a text line, plus 2.
  return QSize(kTextLeft + metrics.horizontalAdvance(text()) + 2, std::max(kPictureSize, metrics.height()) + 2);
}

// The whole widget, caption included, counts as the button, so a press on the text presses it too.
bool SkinCheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void SkinCheckBox::Advance() {
  // Clicking a checked auto radio button keeps it checked.
  if (state_ != 0 && type_ == BS_AUTORADIOBUTTON) return;
  // Three-state boxes pass through 2; other types wrap after 1. From 1, a check box goes to 0 and
  // a three-state box goes to 2.
  const int wrapAfter = type_ == BS_AUTO3STATE ? 2 : 1;
  const int next = state_ >= wrapAfter ? 0 : state_ + 1;
  // Through SetCheck, so that checking a radio button unchecks its group.
  SetCheck(next);
}

void SkinCheckBox::mousePressEvent(QMouseEvent* event) {
  // Only a left press sets the capture that the release checks.
  if (event->button() == Qt::LeftButton) captured_ = true;
  QAbstractButton::mousePressEvent(event);
}

void SkinCheckBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractButton::mouseReleaseEvent(event);
    return;
  }
  const bool wasCaptured = captured_;
  captured_ = false;
  // The state is advanced before the base handler runs, so it has already changed when the base
  // class emits clicked.
  if (wasCaptured && rect().contains(event->position().toPoint())) Advance();
  QAbstractButton::mouseReleaseEvent(event);
  // Emitted for every left release, whether or not the release toggled the box.
  emit SkinButtonClicked(this);
  update();
}

void SkinCheckBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space) {
    // Auto-repeated presses are swallowed, so holding Space down clicks only once.
    if (!event->isAutoRepeat()) Click();
    event->accept();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void SkinCheckBox::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space) {
    event->accept();  // the press was the click already
    return;
  }
  QAbstractButton::keyReleaseEvent(event);
}

void SkinCheckBox::enterEvent(QEnterEvent* event) {
  hovering_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void SkinCheckBox::leaveEvent(QEvent* event) {
  hovering_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void SkinCheckBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (type_ == BS_AUTOCHECKBOX || type_ == BS_AUTO3STATE) {
    // The 13-pixel picture is centred vertically at height / 2 - 6. In a 22-pixel box it covers
    // rows 5 to 17.
    painter.drawPixmap(0, height() / 2 - 6, Picture(CurrentPicture()));
  }
  QRect textArea = rect();
  // The text starts at kTextLeft for every type, even those that draw no picture.
  textArea.setLeft(kTextLeft);
  painter.setFont(font());
  // A disabled box takes the palette's disabled WindowText colour.
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  QString caption = text();
  // Every ampersand is removed, so "&&" shows no ampersand at all.
  caption.remove(QLatin1Char('&'));
  painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
}

}  // namespace yarro
