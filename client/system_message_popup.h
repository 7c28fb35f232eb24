// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include "client/message_log.h"
#include "platform/ui/dialog_base.h"

class QLineEdit;

namespace yarro {

// The popup that shows one system message (template 145, caption
// "Yarro网吧 系统消息", icon 159): the title in the hidden static 1023, the
// content in the read-only edit 1028, and after "详情请点击:" (1030) the link
// in the read-only edit 1025, underlined in blue RGB(0,0,255) on no
// background of its own, with the hand cursor over it; a click on it opens
// the link in a modal HelpWindow. Without a link, 1030 and 1025 are hidden.
// The client area is white, with a rectangle inset 10 pixels left and
// right, from 10 below the top to 35 above the bottom, outlined
// RGB(47,116,197) and filled RGB(234,247,254), which is also the background
// of the texts. "关闭" (2) ends it.
//
// Made without an owner and shown modelessly by the PopupSequencer.
class SystemMessagePopup : public DialogBase {
  Q_OBJECT
 public:
  static constexpr int kInsetX = 10;
  static constexpr int kInsetTop = 10;
  static constexpr int kInsetBottom = 35;

  explicit SystemMessagePopup(const MessageRecord& message, QWidget* owner = nullptr);

  // The link edit's click (WM_OPEN_LINK): a modal HelpWindow on `link`.
  void OpenLink(const QString& link);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* link_ = nullptr;
};

}  // namespace yarro
