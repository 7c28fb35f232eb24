// SPDX-License-Identifier: MIT
#include "platform/ui/tray_icon.h"

#include <gtest/gtest.h>

#include "platform/text_codec.h"
#include "platform/ui/window_messages.h"

namespace yarro {
namespace {

TEST(TrayIcon, KeepsItsStateThroughAddModifyDelete) {
  TrayIcon tray;
  std::vector<unsigned> clicks;
  // Modify fails while no icon has been added.
  EXPECT_FALSE(tray.Modify(166, QStringLiteral("x")));
  ASSERT_TRUE(tray.Add(1, 159, QString::fromUtf8("双击恢复原窗口"), [&](unsigned m) { clicks.push_back(m); }));
  EXPECT_TRUE(tray.IsPresent());
  EXPECT_EQ(tray.Id(), 1u);
  EXPECT_EQ(tray.IconId(), 159);
  EXPECT_EQ(tray.Tip(), QString::fromUtf8("双击恢复原窗口"));

  EXPECT_FALSE(tray.Add(1, 166, QStringLiteral("again"), {}));  // already there: unchanged
  EXPECT_EQ(tray.IconId(), 159);

  ASSERT_TRUE(tray.Modify(166, QString::fromUtf8(" 您已经离线")));
  EXPECT_EQ(tray.IconId(), 166);
  EXPECT_EQ(tray.Tip(), QString::fromUtf8(" 您已经离线"));

  // Click forwards each mouse message to the callback given to Add, in order.
  tray.Click(WM_LBUTTONDBLCLK);
  tray.Click(WM_RBUTTONDOWN);
  EXPECT_EQ(clicks, (std::vector<unsigned>{WM_LBUTTONDBLCLK, WM_RBUTTONDOWN}));

  EXPECT_TRUE(tray.Delete());
  EXPECT_FALSE(tray.IsPresent());
  // A second Delete reports false because no icon is present.
  EXPECT_FALSE(tray.Delete());
  tray.Click(WM_LBUTTONDBLCLK);  // no icon, no callback
  EXPECT_EQ(clicks.size(), 2u);
}

TEST(TrayIcon, TipIsCutToWholeCharactersWithin63Bytes) {
  // FitTip cuts by GBK byte length, not by character count. 40 two-byte characters are 80 bytes
  // and 31 of them are 62; a 32nd would make 64, over the 63-byte limit, so no half character is
  // kept.
  const QString chinese = QString(40, QChar(0x7F51));  // 网: 2 bytes each in GBK
  const QString fitted = TrayIcon::FitTip(chinese);
  EXPECT_EQ(fitted.size(), 31);
  EXPECT_EQ(Utf8ToGbk(fitted.toStdString()).size(), 62u);
  const QString ascii(80, QLatin1Char('a'));
  // One-byte characters fill all 63 bytes, and text within the limit comes back unchanged.
  EXPECT_EQ(TrayIcon::FitTip(ascii).size(), 63);
  EXPECT_EQ(TrayIcon::FitTip(QStringLiteral("short")), QStringLiteral("short"));
}

}  // namespace
}  // namespace yarro
