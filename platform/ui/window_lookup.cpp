// SPDX-License-Identifier: MIT
#include "platform/ui/window_lookup.h"

#include <QApplication>

namespace yarro {

QWidget* FindTopLevelWindow(const QString& title) {
  // Titles must match exactly, and the first match in Qt's list order wins.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isWindow() && widget->windowTitle() == title) return widget;
  }
  return nullptr;
}

}  // namespace yarro
