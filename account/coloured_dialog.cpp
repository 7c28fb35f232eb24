// SPDX-License-Identifier: MIT
#include "account/coloured_dialog.h"

#include <QPainter>
#include <QPalette>

namespace yarro {

ColouredDialog::ColouredDialog(QWidget* parent) : DialogBase(parent) {}

void ColouredDialog::SetBackgroundColour(QColor colour) {
  colour_ = colour;
  // Controls inherit the dialog's palette: every one that draws its
  // background in the window colour (labels, check boxes, buttons' margins)
  // takes this one, while an edit draws its box in the base colour, which
  // stays the system's.
  QPalette colours = palette();
  colours.setColor(QPalette::Window, colour_);
  setPalette(colours);
  update();
}

void ColouredDialog::paintEvent(QPaintEvent* event) {
  if (!colour_.isValid()) {
    DialogBase::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.fillRect(rect(), colour_);
}

}  // namespace yarro
