// SPDX-License-Identifier: MIT
#include "client/system_message_popup.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

#include "client/message_link.h"
#include "platform/ui/gbk_text.h"
#include "platform/ui/pictures.h"
#include "platform/ui/window_messages.h"
#include "resources/client/client_windows.h"

namespace yarro {
namespace {

// The outline colour of the inset rectangle. kFill fills the rectangle and, through the palette
// built in the constructor, sits behind the content edit and the link label.
constexpr QColor kOutline{47, 116, 197};
constexpr QColor kFill{234, 247, 254};  // also the dialog's background colour
constexpr QColor kLinkColour{0, 0, 255};

}  // namespace

// Each control is looked up by identifier and changed only if the template made it with the
// expected type, so a missing or differently typed control is skipped. An empty link hides both
// the label and the link edit.
SystemMessagePopup::SystemMessagePopup(const MessageRecord& message, QWidget* owner) : DialogBase(owner) {
  BuildFromTemplate(SystemMessagePopupTemplate());
  const QIcon icon = LoadIconResource(IDI_CLIENT);
  setWindowIcon(icon);

  // The texts stand on the rectangle: its colour behind them.
  QPalette texts = palette();
  // The label paints its background from Window and the plain-text edit from Base; both take the
  // fill, so the texts merge into the painted rectangle.
  texts.setColor(QPalette::Window, kFill);
  texts.setColor(QPalette::Base, kFill);

  // Converted once, because its emptiness decides whether both the label and the link edit are
  // shown.
  const QString link = FromGbk(message.link);
  if (auto* title = ControlById<QLabel>(this, IDC_POPUP_TITLE)) title->setText(FromGbk(message.title));
  if (auto* content = ControlById<QPlainTextEdit>(this, IDC_POPUP_CONTENT)) {
    content->setPlainText(FromGbk(message.content));
    content->setFrameShape(QFrame::NoFrame);
    content->setPalette(texts);
  }
  if (auto* label = ControlById<QLabel>(this, IDC_POPUP_LINK_LABEL)) {
    label->setPalette(texts);
    label->setVisible(!link.isEmpty());
  }
  if (auto* edit = ControlById<QLineEdit>(this, IDC_POPUP_LINK)) {
    // Kept for eventFilter, which recognises clicks by this pointer. If the template has no such
    // edit, it stays null and no click opens anything.
    link_ = edit;
    edit->setText(link);
    // Shows the start of a link that is longer than the edit.
    edit->setCursorPosition(0);
    edit->setFrame(false);
    QFont underlined = font();
    underlined.setUnderline(true);
    edit->setFont(underlined);
    QPalette look = texts;
    look.setColor(QPalette::Text, kLinkColour);
    // A transparent base with no auto-fill lets the painted rectangle show through the edit.
    look.setColor(QPalette::Base, Qt::transparent);
    edit->setPalette(look);
    edit->setAutoFillBackground(false);
    edit->setCursor(Qt::PointingHandCursor);
    edit->setFocusPolicy(Qt::NoFocus);  // a click opens the link; there is nothing to select
    // The dialog sees the edit's mouse presses before the edit does.
    edit->installEventFilter(this);
    edit->setVisible(!link.isEmpty());
  }
  if (auto* close = ControlById<QPushButton>(this, IDCANCEL)) {
    // Ends the dialog with IDCANCEL as its result code.
    connect(close, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
  }
}

// Forwards to OpenMessageLink with this popup as its second argument; eventFilter reaches it
// through a queued call.
void SystemMessagePopup::OpenLink(const QString& link) { OpenMessageLink(link, this); }

void SystemMessagePopup::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // White first, then the inset on top. For a 300 x 200 dialog, the inset runs from (10,10) to
  // (289,164).
  painter.fillRect(rect(), Qt::white);
  // Corners inclusive: 10 pixels free left and right and at the top, 35 at
  // the bottom for the button.
  const QRect inset(QPoint(kInsetX, kInsetTop), QPoint(width() - 1 - kInsetX, height() - 1 - kInsetBottom));
  painter.fillRect(inset, kFill);
  painter.setPen(QPen(kOutline, 1));
  painter.setBrush(Qt::NoBrush);
  // A one-pixel pen draws a rectangle's right and bottom edges one pixel outside it. Shrinking by
  // one puts the outline on the inset's last column and row.
  painter.drawRect(inset.adjusted(0, 0, -1, -1));
}

bool SystemMessagePopup::eventFilter(QObject* watched, QEvent* event) {
  // Only a left press on the link edit is taken; other buttons and other events go on to the base
  // filter.
  if (watched == link_ && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // Posted, as WM_OPEN_LINK is: the modal window opens once the click has
    // been handled.
    const QString link = link_->text();
    // The text is copied now, so the queued call opens what the edit showed at the moment of the
    // click.
    QMetaObject::invokeMethod(this, [this, link] { OpenLink(link); }, Qt::QueuedConnection);
    // Returning true stops the press here, so the edit never receives it.
    return true;
  }
  return DialogBase::eventFilter(watched, event);
}

}  // namespace yarro
