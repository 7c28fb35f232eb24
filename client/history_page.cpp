// SPDX-License-Identifier: MIT
#include "client/history_page.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QTableView>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include "client/message_link.h"
#include "client/state/client_state.h"
#include "client/system_message_popup.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/gbk_text.h"
#include "platform/ui/window_table.h"
#include "protocol/commands.h"
#include "protocol/gateway_session.h"
#include "protocol/packet_channel.h"
#include "protocol/reply_readers.h"
#include "resources/client/client_windows.h"

namespace yarro {
namespace {

// The detail line and the back button stand on this colour.
constexpr QColor kBarColour{140, 169, 229};

// The client's history file, when the process has its state.
MessageLog* ClientLog() {
  ClientState* state = ClientState::Instance();
  return state != nullptr ? &state->Log() : nullptr;
}

bool ClientLocked() {
  const ClientState* state = ClientState::Instance();
  return state != nullptr && state->Locked();
}

// The list: a report view with a header, one row selected at a time across
// all columns, grid lines, no editing. Rows have one fixed height so that
// the view never measures the rows it does not show.
QWidget* MakeMessageList(const ControlTemplate&, QWidget* parent) {
  auto* list = new QTableView(parent);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setShowGrid(true);
  list->setWordWrap(false);
  list->setTabKeyNavigation(false);
  list->verticalHeader()->hide();
  list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);
  list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  list->horizontalHeader()->setStretchLastSection(false);
  list->horizontalHeader()->setHighlightSections(false);
  return list;
}

// The rich edit detects links as a rich edit control does: a run of
// characters up to white space that starts with a scheme it knows or with
// "www.". Full-width punctuation, which a Chinese sentence puts right after
// an address, ends the run.
const QRegularExpression& LinkPattern() {
  static const QRegularExpression pattern(
      QStringLiteral("(?:(?:https?|ftp|file|mailto|news|telnet|gopher|nntp|wais|prospero|notes):|www\\.)"
                     "[^\\s<>\"\\x{3000}-\\x{303F}\\x{FF00}-\\x{FFEF}]+"),
      QRegularExpression::CaseInsensitiveOption);
  return pattern;
}

// `text` with its links as anchors whose target is the link's own text.
void SetTextWithLinks(QTextBrowser* view, const QString& text) {
  view->clear();
  QTextCursor cursor(view->document());
  QTextCharFormat plain;
  QTextCharFormat link;
  link.setAnchor(true);
  link.setForeground(view->palette().link());
  link.setFontUnderline(true);
  qsizetype done = 0;
  QRegularExpressionMatchIterator it = LinkPattern().globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch match = it.next();
    cursor.insertText(text.mid(done, match.capturedStart() - done), plain);
    link.setAnchorHref(match.captured());
    cursor.insertText(match.captured(), link);
    done = match.capturedEnd();
  }
  cursor.insertText(text.mid(done), plain);
  view->moveCursor(QTextCursor::Start);
}

}  // namespace

HistoryPage::HistoryPage(GatewaySession& session, std::function<void()> backToPortal, QWidget* parent)
    : QWidget(parent),
      session_(session),
      backToPortal_(std::move(backToPortal)),
      popups_([](const MessageRecord& message) { return new SystemMessagePopup(message); }, ClientLocked) {
  // The strip left of the back button belongs to no control: the page's
  // own background shows there (the main window erases nothing).
  setAutoFillBackground(true);
  BuildControls();
  LoadList();
  if (ClientState* state = ClientState::Instance()) state->SetHeldPopupsRelease([this] { popups_.Release(); });
  handle_ = WindowTable::Instance().Add(this, [this](NotifyCode code, const PendingRequest& record) {
    OnGatewayNotify(code, record);
  });
  session_.RegisterPushWindow(CMD_SYSTEM_MESSAGE, handle_);
}

HistoryPage::~HistoryPage() {
  if (ClientState* state = ClientState::Instance()) state->SetHeldPopupsRelease({});
  if (session_.SystemMessageWindow() == handle_) session_.RegisterPushWindow(CMD_SYSTEM_MESSAGE, 0);
  WindowTable::Instance().Remove(handle_);
  list_->setModel(nullptr);  // the model is a member, gone before the view
}

void HistoryPage::BuildControls() {
  BuildDialog(this, HistoryPageTemplate(), {{IDC_MESSAGE_LIST, MakeMessageList}});
  list_ = ControlById<QTableView>(this, IDC_MESSAGE_LIST);
  line_ = ControlById<QLabel>(this, IDC_MESSAGE_LINE);
  text_ = ControlById<QTextBrowser>(this, IDC_MESSAGE_TEXT);
  back_ = ControlById<QPushButton>(this, IDC_BACK_TO_PORTAL);

  list_->setModel(&model_);
  for (int column = 0; column < MessageListModel::kColumnCount; ++column) {
    list_->horizontalHeader()->resizeSection(column, MessageListModel::kColumnWidths[column]);
  }
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { ShowSelected(); });
  // A new set of rows drops the selection without a selectionChanged.
  connect(&model_, &QAbstractItemModel::modelReset, this, [this] { ShowSelected(); });

  for (QWidget* bar : {static_cast<QWidget*>(line_), static_cast<QWidget*>(back_)}) {
    QPalette look = bar->palette();
    look.setColor(QPalette::Window, kBarColour);
    look.setColor(QPalette::Button, kBarColour);
    bar->setPalette(look);
    bar->setAutoFillBackground(true);
  }
  line_->setTextFormat(Qt::PlainText);
  line_->setWordWrap(false);

  text_->viewport()->installEventFilter(this);
  connect(back_, &QPushButton::clicked, this, [this] {
    if (backToPortal_) backToPortal_();
  });

  layout_.SetParent(this);
  layout_.Anchor(list_, 0, {this, EDGE_TOP, 0}, {this, EDGE_LEFT, 0}, {this, EDGE_VCENTER, 0}, {this, EDGE_RIGHT, 0});
  layout_.Anchor(line_, 0, {this, EDGE_VCENTER, 0}, {this, EDGE_LEFT, 0}, {this, EDGE_VCENTER, 20},
                 {this, EDGE_RIGHT, 0});
  layout_.Anchor(text_, 0, {line_, EDGE_BOTTOM, 0}, {this, EDGE_LEFT, 0}, {this, EDGE_VCENTER, 255},
                 {this, EDGE_RIGHT, 0});
  layout_.Anchor(back_, 0, {text_, EDGE_BOTTOM, 0}, {text_, EDGE_LEFT, 720}, {this, EDGE_BOTTOM, 0},
                 {this, EDGE_RIGHT, 0});
  layout_.Apply();
}

void HistoryPage::LoadList() {
  MessageLog* log = ClientLog();
  if (log == nullptr || !log->IsOpen()) return;
  // Every record is read once, from the file's image in memory; records of
  // another account (or damaged ones) do not decipher and are left out.
  log->LoadImage();
  const std::uint32_t count = log->Count();
  std::vector<MessageRecord> records;
  records.reserve(count);
  for (std::uint32_t index = 1; index <= count; ++index) {
    if (std::optional<MessageRecord> record = log->Read(index)) records.push_back(std::move(*record));
  }
  log->FreeImage();
  model_.SetRecords(std::move(records));
}

void HistoryPage::OnGatewayNotify(NotifyCode code, const PendingRequest& record) {
  if (code != NOTIFY_REPLY || record.type != CMD_SYSTEM_MESSAGE || record.channel == nullptr) return;
  PacketChannel& channel = *record.channel;
  if (!channel.DecryptReceived()) return;
  // No body, one too short for its texts, or another kind than 1: dropped
  // without an acknowledgement (the server may send it again).
  const std::optional<SystemMessage> message = ReadSystemMessage(channel.PlainBody(), channel.PlainLength());
  if (!message || message->kind != kHandledMessageKind) return;
  Receive(MessageRecord{LocalTimeNow(), message->title, message->content, message->link});
  session_.AckSystemMessage(static_cast<std::uint16_t>(record.sequence), message->id, message->kind);
}

void HistoryPage::Receive(const MessageRecord& message) {
  if (MessageLog* log = ClientLog()) log->Append(message.time, message.title, message.content, message.link);
  model_.Prepend(message);
  popups_.Enqueue(message);
  if (!ClientLocked()) popups_.Release();
}

QString HistoryPage::DetailLineText(const MessageRecord& message) {
  return QStringLiteral("  ") + MessageListModel::DateText(message.time) + QStringLiteral("  ") +
         MessageListModel::TimeText(message.time) + QStringLiteral("           ") + FromGbk(message.title);
}

QString HistoryPage::DetailTextOf(const MessageRecord& message) {
  return FromGbk(message.content) + QStringLiteral("\n\n\n") + FromGbk(message.link) + QStringLiteral("\n");
}

void HistoryPage::ShowSelected() {
  const QModelIndexList rows = list_->selectionModel()->selectedRows();
  const MessageRecord* message = rows.isEmpty() ? nullptr : model_.RecordAt(rows.first().row());
  if (message == nullptr) {
    line_->clear();
    text_->clear();
    return;
  }
  line_->setText(DetailLineText(*message));
  SetTextWithLinks(text_, DetailTextOf(*message));
}

void HistoryPage::OpenLink(const QString& link) { OpenMessageLink(link, window()); }

void HistoryPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layout_.Apply();
}

bool HistoryPage::eventFilter(QObject* watched, QEvent* event) {
  if (text_ != nullptr && watched == text_->viewport() && event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      const QString link = SelectLinkAt(mouse->position().toPoint());
      if (!link.isEmpty()) {
        // Posted, as WM_OPEN_LINK is: the modal window opens once the click
        // has been handled.
        QMetaObject::invokeMethod(this, [this, link] { OpenLink(link); }, Qt::QueuedConnection);
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

QString HistoryPage::SelectLinkAt(const QPoint& viewportPosition) {
  const QString href = text_->anchorAt(viewportPosition);
  if (href.isEmpty()) return {};
  // The link's whole character range: the fragment under the click.
  const int position = text_->cursorForPosition(viewportPosition).position();
  for (QTextBlock block = text_->document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const int start = fragment.position();
      const int end = start + fragment.length();
      if (fragment.charFormat().anchorHref() != href || position < start || position > end) continue;
      QTextCursor selection(text_->document());
      selection.setPosition(start);
      selection.setPosition(end, QTextCursor::KeepAnchor);
      text_->setTextCursor(selection);
      return selection.selectedText();
    }
  }
  return href;
}

}  // namespace yarro
