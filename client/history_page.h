// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "client/message_list_model.h"
#include "client/popup_sequencer.h"
#include "platform/ui/anchor_layout.h"
#include "protocol/notification.h"

class QLabel;
class QPushButton;
class QTableView;
class QTextBrowser;

namespace yarro {

class GatewaySession;
class MessageLog;

// The history page (template 136): the list of system messages (1033),
// newest first; the selected one's date, time and title on the detail line
// (1034) and its content and link in the rich edit (1006), whose links open
// in a modal HelpWindow; "返回主界面" (1046) goes back to the portal pane.
//
// It receives the system-message pushes (the session's push window for
// CMD_SYSTEM_MESSAGE): each message of kind 1 is stored in the history file,
// listed at the top, queued for its popup, and acknowledged; popups are
// released at once unless the client is locked. Other kinds are dropped
// unacknowledged. On creation it lists the history file's messages of the
// signed-in account.
//
// The history file and the locked flag are ClientState's; without a
// ClientState nothing is stored and nothing is held.
class HistoryPage : public QWidget {
  Q_OBJECT
 public:
  HistoryPage(GatewaySession& session, std::function<void()> backToPortal, QWidget* parent = nullptr);
  ~HistoryPage() override;

  // WM_GATEWAY_NOTIFY.
  void OnGatewayNotify(NotifyCode code, const PendingRequest& record);
  // The list's selection changed: the detail line and the rich edit show
  // the selected message, or nothing.
  void ShowSelected();
  // WM_OPEN_LINK: a modal HelpWindow on `link`.
  void OpenLink(const QString& link);

  MessageListModel& Model() { return model_; }
  PopupSequencer& Popups() { return popups_; }
  QTableView* List() const { return list_; }
  QLabel* DetailLine() const { return line_; }
  QTextBrowser* DetailText() const { return text_; }
  WindowHandle Handle() const { return handle_; }

  // "  %s  %s           %s" of date, time and title; "%s\n\n\n%s\n" of
  // content and link.
  static QString DetailLineText(const MessageRecord& message);
  static QString DetailTextOf(const MessageRecord& message);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void LoadList();
  void Receive(const MessageRecord& message);
  QString SelectLinkAt(const QPoint& viewportPosition);

  GatewaySession& session_;
  std::function<void()> backToPortal_;
  MessageListModel model_;
  PopupSequencer popups_;
  AnchorLayout layout_;
  QTableView* list_ = nullptr;
  QLabel* line_ = nullptr;
  QTextBrowser* text_ = nullptr;
  QPushButton* back_ = nullptr;
  WindowHandle handle_ = 0;
};

}  // namespace yarro
