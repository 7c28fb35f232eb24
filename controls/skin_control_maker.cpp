// SPDX-License-Identifier: MIT
#include "controls/skin_control_maker.h"

#include "controls/skin_button.h"
#include "controls/skin_check_box.h"
#include "controls/skin_edit.h"

namespace yarro {

// The row's style bits go to the button unchanged; like every maker here it creates the widget as
// a child of `parent`.
QWidget* MakeSkinButton(const ControlTemplate& row, QWidget* parent) { return new SkinButton(parent, row.style); }

QWidget* MakeSkinCheckBox(const ControlTemplate& row, QWidget* parent) {
  return new SkinCheckBox(parent, row.style);
}

QWidget* MakeSkinEdit(const ControlTemplate& row, QWidget* parent) {
  auto* edit = new SkinEdit(parent);
  // Of the row's style bits, only ES_PASSWORD and ES_READONLY reach the edit.
  if ((row.style & ES_PASSWORD) != 0) edit->setEchoMode(QLineEdit::Password);
  edit->setReadOnly((row.style & ES_READONLY) != 0);
  return edit;
}

}  // namespace yarro
