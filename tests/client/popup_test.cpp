// SPDX-License-Identifier: MIT
// The system-message popups and the sequencer that shows them one at a
// time: real popups offscreen, the locked flag of a real ClientState, and
// stand-in browsers for the help window a link opens.
#include "client/popup_sequencer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "account/help_window.h"
#include "client/state/client_state.h"
#include "client/system_message_popup.h"
#include "platform/ui/gbk_text.h"
#include "platform/ui/window_messages.h"
#include "resources/client/client_windows.h"
#include "tests/support/qt_wait.h"
#include "tests/support/stand_in_browser.h"
#include "tests/support/when_modal.h"

namespace yarro {
namespace {

// Builds a record with a fixed time and with the title, content and link converted to GBK; the
// link defaults to empty, which the popup shows as having no link.
MessageRecord Message(const QString& title, const QString& content = QStringLiteral("内容"),
                      const QString& link = QString()) {
  MessageRecord message;
  message.time = SystemTime{2024, 3, 5, 8, 9, 7, 6, 0};
  message.title = ToGbk(title);
  message.content = ToGbk(content);
  message.link = ToGbk(link);
  return message;
}

// Finds the popup's title label by control id and gives an empty string when there is none.
QString TitleOf(const QDialog* popup) {
  const auto* title = ControlById<QLabel>(popup, IDC_POPUP_TITLE);
  return title != nullptr ? title->text() : QString();
}

// Closes a popup the way a user does, by clicking its IDCANCEL button.
void Close(QDialog* popup) { QTest::mouseClick(ControlById<QPushButton>(popup, IDCANCEL), Qt::LeftButton); }

// A sequencer of real popups held by the ClientState's locked flag, as the
// history page makes it.
class PopupSequencerTest : public ::testing::Test {
 protected:
  // Declared before popups_, so it is built before it and destroyed after it.
  ClientState state_;
  // The sequencer gets two callables: one makes a real SystemMessagePopup for each message it
  // shows, and the other reports the state's locked flag, which holds popups back while it is
  // true.
  PopupSequencer popups_{[](const MessageRecord& message) { return new SystemMessagePopup(message); },
                         [this] { return state_.Locked(); }};
};

TEST_F(PopupSequencerTest, MessagesQueuedWhileOneIsUpFollowInArrivalOrder) {
  popups_.Enqueue(Message(QStringLiteral("一")));
  // Release is what puts the head of the queue up.
  popups_.Release();
  QPointer<QDialog> first = popups_.Current();
  ASSERT_FALSE(first.isNull());
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(TitleOf(first), QStringLiteral("一"));

  for (const char* title : {"二", "三", "四"}) {
    popups_.Enqueue(Message(QString::fromUtf8(title)));
    popups_.Release();
  }
  // Releases while a popup is up leave that popup in place, and all three later messages stay
  // queued.
  EXPECT_EQ(popups_.Current(), first.data());
  EXPECT_EQ(popups_.Queued(), 3u);

  std::vector<QString> shown{TitleOf(first)};
  QPointer<QDialog> up = first;
  // Each close must bring up the next message in arrival order, until the queue runs dry and
  // Current() is null.
  while (!up.isNull()) {
    Close(up);
    // One popup at a time: the one closed is down before the next is up.
    ASSERT_TRUE(up.isNull() || !up->isVisible());
    up = popups_.Current();
    if (up.isNull()) break;
    EXPECT_TRUE(up->isVisible());
    shown.push_back(TitleOf(up));
  }
  EXPECT_EQ(shown, (std::vector<QString>{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                                         QStringLiteral("四")}));
  EXPECT_EQ(popups_.Queued(), 0u);
}

TEST_F(PopupSequencerTest, LockedHoldsPopupsUntilTheRelease) {
  state_.SetLocked(true);
  popups_.Enqueue(Message(QStringLiteral("锁定时")));
  popups_.Release();  // a release while locked shows nothing
  EXPECT_EQ(popups_.Current(), nullptr);
  EXPECT_EQ(popups_.Queued(), 1u);

  state_.SetLocked(false);
  popups_.Release();  // what the lock dialog's pulse does when it unlocks
  ASSERT_NE(popups_.Current(), nullptr);
  EXPECT_EQ(TitleOf(popups_.Current()), QStringLiteral("锁定时"));
}

TEST_F(PopupSequencerTest, AReleaseWhileAPopupIsUpIsKept) {
  popups_.Enqueue(Message(QStringLiteral("先")));
  popups_.Release();
  QPointer<QDialog> first = popups_.Current();
  ASSERT_FALSE(first.isNull());

  // Locked while the first is up: the next message is queued without a
  // release; the lock ends, and its release comes while the first is still up.
  state_.SetLocked(true);
  popups_.Enqueue(Message(QStringLiteral("后")));
  state_.SetLocked(false);
  popups_.Release();
  // This release arrives while the first popup is still up, so nothing changes yet.
  EXPECT_EQ(popups_.Current(), first.data());

  Close(first);
  // Closing the first popup shows the kept message with no further release.
  ASSERT_NE(popups_.Current(), nullptr);
  EXPECT_NE(popups_.Current(), first.data());
  EXPECT_EQ(TitleOf(popups_.Current()), QStringLiteral("后"));
}

TEST_F(PopupSequencerTest, ALockThatComesWhileAPopupIsUpHoldsTheNextOne) {
  popups_.Enqueue(Message(QStringLiteral("先")));
  popups_.Enqueue(Message(QStringLiteral("后")));
  popups_.Release();
  QPointer<QDialog> first = popups_.Current();
  ASSERT_FALSE(first.isNull());
  state_.SetLocked(true);
  // The lock is on at the moment the first popup closes, so the second stays queued.
  Close(first);
  EXPECT_EQ(popups_.Current(), nullptr);
  EXPECT_EQ(popups_.Queued(), 1u);

  state_.SetLocked(false);
  // After the unlock, a release puts the held message up.
  popups_.Release();
  ASSERT_NE(popups_.Current(), nullptr);
  EXPECT_EQ(TitleOf(popups_.Current()), QStringLiteral("后"));
}

TEST_F(PopupSequencerTest, APopupIsModelessAndHasNoOwner) {
  QWidget main;
  main.show();
  popups_.Enqueue(Message(QStringLiteral("标题")));
  popups_.Release();
  QDialog* popup = popups_.Current();
  ASSERT_NE(popup, nullptr);
  // The popup has no parent widget and is not modal, so no modal widget is active and the main
  // window stays enabled beside it.
  EXPECT_EQ(popup->parentWidget(), nullptr);
  EXPECT_FALSE(popup->isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(main.isEnabled());
}

// The popup's texts and which of its controls show, with and without a link.
struct PopupCase {
  // Suffix of the generated test name.
  const char* name;
  // Link text given to the message, as UTF-8.
  const char* link;
  // Whether the link label and the link field are expected to be visible.
  bool linkShown;
};

class SystemMessagePopupTest : public ::testing::TestWithParam<PopupCase> {};

TEST_P(SystemMessagePopupTest, ShowsTheMessageAndTheLinkLineOnlyWithALink) {
  const QString link = QString::fromUtf8(GetParam().link);
  SystemMessagePopup popup(Message(QStringLiteral("停机通知"), QStringLiteral("今晚十点停机维护。\n请提前下机。"), link));
  popup.show();
  EXPECT_EQ(popup.windowTitle(), QStringLiteral("Yarro网吧 系统消息"));
  EXPECT_FALSE(popup.windowIcon().isNull());

  auto* title = ControlById<QLabel>(&popup, IDC_POPUP_TITLE);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), QStringLiteral("停机通知"));
  // The title label holds the text, but the label itself is not visible.
  EXPECT_FALSE(title->isVisible());
  auto* content = ControlById<QPlainTextEdit>(&popup, IDC_POPUP_CONTENT);
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->toPlainText(), QStringLiteral("今晚十点停机维护。\n请提前下机。"));
  EXPECT_TRUE(content->isReadOnly());
  EXPECT_TRUE(content->isVisible());

  auto* label = ControlById<QLabel>(&popup, IDC_POPUP_LINK_LABEL);
  auto* edit = ControlById<QLineEdit>(&popup, IDC_POPUP_LINK);
  ASSERT_NE(label, nullptr);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("详情请点击:"));
  EXPECT_EQ(label->isVisible(), GetParam().linkShown);
  EXPECT_EQ(edit->isVisible(), GetParam().linkShown);
  // The link field holds the link even when the link is empty and hidden.
  EXPECT_EQ(edit->text(), link);
  EXPECT_TRUE(edit->isReadOnly());
  // The link field is styled as a hyperlink: underlined, with blue text and a pointing-hand
  // cursor.
  EXPECT_TRUE(edit->font().underline());
  EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(0, 0, 255));
  EXPECT_EQ(edit->cursor().shape(), Qt::PointingHandCursor);

  auto* close = ControlById<QPushButton>(&popup, IDCANCEL);
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->text(), QStringLiteral("关闭"));
  QTest::mouseClick(close, Qt::LeftButton);
  // The close button ends the dialog with IDCANCEL as its result and hides it.
  EXPECT_EQ(popup.result(), IDCANCEL);
  EXPECT_FALSE(popup.isVisible());
}

// Runs the test once per row; each row's name becomes the test-name suffix, giving WithLink and
// EmptyLink.
INSTANTIATE_TEST_SUITE_P(Links, SystemMessagePopupTest,
                         ::testing::Values(PopupCase{"WithLink", "http://portal.test/notice?id=7", true},
                                           PopupCase{"EmptyLink", "", false}),
                         [](const ::testing::TestParamInfo<PopupCase>& row) { return std::string(row.param.name); });

TEST(SystemMessagePopupLook, WhiteClientAreaWithTheOutlinedInsetRectangle) {
  SystemMessagePopup popup(Message(QStringLiteral("标题")));
  // The popup is grabbed without being shown; the sample points are placed relative to the image's
  // width and height.
  const QImage image = popup.grab().toImage();
  const int w = image.width();
  const int h = image.height();
  // Expected layout: white around the edges, and an outlined rectangle inset 10 pixels on the
  // left, right and top and 35 on the bottom, filled with the fill colour.
  const QRgb white = qRgb(255, 255, 255), outline = qRgb(47, 116, 197), fill = qRgb(234, 247, 254);
  EXPECT_EQ(image.pixel(5, h / 2), white);
  EXPECT_EQ(image.pixel(10, h / 2), outline);       // left edge, 10 pixels in
  EXPECT_EQ(image.pixel(w - 11, h / 2), outline);   // right edge, 10 pixels in from the right
  EXPECT_EQ(image.pixel(w / 2, 10), outline);       // top, 10 below the top
  EXPECT_EQ(image.pixel(w / 2, h - 36), outline);   // bottom, 35 above the bottom
  EXPECT_EQ(image.pixel(w - 5, h / 2), white);
  // Just inside the lower-left corner of the rectangle: the fill colour.
  EXPECT_EQ(image.pixel(12, h - 40), fill);
  // Below the rectangle's bottom edge: white again.
  EXPECT_EQ(image.pixel(5, h - 5), white);
}

TEST(SystemMessagePopupLink, AClickOpensTheLinkInAModalHelpWindow) {
  test::StandInBrowsers browsers;
  SystemMessagePopup popup(Message(QStringLiteral("标题"), QStringLiteral("内容"), QStringLiteral("http://portal.test/a?b=1")));
  popup.show();
  std::vector<QUrl> opened;
  QWidget* owner = nullptr;
  // WhenModal catches the help window once it is up modally, records where its browser was sent
  // and who owns it, then rejects it to end it.
  test::WhenModal<HelpWindow> help([&](HelpWindow* window) {
    opened = static_cast<test::StandInBrowser*>(window->Browser())->navigated;
    owner = window->parentWidget();
    window->reject();
  });
  QTest::mouseClick(ControlById<QLineEdit>(&popup, IDC_POPUP_LINK), Qt::LeftButton);
  // Polls for up to 10000 ms until the callback has run.
  ASSERT_TRUE(test::WaitUntil([&] { return help.acted(); }, 10000));
  EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QStringLiteral("http://portal.test/a?b=1"))});
  // The popup owns the help window.
  EXPECT_EQ(owner, &popup);
  EXPECT_TRUE(popup.isVisible());  // the popup stays until it is closed
}

}  // namespace
}  // namespace yarro
