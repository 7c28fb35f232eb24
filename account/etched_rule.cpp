// SPDX-License-Identifier: MIT
#include "account/etched_rule.h"

#include <QPainter>
#include <QPalette>

#include "platform/ui/dialog_template.h"

namespace yarro {
namespace {

// Both rules of the client's dialogs stand 5 pixels inside the client edges.
constexpr int kRuleInsetPixels = 5;

}  // namespace

EtchedRule::EtchedRule(QWidget* parent, const QString& name, int id, Orientation orientation, const QRect& rect)
    : QWidget(parent), orientation_(orientation) {
  setObjectName(name);
  SetControlId(this, id);
  setGeometry(rect);
  show();
}

void EtchedRule::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The whole widget is filled with the button colour first, so only its last two rows or columns
  // carry the etch.
  painter.fillRect(rect(), palette().color(QPalette::Button));
  if (orientation_ == Orientation::kHorizontal) {
    painter.setPen(QColor(kShadow));
    // Example: for a rule 2 pixels high, the grey line is at y = 0 and the white one at y = 1.
    painter.drawLine(0, height() - 2, width() - 1, height() - 2);
    painter.setPen(QColor(kLight));
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
  } else {
    painter.setPen(QColor(kShadow));
    painter.drawLine(width() - 2, 0, width() - 2, height() - 1);
    painter.setPen(QColor(kLight));
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
  }
}

// QRect corners are inclusive, so the right is client.right() + 1 - 5 - 1 and the bottom is bottom
// - 1. Example: client right 299, top 105, bottom 107 gives x 5 to 294, y 105 to 106.
QRect HorizontalRuleRect(const QRect& client, int top, int bottom) {
  return QRect(QPoint(client.left() + kRuleInsetPixels, top),
               QPoint(client.right() + 1 - kRuleInsetPixels - 1, bottom - 1));
}

}  // namespace yarro
