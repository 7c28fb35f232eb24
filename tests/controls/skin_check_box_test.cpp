// SPDX-License-Identifier: MIT
#include "controls/skin_check_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QImage>
#include <QTest>
#include <algorithm>

#include "controls/skin_control_maker.h"
#include "platform/ui/dialog_template.h"

namespace yarro {
namespace {

// state holds the GetCheck values 0, 1 and 2, and picture holds the resource number of the
// expected 13 by 13 image.
struct PictureCase {
  const char* name;
  bool enabled;
  bool pressed;
  int state;
  bool hovering;
  int picture;
};

// Makes failure messages name the row instead of printing the struct's bytes.
void PrintTo(const PictureCase& row, std::ostream* out) { *out << row.name; }


// Both parameterised tests read this table; hovering over a checked box keeps 158, checked and
// indeterminate boxes share 152 when pressed, and disabled boxes show 151 when unchecked and 153
// otherwise, even with pressed set.
const PictureCase kPictureCases[] = {
    {"Normal", true, false, 0, false, 156},
    {"Hovering", true, false, 0, true, 154},
    {"Pressed", true, true, 0, true, 157},
    {"Disabled", false, false, 0, true, 151},
    {"Checked", true, false, 1, false, 158},
    {"CheckedHoveringShowsNoHover", true, false, 1, true, 158},
    {"CheckedPressed", true, true, 1, false, 152},
    {"IndeterminatePressed", true, true, 2, false, 152},
    {"Indeterminate", true, false, 2, true, 155},
    {"DisabledCheckedWhileHovered", false, false, 1, true, 153},
    {"DisabledIndeterminate", false, true, 2, false, 153},
};

// The image is loaded from the Qt resource named after the id and converted to RGB32, the same
// format the screenshots are converted to before comparison.
QImage PictureImage(int id) {
  return QImage(QStringLiteral(":/bitmap/checkbox_%1.xpm").arg(id)).convertToFormat(QImage::Format_RGB32);
}

class CheckBoxPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(CheckBoxPicture, ChosenForState) {
  const PictureCase& c = GetParam();
  // The pure selection function is checked here without any widget, so a failure points at the
  // choice rather than the drawing.
  EXPECT_EQ(CheckBoxPictureFor(c.enabled, c.pressed, c.state, c.hovering), c.picture);
}

TEST_P(CheckBoxPicture, DrawnAtLeftMiddle) {
  const PictureCase& c = GetParam();
  QWidget window;  // a white page under the box, as a dialog background
  window.setAutoFillBackground(true);
  window.setPalette(QPalette(Qt::white));
  // The three-state style lets SetCheck reach 0, 1 and 2 for every row.
  SkinCheckBox box(QStringLiteral("x"), &window, BS_AUTO3STATE);
  box.resize(120, 20);
  box.SetCheck(c.state);
  box.setEnabled(c.enabled);
  if (c.hovering) {
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QApplication::sendEvent(&box, &enter);
  }
  // setDown comes last, after the check state, enablement and hover have been set.
  box.setDown(c.pressed);
  // The widget's own choice is asserted before any pixel comparison, so a wrong picture is
  // reported as a wrong choice and not as wrong drawing.
  ASSERT_EQ(box.CurrentPicture(), c.picture);
  const QImage shot = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
  // With a box 20 high the picture occupies the 13 by 13 square at x 0 and y 20 / 2 - 6 = 4.
  EXPECT_EQ(shot.copy(0, 20 / 2 - 6, 13, 13), PictureImage(c.picture));
}

INSTANTIATE_TEST_SUITE_P(States, CheckBoxPicture, ::testing::ValuesIn(kPictureCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Ids 151 to 158 are eight pictures; each must be 13 by 13, and each of the 28 pairs must differ.
TEST(CheckBoxPictures, AllEightAreDistinct13By13) {
  for (int a = 151; a <= 158; ++a) {
    ASSERT_EQ(PictureImage(a).size(), QSize(13, 13)) << a;
    for (int b = a + 1; b <= 158; ++b) EXPECT_NE(PictureImage(a), PictureImage(b)) << a << " " << b;
  }
}

TEST(SkinCheckBox, OnlyAutoCheckBoxesDrawAPictureAndTheStyleCanChange) {
  QWidget window;
  window.setAutoFillBackground(true);
  window.setPalette(QPalette(Qt::white));
  SkinCheckBox box(QString(), &window, BS_AUTORADIOBUTTON);
  box.resize(60, 20);
  box.SetCheck(1);
  auto pictureArea = [&] { return box.grab().toImage().convertToFormat(QImage::Format_RGB32).copy(0, 4, 13, 13); };
  const QImage radio = pictureArea();
  // Every byte of the picture area must equal the first byte, so nothing is drawn there for a
  // radio style.
  EXPECT_TRUE(std::all_of(radio.constBits(), radio.constBits() + radio.sizeInBytes(),
                          [&](uchar byte) { return byte == radio.constBits()[0]; }));  // one flat colour
  // The group flag is added to the new style, yet RememberedType reports only the button type.
  box.SetButtonStyle(BS_AUTOCHECKBOX | WS_GROUP);
  EXPECT_EQ(box.RememberedType(), BS_AUTOCHECKBOX);
  // Once the style has changed, the box that was checked earlier now draws the same picture as the
  // Checked row.
  EXPECT_EQ(pictureArea(), PictureImage(158));
}

// A box on a dialog, with the WM_SKINBUTTON_CLICKED count and the check
// state seen at each one.
class CheckBoxClicks : public ::testing::Test {
 protected:
  // The dialog owns each box, so the tests never delete one; the slot records GetCheck at the
  // moment of each emission, which shows whether toggling happened before the message.
  SkinCheckBox* Make(WindowStyle style) {
    auto* box = new SkinCheckBox(QStringLiteral("box"), &dialog, style);
    box->resize(100, 20);
    QObject::connect(box, &SkinCheckBox::SkinButtonClicked, [this](SkinCheckBox* sender) {
      statesAtMessage.push_back(sender->GetCheck());
    });
    return box;
  }
  QDialog dialog;
  std::vector<int> statesAtMessage;
};

TEST_F(CheckBoxClicks, ClickChecksAndSendsMessageOnceAfterToggle) {
  SkinCheckBox* box = Make(BS_AUTOCHECKBOX);
  int commands = 0;
  QObject::connect(box, &QAbstractButton::clicked, [&] { ++commands; });
  // A single click must toggle once, send one message that already sees state 1, and emit clicked
  // once.
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 10));
  EXPECT_EQ(box->GetCheck(), 1);
  EXPECT_EQ(statesAtMessage, std::vector<int>{1});
  EXPECT_EQ(commands, 1);
}

TEST_F(CheckBoxClicks, PressInsideReleaseOutsideSendsMessageWithoutToggle) {
  SkinCheckBox* box = Make(BS_AUTOCHECKBOX);
  QTest::mousePress(box, Qt::LeftButton, {}, QPoint(5, 10));
  // The release at (150, 40) falls outside the 100 by 20 box, so the check state stays 0, but the
  // message is still sent.
  QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(150, 40));
  EXPECT_EQ(box->GetCheck(), 0);
  EXPECT_EQ(statesAtMessage, std::vector<int>{0});
}

// Interleaved clicks show that the two boxes keep separate state: three-state goes 1, 2, 0 and
// two-state goes 1, 0, 1.
TEST_F(CheckBoxClicks, ThreeStateCyclesThroughTwoOthersThroughOne) {
  SkinCheckBox* three = Make(BS_AUTO3STATE);
  SkinCheckBox* two = Make(BS_AUTOCHECKBOX);
  std::vector<int> threeSeen;
  std::vector<int> twoSeen;
  for (int i = 0; i < 3; ++i) {
    QTest::mouseClick(three, Qt::LeftButton, {}, QPoint(5, 10));
    QTest::mouseClick(two, Qt::LeftButton, {}, QPoint(5, 10));
    threeSeen.push_back(three->GetCheck());
    twoSeen.push_back(two->GetCheck());
  }
  EXPECT_EQ(threeSeen, (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(twoSeen, (std::vector<int>{1, 0, 1}));
}

// A Space key press must toggle the box and send the message just as a mouse click does.
TEST_F(CheckBoxClicks, SpaceIsAClickAndNotPassedOn) {
  SkinCheckBox* box = Make(BS_AUTOCHECKBOX);
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_EQ(box->GetCheck(), 1);
  EXPECT_EQ(statesAtMessage, std::vector<int>{1});
}

TEST_F(CheckBoxClicks, SetCheckTakesOnlyZeroOneTwo) {
  SkinCheckBox* box = Make(BS_AUTO3STATE);
  box->SetCheck(2);
  // Values 3 and -1 are ignored, so the earlier 2 survives both calls.
  box->SetCheck(3);
  box->SetCheck(-1);
  EXPECT_EQ(box->GetCheck(), 2);
  EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
  // The Qt check-state setter and GetCheck agree: Qt::Checked reads back as 1, and 2 reads back as
  // Qt::PartiallyChecked.
  box->setCheckState(Qt::Checked);
  EXPECT_EQ(box->GetCheck(), 1);
  EXPECT_TRUE(statesAtMessage.empty());  // only mouse releases send the message
}

// WS_GROUP on controls 1 and 4 starts a group at each, so 1 to 3 form one radio group and 4 stands
// alone.
const DialogTemplate kRadioDialog{0, "", {200, 100}, {
    {1, ControlKind::Button, {0, 0, 60, 10}, "a", WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON},
    {2, ControlKind::Button, {0, 10, 60, 10}, "b", WS_VISIBLE | BS_AUTORADIOBUTTON},
    {3, ControlKind::Button, {0, 20, 60, 10}, "c", WS_VISIBLE | BS_AUTORADIOBUTTON},
    {4, ControlKind::Button, {0, 30, 60, 10}, "d", WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON},
}};

TEST(SkinRadioGroup, CheckingOneUnchecksTheOthersOfItsGroupOnly) {
  QDialog dialog;
  // Every id gets the skin check box maker, so each control found by ControlById below is a
  // SkinCheckBox.
  const auto makers = std::map<int, ControlMaker>{
      {1, MakeSkinCheckBox}, {2, MakeSkinCheckBox}, {3, MakeSkinCheckBox}, {4, MakeSkinCheckBox}};
  BuildDialog(&dialog, kRadioDialog, makers);
  auto box = [&](int id) { return ControlById<SkinCheckBox>(&dialog, id); };
  // Box 4 is checked first so that the later checks in the other group can be shown to leave it
  // alone.
  box(4)->SetCheck(1);
  box(1)->SetCheck(1);
  box(3)->SetCheck(1);  // by the check-state message
  EXPECT_EQ(box(1)->GetCheck(), 0);
  EXPECT_EQ(box(3)->GetCheck(), 1);
  EXPECT_EQ(box(4)->GetCheck(), 1);  // another group

  QTest::mouseClick(box(2), Qt::LeftButton, {}, QPoint(5, 5));  // by a click
  EXPECT_EQ(box(2)->GetCheck(), 1);
  EXPECT_EQ(box(3)->GetCheck(), 0);
  QTest::mouseClick(box(2), Qt::LeftButton, {}, QPoint(5, 5));  // a checked radio stays checked
  EXPECT_EQ(box(2)->GetCheck(), 1);
}

}  // namespace
}  // namespace yarro
