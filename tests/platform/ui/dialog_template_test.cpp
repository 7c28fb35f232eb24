// SPDX-License-Identifier: MIT
#include "platform/ui/dialog_template.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/ui/string_table.h"

namespace yarro {
namespace {

// One row of the unit table: a dialog-unit count and the pixel count DialogUnitsToPixels must give
// for it.
struct UnitCase {
  int units;
  int pixels;
};

// gtest calls this overload to print a row in failure messages, so a failing row shows only its
// unit count.
void PrintTo(const UnitCase& row, std::ostream* out) { *out << row.units; }


class DialogUnits : public ::testing::TestWithParam<UnitCase> {};

// Rows round half up from units times 1.5. For example, 1 gives 1.5, so 2; 15 gives 22.5, so 23;
// 333 gives 499.5, so 500.
TEST_P(DialogUnits, BecomeOneAndAHalfPixels) { EXPECT_EQ(DialogUnitsToPixels(GetParam().units), GetParam().pixels); }

// The name generator gives each row a readable test name such as Units15 instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Rows, DialogUnits,
                         ::testing::Values(UnitCase{0, 0}, UnitCase{1, 2}, UnitCase{2, 3}, UnitCase{15, 23},
                                           UnitCase{108, 162}, UnitCase{333, 500}, UnitCase{211, 317}),
                         [](const auto& row) { return "Units" + std::to_string(row.param.units); });

// The sample covers each style flag the tests read: a hidden default button, a visible disabled
// button, a password edit, and two WS_GROUP starts that split the radio buttons from the check
// box.
const DialogTemplate kSample{
    102,
    "Yarro网吧智能升级",
    {333, 211},
    {
        {1005, ControlKind::Static, {108, 50, 219, 39}, "说明", WS_VISIBLE},
        {1000, ControlKind::Button, {241, 180, 68, 15}, "运行", BS_DEFPUSHBUTTON},  // hidden: no WS_VISIBLE
        {1002, ControlKind::Button, {272, 179, 42, 16}, "关闭", WS_VISIBLE | WS_DISABLED},
        {1008, ControlKind::Edit, {10, 10, 50, 12}, "", WS_VISIBLE | ES_PASSWORD},
        {1, ControlKind::Button, {10, 30, 50, 10}, "a", WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON},
        {2, ControlKind::Button, {10, 40, 50, 10}, "b", WS_VISIBLE | BS_AUTORADIOBUTTON},
        {3, ControlKind::Button, {10, 50, 50, 10}, "c", WS_VISIBLE | WS_GROUP | BS_AUTOCHECKBOX},
    }};

TEST(BuildDialog, ControlsKeepIdsGeometryAndState) {
  QDialog dialog;
  BuildDialog(&dialog, kSample);
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Yarro网吧智能升级"));
  // 333 by 211 units become 500 by 317 pixels, as in the unit rows.
  EXPECT_EQ(dialog.size(), QSize(500, 317));

  auto* text = ControlById<QLabel>(&dialog, 1005);
  ASSERT_NE(text, nullptr);
  // Each rectangle component is converted on its own. Width 219 gives 328.5, so 329; height 39
  // gives 58.5, so 59.
  EXPECT_EQ(text->geometry(), QRect(162, 75, 329, 59));
  EXPECT_EQ(text->text(), QString::fromUtf8("说明"));

  auto* run = ControlById<QPushButton>(&dialog, 1000);
  ASSERT_NE(run, nullptr);
  // Without WS_VISIBLE the control is built but hidden, while BS_DEFPUSHBUTTON still makes it the
  // default button.
  EXPECT_TRUE(run->isHidden());
  EXPECT_TRUE(run->isDefault());
  auto* close = ControlById<QPushButton>(&dialog, 1002);
  ASSERT_NE(close, nullptr);
  EXPECT_FALSE(close->isHidden());
  EXPECT_FALSE(close->isEnabled());
  EXPECT_EQ(ControlById<QLineEdit>(&dialog, 1008)->echoMode(), QLineEdit::Password);
  // ControlStyle gives back the row's style flags as built.
  EXPECT_EQ(ControlStyle(close), WS_VISIBLE | WS_DISABLED);
  // An id that no row has yields null rather than failing.
  EXPECT_EQ(ControlById(&dialog, 4242), nullptr);
}

TEST(BuildDialog, MakerReplacesStandardWidget) {
  QDialog dialog;
  int made = 0;
  // A maker keyed by id replaces only that row's widget; the other rows are built as usual.
  BuildDialog(&dialog, kSample, {{1002, [&](const ControlTemplate& row, QWidget* parent) -> QWidget* {
                                    ++made;
                                    EXPECT_EQ(row.id, 1002);
                                    return new QLabel(parent);
                                  }}});
  EXPECT_EQ(made, 1);
  auto* replaced = ControlById<QLabel>(&dialog, 1002);
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(replaced->text(), QString::fromUtf8("关闭"));  // the row's text still applies
  // Geometry is still set from the row after the maker returns, so the maker need not place its
  // widget.
  EXPECT_EQ(replaced->geometry(), DialogUnitsToPixels(QRect(272, 179, 42, 16)));
}

TEST(BuildDialog, DialogGroupsFollowWsGroup) {
  QDialog dialog;
  BuildDialog(&dialog, kSample);
  QWidget* a = ControlById(&dialog, 1);
  QWidget* b = ControlById(&dialog, 2);
  // A control without WS_GROUP joins the group opened by the nearest earlier WS_GROUP control, and
  // every member reports the same list in template order.
  EXPECT_EQ(DialogGroupOf(b), (std::vector<QWidget*>{a, b}));
  EXPECT_EQ(DialogGroupOf(a), (std::vector<QWidget*>{a, b}));
  // Control 3 opens a new group with WS_GROUP and is the last row, so its group holds only itself.
  EXPECT_EQ(DialogGroupOf(ControlById(&dialog, 3)), (std::vector<QWidget*>{ControlById(&dialog, 3)}));
}

TEST(StringTable, MissingIdReadsEmpty) {
  const StringTable table{{163, "Yarro网吧网关"}};
  EXPECT_EQ(table.Text(163), QString::fromUtf8("Yarro网吧网关"));
  // An absent id reads as an empty string; Has reports the absence that Text hides.
  EXPECT_TRUE(table.Text(164).isEmpty());
  EXPECT_FALSE(table.Has(164));
}

}  // namespace
}  // namespace yarro
