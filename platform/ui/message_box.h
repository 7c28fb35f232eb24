// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QString>
#include <QWidget>

#include "platform/ui/string_table.h"
#include "platform/ui/window_messages.h"

namespace yarro {

enum class MessageBoxButtons { Ok, OkCancel };
enum class MessageBoxIcon { None, Information, Question, Warning, Error };

// What a box shows. `owner` may be null (no owner window).
struct MessageBoxRequest {
  QWidget* owner = nullptr;
  QString text;
  QString caption;
  MessageBoxButtons buttons = MessageBoxButtons::Ok;
  MessageBoxIcon icon = MessageBoxIcon::None;
};

// Shows a message box and returns IDOK (1) or IDCANCEL (2). An empty caption
// means string 163 of the program's string table ("Yarro网吧网关" in the
// client). While the box is up its owner is disabled; afterwards the owner is
// enabled again, whatever its state before, so no path leaves a dialog
// disabled behind a box.
int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption = {},
                   MessageBoxButtons buttons = MessageBoxButtons::Ok,
                   MessageBoxIcon icon = MessageBoxIcon::None);

// The same with the text (and caption) taken from the program's string table.
int ShowMessageBox(QWidget* owner, int textId, int captionId = IDS_MESSAGE_CAPTION,
                   MessageBoxButtons buttons = MessageBoxButtons::Ok,
                   MessageBoxIcon icon = MessageBoxIcon::None);

// What actually puts a box on the screen: the built-in presenter runs a modal
// QMessageBox (closing an OK-only box answers IDOK, closing an OK + Cancel box
// IDCANCEL). Tests install one that answers at once and records the request
// (tests/support/message_box_script.h). The owner is already disabled when the
// presenter runs.
using MessageBoxPresenter = std::function<int(const MessageBoxRequest& request)>;

// Installs `presenter` and returns the one it replaces; an empty presenter
// restores the built-in one.
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);

}  // namespace yarro
