// SPDX-License-Identifier: MIT
#include "platform/ui/dialog_base.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "platform/ui/window_messages.h"
#include "protocol/notification.h"

namespace yarro {
namespace {

const DialogTemplate kTable{900, "dialog", {100, 60}, {{1, ControlKind::Button, {10, 10, 40, 14}, "OK"}}};

class TestDialog : public DialogBase {
 public:
  TestDialog() {
    BuildFromTemplate(kTable);
    SetNotifyHandler([this](NotifyCode, const PendingRequest&) { ++notified; });
  }
  int notified = 0;
};

// Esc and the close box end a dialog with IDCANCEL, as its callers expect.
TEST(DialogBase, EscapeAndCloseBoxEndWithCancel) {
  for (auto end : {+[](TestDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, +[](TestDialog& d) { d.close(); }}) {
    TestDialog dialog;
    QTimer::singleShot(0, &dialog, [&] { end(dialog); });
    EXPECT_EQ(dialog.exec(), IDCANCEL);
  }
}

TEST(DialogBase, TakesItsFixedSizeFromTheTemplate) {
  TestDialog dialog;
  EXPECT_EQ(dialog.size(), DialogUnitsToPixels(kTable.size));
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
}

// An ended dialog leaves the window table at once: the late outcome of a
// request it started is dropped; run again, it has a new handle.
TEST(DialogBase, LeavesTheWindowTableWhenItEnds) {
  TestDialog dialog;
  const WindowHandle first = dialog.Handle();
  ASSERT_NE(first, 0u);
  EXPECT_TRUE(WindowTable::Instance().Deliver(first, NOTIFY_REPLY, PendingRequest{}));
  dialog.done(IDOK);
  EXPECT_FALSE(dialog.InWindowTable());
  EXPECT_FALSE(WindowTable::Instance().Deliver(first, NOTIFY_REPLY, PendingRequest{}));
  EXPECT_EQ(dialog.notified, 1);

  const WindowHandle second = dialog.Handle();
  EXPECT_NE(second, first);
  EXPECT_TRUE(WindowTable::Instance().Deliver(second, NOTIFY_REPLY, PendingRequest{}));
  EXPECT_EQ(dialog.notified, 2);
}

}  // namespace
}  // namespace yarro
