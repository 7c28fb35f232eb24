// SPDX-License-Identifier: MIT
#include "controls/skin_edit.h"

#include <QPainter>

namespace yarro {

SkinEdit::SkinEdit(QWidget* parent) : QLineEdit(parent) {
  setFrame(false);
  // The frame takes the outermost pixel; the text keeps clear of it.
  setTextMargins(2, 1, 2, 1);
}

void SkinEdit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  QPainter painter(this);
  painter.setPen(QPen(QColor(kFrame), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace yarro
