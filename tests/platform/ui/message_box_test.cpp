// SPDX-License-Identifier: MIT
#include "platform/ui/message_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "resources/client/client_strings.h"
#include "tests/support/message_box_script.h"

namespace yarro {
namespace {

// Each test here runs with the client's string table installed and a scripted presenter in place
// of real boxes.
class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { SetProgramStrings(ClientStrings()); }
  // While this member lives, ShowMessageBox goes to the script. The script records each request
  // and returns its set answer, which is IDOK unless Answer changes it.
  test::MessageBoxScript boxes;
  QWidget owner;
};

TEST_F(MessageBoxTest, OwnerIsDisabledWhileUpAndEnabledAfter) {
  bool enabledDuring = true;
  // The show hook runs while the box is up, so it samples the owner's state at that moment.
  boxes.OnShow([&](const MessageBoxRequest& request) { enabledDuring = request.owner->isEnabled(); });
  owner.setEnabled(false);  // a dialog that disabled itself before the box
  ShowMessageBox(&owner, QStringLiteral("x"));
  EXPECT_FALSE(enabledDuring);
  // After the box, the owner is enabled even though it was disabled before, so the call does not
  // restore an earlier disabled state.
  EXPECT_TRUE(owner.isEnabled());
}

// Without a caption argument, the caption comes from string 163 and the box has only an OK button.
TEST_F(MessageBoxTest, DefaultCaptionIsString163) {
  ShowMessageBox(&owner, QStringLiteral("text"));
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].request.caption, QString::fromUtf8("Yarro网吧网关"));
  EXPECT_EQ(boxes.shown()[0].request.buttons, MessageBoxButtons::Ok);
}

TEST_F(MessageBoxTest, TextAndCaptionByStringId) {
  boxes.Answer(IDCANCEL);
  // The numeric form takes the text id first, then the caption id; the script's answer comes back
  // unchanged.
  const int answer =
      ShowMessageBox(&owner, 172, 171, MessageBoxButtons::OkCancel, MessageBoxIcon::Question);
  EXPECT_EQ(answer, IDCANCEL);
  ASSERT_EQ(boxes.shown().size(), 1u);
  const MessageBoxRequest& shown = boxes.shown()[0].request;
  EXPECT_TRUE(shown.text.startsWith(QString::fromUtf8("如果您退出")));
  EXPECT_EQ(shown.caption, QString::fromUtf8("确认关闭"));
  EXPECT_EQ(shown.buttons, MessageBoxButtons::OkCancel);
  EXPECT_EQ(shown.icon, MessageBoxIcon::Question);
  EXPECT_EQ(shown.owner, &owner);
}

// A null owner and an owner deleted while the box is up both still yield the script's IDOK.
TEST_F(MessageBoxTest, NoOwnerAndOwnerDestroyedDuringBox) {
  EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("no owner")), IDOK);
  auto* doomed = new QWidget;
  boxes.OnShow([&](const MessageBoxRequest&) { delete doomed; });
  EXPECT_EQ(ShowMessageBox(doomed, QStringLiteral("owner goes")), IDOK);
}

// Scripts nest: the inner script takes the first call away from the outer presenter and restores
// it when destroyed, so outerCalls counts only the second box.
TEST(MessageBoxPresenter, ScriptRestoresPreviousPresenter) {
  int outerCalls = 0;
  MessageBoxPresenter before = SetMessageBoxPresenter([&](const MessageBoxRequest&) {
    ++outerCalls;
    return IDCANCEL;
  });
  {
    test::MessageBoxScript inner;
    ShowMessageBox(nullptr, QStringLiteral("a"));
  }
  EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("b")), IDCANCEL);
  EXPECT_EQ(outerCalls, 1);
  SetMessageBoxPresenter(std::move(before));
}

// The built-in presenter, driven as the operator would: `act` runs on the
// box once it is up.
int AnswerRealBox(MessageBoxButtons buttons, const std::function<void(QMessageBox*)>& act) {
  // ShowMessageBox blocks in the box's own event loop. This timer, polling every 10 ms inside that
  // loop, finds the box once it is the active modal widget and stops itself so act runs only once.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      poll.stop();
      act(box);
    }
  });
  poll.start(10);
  return ShowMessageBox(nullptr, QStringLiteral("text"), QStringLiteral("caption"), buttons);
}

// Finds a button by its visible text, or returns null if none matches.
QAbstractButton* ButtonWithText(QMessageBox* box, const char* text) {
  for (QAbstractButton* button : box->buttons()) {
    if (button->text() == QString::fromUtf8(text)) return button;
  }
  return nullptr;
}

TEST(BuiltInMessageBox, AnswersFromItsButtonsAndClosing) {
  EXPECT_EQ(AnswerRealBox(MessageBoxButtons::OkCancel, [](QMessageBox* box) { ButtonWithText(box, "取消")->click(); }),
            IDCANCEL);
  EXPECT_EQ(AnswerRealBox(MessageBoxButtons::OkCancel, [](QMessageBox* box) { ButtonWithText(box, "确定")->click(); }),
            IDOK);
  // Escape on an OK/Cancel box answers IDCANCEL.
  EXPECT_EQ(AnswerRealBox(MessageBoxButtons::OkCancel, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }),
            IDCANCEL);
  // A box with only OK has one button, and Escape on it answers IDOK.
  EXPECT_EQ(AnswerRealBox(MessageBoxButtons::Ok,
                          [](QMessageBox* box) {
                            EXPECT_EQ(box->buttons().size(), 1);
                            QTest::keyClick(box, Qt::Key_Escape);
                          }),
            IDOK);
}

}  // namespace
}  // namespace yarro
