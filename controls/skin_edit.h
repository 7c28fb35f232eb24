// SPDX-License-Identifier: MIT
#pragma once

#include <QLineEdit>

#include "controls/skin_colours.h"

namespace yarro {

// An edit with a flat one-pixel frame of RGB(126,157,185) around its whole
// rectangle in place of the sunken edge. Otherwise an ordinary line edit.
class SkinEdit : public QLineEdit {
  Q_OBJECT
 public:
  static constexpr QRgb kFrame = FromColorRef(0xB99D7E);

  explicit SkinEdit(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace yarro
