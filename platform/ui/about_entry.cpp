// SPDX-License-Identifier: MIT
#include "platform/ui/about_entry.h"

#include <QMenu>
#include <QWidget>

namespace yarro {

// A null window or empty text adds nothing and leaves the window's context menu policy as it was.
void AddAboutEntry(QWidget* window, const QString& text, std::function<void()> showAbout) {
  if (window == nullptr || text.isEmpty()) return;
  window->setContextMenuPolicy(Qt::CustomContextMenu);
  // Each right click builds a fresh menu on the stack and runs it modally; `at` arrives in the
  // window's own coordinates, so it is mapped to global ones for exec.
  QObject::connect(window, &QWidget::customContextMenuRequested, window,
                   [window, text, showAbout = std::move(showAbout)](const QPoint& at) {
                     QMenu menu(window);
                     menu.addAction(text, window, showAbout);
                     menu.exec(window->mapToGlobal(at));
                   });
}

}  // namespace yarro
