// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace yarro {

// The "about" entry that a dialog of the desktop system carries in its system
// menu. Qt reaches no system menu, so every program puts it in the window's
// context menu instead (a right click on the window itself): one entry with
// `text`, which runs `showAbout`.
void AddAboutEntry(QWidget* window, const QString& text, std::function<void()> showAbout);

}  // namespace yarro
