// SPDX-License-Identifier: MIT
#include "platform/ui/message_box.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <utility>

namespace yarro {
namespace {

QMessageBox::Icon ToQtIcon(MessageBoxIcon icon) {
  switch (icon) {
    case MessageBoxIcon::Information: return QMessageBox::Information;
    case MessageBoxIcon::Question: return QMessageBox::Question;
    case MessageBoxIcon::Warning: return QMessageBox::Warning;
    case MessageBoxIcon::Error: return QMessageBox::Critical;
    case MessageBoxIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

int PresentWithQt(const MessageBoxRequest& request) {
  // NoButton means only the buttons added below appear.
  QMessageBox box(ToQtIcon(request.icon), request.caption, request.text, QMessageBox::NoButton,
                  request.owner);
  // OK is always present, and its accept role closes the box.
  QAbstractButton* ok = box.addButton(QString::fromUtf8("确定"), QMessageBox::AcceptRole);
  QAbstractButton* cancel = nullptr;
  if (request.buttons == MessageBoxButtons::OkCancel) {
    cancel = box.addButton(QString::fromUtf8("取消"), QMessageBox::RejectRole);
    // Esc maps to Cancel when there is one, otherwise to OK.
    box.setEscapeButton(cancel);
  } else {
    box.setEscapeButton(ok);
  }
  box.setDefaultButton(qobject_cast<QPushButton*>(ok));
  box.exec();
  // Any close other than a click on OK answers IDCANCEL when there is a Cancel button and IDOK
  // when there is not, so an OK-only box always answers IDOK.
  if (box.clickedButton() == ok) return IDOK;
  return cancel != nullptr ? IDCANCEL : IDOK;
}

MessageBoxPresenter& CurrentPresenter() {
  // A function-local static, empty until SetMessageBoxPresenter installs one; while empty the Qt
  // box is used.
  static MessageBoxPresenter presenter;
  return presenter;
}

}  // namespace

int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, MessageBoxButtons buttons,
                   MessageBoxIcon icon) {
  MessageBoxRequest request{owner, text, caption, buttons, icon};
  // An empty caption is replaced with the program's default message caption.
  if (request.caption.isEmpty()) request.caption = ProgramStrings().Text(IDS_MESSAGE_CAPTION);

  QPointer<QWidget> guardedOwner(owner);
  // The owner is disabled while the box is up, and QPointer notices if it is deleted meanwhile.
  if (guardedOwner) guardedOwner->setEnabled(false);
  MessageBoxPresenter presenter = CurrentPresenter();  // a copy: it may be replaced meanwhile
  // An installed presenter replaces the Qt box entirely and supplies the answer.
  const int answer = presenter ? presenter(request) : PresentWithQt(request);
  if (guardedOwner) guardedOwner->setEnabled(true);  // the owner may have gone meanwhile
  return answer;
}

int ShowMessageBox(QWidget* owner, int textId, int captionId, MessageBoxButtons buttons, MessageBoxIcon icon) {
  const StringTable& strings = ProgramStrings();
  // A caption id whose text is empty falls back to the default caption in the other overload.
  return ShowMessageBox(owner, strings.Text(textId), strings.Text(captionId), buttons, icon);
}

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter) {
  // Returns the previous presenter; installing an empty one restores the Qt box.
  return std::exchange(CurrentPresenter(), std::move(presenter));
}

}  // namespace yarro
