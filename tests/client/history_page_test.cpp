// SPDX-License-Identifier: MIT
// The history page in the signed-in main window, against the reference
// gateway server over 127.0.0.1: system messages pushed by the server are
// stored in the history file of a temporary YARRO_HOME, listed, popped up
// and acknowledged. Browsers are stand-ins.
#include "client/history_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QRegularExpression>
#include <filesystem>
#include <memory>
#include <regex>

#include "account/help_window.h"
#include "client/content_pages.h"
#include "client/main_window.h"
#include "client/portal_pane.h"
#include "client/state/client_state.h"
#include "platform/ui/gbk_text.h"
#include "platform/ui/string_table.h"
#include "platform/ui/window_messages.h"
#include "protocol/md5.h"
#include "resources/client/client_strings.h"
#include "resources/client/client_windows.h"
#include "tests/client/signed_in_client.h"
#include "tests/support/exit_recorder.h"
#include "tests/support/message_box_script.h"
#include "tests/support/program_run.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scoped_env.h"
#include "tests/support/stand_in_browser.h"
#include "tests/support/temp_dir.h"
#include "tests/support/when_modal.h"

namespace yarro {
namespace {

// How long the server goes on repeating an unacknowledged push before the
// test looks again: it repeats every second.
constexpr int kServerRepeatWaitMs = 2500;

// Builds on SignedInClientTest, which supplies the server, the db_ file, dir_, state_, window_ and
// the Admin, Status and Set helpers. Each test signs a client in through StartClient and drives
// the server with Push.
class HistoryPageTest : public test::SignedInClientTest {
 protected:
  void SetUp() override {
    SignedInClientTest::SetUp();
    // A second sign-in of the account (after a restart) forces the first
    // session out rather than being refused.
    Set("duplicate-sign-in", "kick");
    // The option is set first so that the server starts with it.
    StartServer();
  }

  // Runs the admin "push" command for kAccount. kind "1" is the kind that gets listed, and repeat
  // is how many copies of the send the server makes.
  void Push(const std::string& title, const std::string& content, const std::string& link,
            const std::string& kind = "1", const std::string& repeat = "1") {
    ASSERT_EQ(Admin({"push", "--db", db_, "--account", kAccount, "--title", title, "--content", content, "--link",
                     link, "--kind", kind, "--repeat", repeat}),
              0);
  }
  // The acknowledgements the server counted for push number `id`.
  int Acks(int id) {
    // Finds the status line "push <id> ... acks=<n>" and returns n, or -1 when no such line
    // exists. For example "push 1 x acks=2" gives 2. The space after the id keeps id 1 from
    // matching push 12.
    const std::string status = Status();
    std::smatch match;
    const std::regex line("push " + std::to_string(id) + " .* acks=([0-9]+)");
    return std::regex_search(status, match, line) ? std::stoi(match[1]) : -1;
  }

  // A client signed in by a relogin start and through the version check,
  // as the program runs it.
  void StartClient() {
    SignInAndEnter();
    page_ = window_->Pages()->HistoryPage();
    ASSERT_NE(page_, nullptr);
  }
  // page_ is cleared first, because it belongs to the window. The window is then destroyed before
  // the state it was built on.
  void StopClient() {
    page_ = nullptr;
    window_.reset();
    state_.reset();
  }

  QString Cell(int row, int column) { return page_->Model().index(row, column).data().toString(); }
  // The popup now on screen, or null when none is.
  QDialog* Popup() { return page_->Popups().Current(); }

  HistoryPage* page_ = nullptr;
};

TEST_F(HistoryPageTest, AMessageIsStoredListedShownAndAcknowledgedOnceThoughTheServerRepeatsIt) {
  StartClient();
  // Three copies of each send: the two repeats must not count.
  Push("停机通知", "今晚十点停机维护", "http://portal.test/notice", "1", "3");
  // One row, although the server sent three copies.
  ASSERT_TRUE(test::WaitUntil([&] { return page_->Model().rowCount() == 1; }));

  EXPECT_EQ(Cell(0, 0), QStringLiteral("系统消息"));
  // The date reads as yyyy-mm-dd. The time's hour is padded with a space, as in " 8:09:07".
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d$")).match(Cell(0, 1)).hasMatch()) << Cell(0, 1).toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[ \\d]\\d:\\d\\d:\\d\\d$")).match(Cell(0, 2)).hasMatch()) << Cell(0, 2).toStdString();
  EXPECT_EQ(Cell(0, 3), QStringLiteral("停机通知"));
  EXPECT_EQ(Cell(0, 4), QStringLiteral("今晚十点停机维护"));
  EXPECT_EQ(Cell(0, 5), QStringLiteral("http://portal.test/notice"));

  ASSERT_NE(Popup(), nullptr);
  EXPECT_TRUE(Popup()->isVisible());
  EXPECT_EQ(ControlById<QPlainTextEdit>(Popup(), IDC_POPUP_CONTENT)->toPlainText(), QStringLiteral("今晚十点停机维护"));

  ASSERT_TRUE(test::WaitUntil([&] { return Acks(1) == 1; }, 10000));
  // Had an acknowledgement been lost or a repeat been taken as new, the
  // server would send again and the list and the acknowledgements grow.
  QTest::qWait(kServerRepeatWaitMs);
  EXPECT_EQ(Acks(1), 1);
  EXPECT_EQ(page_->Model().rowCount(), 1);
  EXPECT_EQ(page_->Popups().Queued(), 0u);

  // Title and content are stored as GBK, while the link is stored as given.
  MessageLog& log = state_->Log();
  ASSERT_TRUE(log.IsOpen());
  ASSERT_EQ(log.Count(), 1u);
  const std::optional<MessageRecord> stored = log.Read(1);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->title, ToGbk(QStringLiteral("停机通知")));
  EXPECT_EQ(stored->content, ToGbk(QStringLiteral("今晚十点停机维护")));
  EXPECT_EQ(stored->link, "http://portal.test/notice");
  // The list's date and time cells are derived from the stored time by these two functions.
  EXPECT_EQ(MessageListModel::DateText(stored->time), Cell(0, 1));
  EXPECT_EQ(MessageListModel::TimeText(stored->time), Cell(0, 2));
}

// A push of kind 2 is neither listed, logged, popped up nor acknowledged. Acks(1) reads 0 rather
// than -1 because the server does list the push.
TEST_F(HistoryPageTest, AnotherKindIsDroppedUnacknowledged) {
  StartClient();
  Push("别的种类", "不显示", "", "2");
  Push("第二条", "显示", "");
  // Push 1 was sent before push 2, so once push 2 is acknowledged, push 1 has had its chance to
  // arrive.
  ASSERT_TRUE(test::WaitUntil([&] { return Acks(2) == 1; }, 10000));
  // The kind-2 push went first and is sent again every second, unanswered.
  QTest::qWait(kServerRepeatWaitMs);
  EXPECT_EQ(Acks(1), 0);
  ASSERT_EQ(page_->Model().rowCount(), 1);
  EXPECT_EQ(Cell(0, 3), QStringLiteral("第二条"));
  EXPECT_EQ(state_->Log().Count(), 1u);
  ASSERT_NE(Popup(), nullptr);
  EXPECT_EQ(ControlById<QLabel>(Popup(), IDC_POPUP_TITLE)->text(), QStringLiteral("第二条"));
  EXPECT_EQ(page_->Popups().Queued(), 0u);
}

// While the state is locked, a message is listed and logged at once, but its popup is held in the
// queue until the held popups are released.
TEST_F(HistoryPageTest, WhileLockedAMessageIsListedAtOnceAndPopsUpAfterTheRelease) {
  StartClient();
  state_->SetLocked(true);
  Push("锁定中", "内容", "");
  ASSERT_TRUE(test::WaitUntil([&] { return Acks(1) == 1; }, 10000));
  EXPECT_EQ(page_->Model().rowCount(), 1);
  EXPECT_EQ(state_->Log().Count(), 1u);
  EXPECT_EQ(Popup(), nullptr);
  EXPECT_EQ(page_->Popups().Queued(), 1u);

  state_->SetLocked(false);
  state_->ReleaseHeldPopups();  // what the lock dialog does when it unlocks
  ASSERT_NE(Popup(), nullptr);
  EXPECT_EQ(ControlById<QLabel>(Popup(), IDC_POPUP_TITLE)->text(), QStringLiteral("锁定中"));
}

// The popup is not modal: no modal widget is active and the main window stays enabled, so the menu
// command and the page's back button still act.
TEST_F(HistoryPageTest, TheMainWindowStaysUsableWhileAPopupIsUp) {
  StartClient();
  Push("标题", "内容", "");
  ASSERT_TRUE(test::WaitUntil([&] { return Popup() != nullptr; }));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(window_->isEnabled());
  // The menu's command and the page's button still work.
  window_->OnCommand(ID_SHOW_HISTORY);
  EXPECT_TRUE(page_->isVisible());
  QTest::mouseClick(ControlById<QPushButton>(page_, IDC_BACK_TO_PORTAL), Qt::LeftButton);
  // The back button switches the content pages to portal mode and hides the history page, while
  // the popup stays up.
  EXPECT_EQ(window_->Pages()->Mode(), ContentPages::kPortal);
  EXPECT_TRUE(window_->Pages()->Portal()->isVisible());
  EXPECT_FALSE(page_->isVisible());
  EXPECT_NE(Popup(), nullptr);
}

// The log file is shared by accounts, and each record is tagged with its account. After a restart,
// only kAccount's two messages are listed, with the later one first. Messages stored before
// sign-in raise no popup.
TEST_F(HistoryPageTest, AfterARestartTheListHoldsThisAccountsMessagesNewestFirst) {
  // Another account of the machine keeps its messages in the same file,
  // before and after this one's.
  const std::string logPath = (dir_ / "home" / "message.log").string();
  std::filesystem::create_directories(dir_ / "home");
  // Appends one record for other_02 to the shared file, through its own MessageLog, at a fixed
  // time.
  const auto storeForOther = [&](const char* title) {
    MessageLog other;
    ASSERT_TRUE(other.Open(logPath, "other_02"));
    ASSERT_TRUE(other.Append(SystemTime{2024, 1, 1, 1, 1, 1, 1, 0}, title, "x", ""));
  };
  storeForOther("other one");

  StartClient();
  Push("一", "first", "");
  ASSERT_TRUE(test::WaitUntil([&] { return Acks(1) == 1; }, 10000));
  Push("二", "second", "http://portal.test/2");
  ASSERT_TRUE(test::WaitUntil([&] { return Acks(2) == 1; }, 10000));
  ASSERT_EQ(page_->Model().rowCount(), 2);
  StopClient();
  // Written while no client runs, so the restarted client must skip a foreign record that comes
  // after its own.
  storeForOther("other two");

  StartClient();
  ASSERT_EQ(page_->Model().rowCount(), 2);
  EXPECT_EQ(Cell(0, 3), QStringLiteral("二"));
  EXPECT_EQ(Cell(0, 5), QStringLiteral("http://portal.test/2"));
  EXPECT_EQ(Cell(1, 3), QStringLiteral("一"));
  EXPECT_EQ(Cell(1, 4), QStringLiteral("first"));
  // Nothing pops up for the stored messages.
  EXPECT_EQ(Popup(), nullptr);
}

TEST_F(HistoryPageTest, SelectingARowFillsTheDetailLineAndTheRichEdit) {
  StartClient();
  window_->OnCommand(ID_SHOW_HISTORY);
  // SetRecords puts its input in reverse order, so row 0 holds 新的 and row 1 holds 旧的. {2023, 12,
  // 0, 31, 23, 59, 58, 0} is shown as 2023-12-31 23:59:58, so the third field does not appear in
  // the text.
  page_->Model().SetRecords({
      MessageRecord{SystemTime{2023, 12, 0, 31, 23, 59, 58, 0}, ToGbk(QStringLiteral("旧的")), "old", ""},
      MessageRecord{SystemTime{2024, 3, 2, 5, 8, 9, 7, 0}, ToGbk(QStringLiteral("新的")),
                    ToGbk(QStringLiteral("正文")), "http://portal.test/n"},
  });
  QTableView* list = page_->List();
  const QRect second = list->visualRect(page_->Model().index(1, 3));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
  // The detail line reads: two spaces, the date, two spaces, the time with its hour padded to two
  // places, a run of spaces, then the title.
  EXPECT_EQ(page_->DetailLine()->text(), QStringLiteral("  2023-12-31  23:59:58           旧的"));
  // The rich edit shows the content, then blank lines, then the link and a final line end. Here
  // the link is empty.
  EXPECT_EQ(page_->DetailText()->toPlainText(), QStringLiteral("old\n\n\n\n"));

  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(page_->Model().index(0, 0)).center());
  EXPECT_EQ(page_->DetailLine()->text(), QStringLiteral("  2024-03-05   8:09:07           新的"));
  EXPECT_EQ(page_->DetailText()->toPlainText(), QStringLiteral("正文\n\n\nhttp://portal.test/n\n"));

  // Clearing the selection empties both the detail line and the rich edit.
  list->clearSelection();
  EXPECT_EQ(page_->DetailLine()->text(), QString());
  EXPECT_EQ(page_->DetailText()->toPlainText(), QString());
}

TEST_F(HistoryPageTest, ALinkClickOpensAModalHelpWindowOnIt) {
  StartClient();
  window_->OnCommand(ID_SHOW_HISTORY);
  page_->Model().SetRecords({MessageRecord{SystemTime{2024, 3, 2, 5, 8, 9, 7, 0}, "t",
                                           ToGbk(QStringLiteral("详见 www.portal.test/a 。")),
                                           "http://portal.test/notice?id=7"}});
  QTest::mouseClick(page_->List()->viewport(), Qt::LeftButton, {},
                    page_->List()->visualRect(page_->Model().index(0, 0)).center());
  QTextBrowser* text = page_->DetailText();

  // Clicks a little inside the character `at` of the rich edit's text.
  const auto clickAt = [&](const QString& inside) {
    QTextCursor cursor(text->document());
    // Two characters past the start of the text, so the click falls inside the link and not on its
    // edge.
    cursor.setPosition(static_cast<int>(text->toPlainText().indexOf(inside)) + 2);
    QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, text->cursorRect(cursor).center());
  };
  struct Row {
    const char* clicked;
    const char* opened;
  };
  for (const Row& row : {Row{"http://portal.test/notice?id=7", "http://portal.test/notice?id=7"},
                         Row{"www.portal.test/a", "http://www.portal.test/a"}}) {
    SCOPED_TRACE(row.clicked);
    std::vector<QUrl> opened;
    QWidget* owner = nullptr;
    test::WhenModal<HelpWindow> help([&](HelpWindow* window) {
      opened = static_cast<test::StandInBrowser*>(window->Browser())->navigated;
      owner = window->parentWidget();
      window->reject();
    });
    clickAt(QString::fromUtf8(row.clicked));
    ASSERT_TRUE(test::WaitUntil([&] { return help.acted(); }, 10000));
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QString::fromUtf8(row.opened))});
    EXPECT_EQ(owner, window_.get());
    // The link's characters are what was selected.
    EXPECT_EQ(text->textCursor().selectedText(), QString::fromUtf8(row.clicked));
  }
  // Elsewhere a click opens nothing.
  test::WhenModal<HelpWindow> none([](HelpWindow* window) { window->reject(); });
  clickAt(QStringLiteral("详见"));
  // Gives a help window time to appear before concluding that none did.
  QTest::qWait(200);
  EXPECT_FALSE(none.acted());
}

// The list fills the top half of the page, the detail line takes the next 20 pixels and the rich
// edit the next 235. The button starts at x 720 and fills the rest. For h = 600: list height 300,
// line at 300, text at 320, button at 555 with height 45. h must exceed 510 for the button to have
// any height.
TEST_F(HistoryPageTest, ThePageIsLaidOutByItsAnchors) {
  StartClient();
  window_->OnCommand(ID_SHOW_HISTORY);
  const int w = page_->width();
  const int h = page_->height();
  ASSERT_GT(h, 2 * 255);
  QTableView* list = page_->List();
  EXPECT_EQ(list->geometry(), QRect(0, 0, w, h / 2));
  EXPECT_EQ(page_->DetailLine()->geometry(), QRect(0, h / 2, w, 20));
  EXPECT_EQ(page_->DetailText()->geometry(), QRect(0, h / 2 + 20, w, 235));
  EXPECT_EQ(ControlById<QPushButton>(page_, IDC_BACK_TO_PORTAL)->geometry(),
            QRect(720, h / 2 + 255, w - 720, h - h / 2 - 255));

  // Fixed column widths and GBK headings, with column order matching the Cell indices used above.
  const int widths[] = {60, 80, 60, 100, 400, 60};
  const char* headings[] = {"类型", "日期", "时间", "标题", "内容", "链接"};
  for (int column = 0; column < 6; ++column) {
    EXPECT_EQ(list->horizontalHeader()->sectionSize(column), widths[column]) << column;
    EXPECT_EQ(page_->Model().headerData(column, Qt::Horizontal).toString(), QString::fromUtf8(headings[column]));
  }
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_TRUE(list->showGrid());
  EXPECT_EQ(ControlById<QPushButton>(page_, IDC_BACK_TO_PORTAL)->text(), QStringLiteral("返回主界面"));
}

}  // namespace
}  // namespace yarro
