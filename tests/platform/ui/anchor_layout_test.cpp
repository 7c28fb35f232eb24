// SPDX-License-Identifier: MIT
#include "platform/ui/anchor_layout.h"

#include <gtest/gtest.h>

namespace yarro {
namespace {

// One child anchored to the parent only; where it lands at a parent size.
struct ParentAnchorCase {
  const char* name;
  // A reference of nullptr in the table stands for the parent, which is only created inside the
  // test.
  EdgeAnchor top, left, bottom, right;  // reference nullptr = the parent
  QSize parentSize;
  QRect expected;
};

// Lets gtest print a row by its name.
void PrintTo(const ParentAnchorCase& row, std::ostream* out) { *out << row.name; }


class AnchorToParent : public ::testing::TestWithParam<ParentAnchorCase> {};

TEST_P(AnchorToParent, PlacesChild) {
  const ParentAnchorCase& c = GetParam();
  QWidget parent;
  QWidget child(&parent);
  parent.resize(c.parentSize);
  AnchorLayout layout;
  layout.SetParent(&parent);
  // Replaces each table anchor's reference with the live parent and keeps its edge and offset.
  auto withParent = [&](EdgeAnchor a) { return EdgeAnchor{&parent, a.edge, a.offset}; };
  ASSERT_TRUE(layout.Anchor(&child, 0, withParent(c.top), withParent(c.left), withParent(c.bottom), withParent(c.right)));
  layout.Apply();
  EXPECT_EQ(child.geometry(), c.expected);
}

constexpr EdgeAnchor kTop{nullptr, EDGE_TOP, 0};
constexpr EdgeAnchor kLeft{nullptr, EDGE_LEFT, 0};
constexpr EdgeAnchor kBottom{nullptr, EDGE_BOTTOM, 0};
constexpr EdgeAnchor kRight{nullptr, EDGE_RIGHT, 0};

// Worked example for Margins10And11Small: bottom is 200-11=189 and right is 300-11=289, so the
// rect is 10,10 with size 279x179; for Centred80Odd, the centre of 301 is 150, the same as for
// 300, so the width stays 80 at x 110; for LowerHalf, the centre of 101 is 50, which leaves a
// height of 51.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnchorToParent,
    ::testing::Values(
        ParentAnchorCase{"FillSmall", kTop, kLeft, kBottom, kRight, {300, 200}, {0, 0, 300, 200}},
        ParentAnchorCase{"FillLarge", kTop, kLeft, kBottom, kRight, {801, 599}, {0, 0, 801, 599}},
        ParentAnchorCase{"Margins10And11Small",
                         {nullptr, EDGE_TOP, 10}, {nullptr, EDGE_LEFT, 10},
                         {nullptr, EDGE_BOTTOM, -11}, {nullptr, EDGE_RIGHT, -11},
                         {300, 200}, {10, 10, 279, 179}},
        ParentAnchorCase{"Margins10And11Large",
                         {nullptr, EDGE_TOP, 10}, {nullptr, EDGE_LEFT, 10},
                         {nullptr, EDGE_BOTTOM, -11}, {nullptr, EDGE_RIGHT, -11},
                         {640, 480}, {10, 10, 619, 459}},
        ParentAnchorCase{"Centred80Even", kTop, {nullptr, EDGE_HCENTER, -40},
                         {nullptr, EDGE_TOP, 30}, {nullptr, EDGE_HCENTER, 40},
                         {300, 200}, {110, 0, 80, 30}},
        ParentAnchorCase{"Centred80Odd", kTop, {nullptr, EDGE_HCENTER, -40},
                         {nullptr, EDGE_TOP, 30}, {nullptr, EDGE_HCENTER, 40},
                         {301, 200}, {110, 0, 80, 30}},
        ParentAnchorCase{"LowerHalf", {nullptr, EDGE_VCENTER, 0}, kLeft, kBottom, kRight,
                         {100, 101}, {0, 50, 100, 51}}),
    [](const auto& row) { return std::string(row.param.name); });

class AnchorLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent.resize(400, 300);
    layout.SetParent(&parent);
  }
  // Builds an anchor on an edge of the fixture's parent, with an optional offset.
  EdgeAnchor P(std::int32_t edge, std::int32_t offset = 0) { return {&parent, edge, offset}; }

  QWidget parent;
  QWidget a{&parent};
  QWidget b{&parent};
  AnchorLayout layout;
};

TEST_F(AnchorLayoutTest, ChildrenArePlacedByLevelNotByListOrder) {
  ASSERT_TRUE(layout.Anchor(&a, 0, P(EDGE_TOP), P(EDGE_LEFT), P(EDGE_TOP, 20), P(EDGE_RIGHT)));
  ASSERT_TRUE(layout.Anchor(&b, 0, P(EDGE_VCENTER), P(EDGE_LEFT), P(EDGE_VCENTER, 20), P(EDGE_RIGHT)));
  // `a` stays first in the list but now hangs below `b`.
  ASSERT_TRUE(layout.Anchor(&a, 0, {&b, EDGE_BOTTOM, 0}, P(EDGE_LEFT), {&b, EDGE_BOTTOM, 30}, P(EDGE_RIGHT)));
  EXPECT_EQ(layout.Count(), 2);
  // a keeps its place at index 0 in the list but moves to level 2, below b on level 1.
  EXPECT_EQ(layout.Entries()[0].level, 2);

  layout.Apply();
  // b sits at the vertical centre 150 with height 20, so a starts at 170 and is 30 high.
  EXPECT_EQ(a.geometry(), QRect(0, 170, 400, 30));
  parent.resize(400, 500);  // b moves; a must follow b's new place
  layout.Apply();
  EXPECT_EQ(b.geometry(), QRect(0, 250, 400, 20));
  // After the parent grows to 500 high, the centre is 250, b moves to 250, and a follows to 270.
  EXPECT_EQ(a.geometry(), QRect(0, 270, 400, 30));
}

TEST_F(AnchorLayoutTest, UnknownReferenceIsRefusedAndChangesNothing) {
  QWidget stranger(&parent);
  ASSERT_TRUE(layout.Anchor(&a, 0, P(EDGE_TOP), P(EDGE_LEFT), P(EDGE_BOTTOM), P(EDGE_RIGHT)));
  // Refused in turn: a reference the layout does not know, a nullptr reference (only the table
  // test swaps nullptr for the parent), edge 4, which does not exist, and a child anchored to
  // itself.
  EXPECT_FALSE(layout.Anchor(&b, 0, {&stranger, EDGE_BOTTOM, 0}, P(EDGE_LEFT), P(EDGE_BOTTOM), P(EDGE_RIGHT)));
  EXPECT_FALSE(layout.Anchor(&b, 0, P(EDGE_TOP), P(EDGE_LEFT), P(EDGE_BOTTOM), {nullptr, EDGE_RIGHT, 0}));
  EXPECT_FALSE(layout.Anchor(&a, 0, P(EDGE_TOP), P(EDGE_LEFT), P(4), P(EDGE_RIGHT)));  // no such edge
  EXPECT_FALSE(layout.Anchor(&a, 0, {&a, EDGE_TOP, 0}, P(EDGE_LEFT), P(EDGE_BOTTOM), P(EDGE_RIGHT)));
  EXPECT_EQ(layout.Count(), 1);
  layout.Apply();
  EXPECT_EQ(a.geometry(), QRect(0, 0, 400, 300));  // a's first constraints still hold
}

TEST_F(AnchorLayoutTest, ReRegistrationReplacesInPlace) {
  ASSERT_TRUE(layout.Anchor(&a, 0, P(EDGE_TOP), P(EDGE_LEFT), P(EDGE_BOTTOM), P(EDGE_RIGHT)));
  ASSERT_TRUE(layout.Anchor(&b, 0, P(EDGE_TOP), P(EDGE_LEFT), P(EDGE_TOP, 5), P(EDGE_LEFT, 5)));
  // The second Anchor for a replaces its entry: bottom at top+11 and right at left+22 give a 20x10
  // rect at 2,1, still at index 0.
  ASSERT_TRUE(layout.Anchor(&a, 0, P(EDGE_TOP, 1), P(EDGE_LEFT, 2), P(EDGE_TOP, 11), P(EDGE_LEFT, 22)));
  ASSERT_EQ(layout.Count(), 2);
  EXPECT_EQ(layout.Entries()[0].child, &a);
  layout.Apply();
  EXPECT_EQ(a.geometry(), QRect(2, 1, 20, 10));
}

TEST_F(AnchorLayoutTest, ChildRaisedAboveTheEntryCountIsStillPlaced) {
  QWidget c(&parent);
  ASSERT_TRUE(layout.Anchor(&a, 0, P(EDGE_TOP), P(EDGE_LEFT), P(EDGE_TOP, 10), P(EDGE_RIGHT)));
  ASSERT_TRUE(layout.Anchor(&b, 0, {&a, EDGE_BOTTOM, 0}, P(EDGE_LEFT), {&a, EDGE_BOTTOM, 10}, P(EDGE_RIGHT)));
  ASSERT_TRUE(layout.Anchor(&c, 0, {&b, EDGE_BOTTOM, 0}, P(EDGE_LEFT), {&b, EDGE_BOTTOM, 10}, P(EDGE_RIGHT)));
  // Three entries, and `a` now on level 4.
  ASSERT_TRUE(layout.Anchor(&a, 0, {&c, EDGE_BOTTOM, 0}, P(EDGE_LEFT), {&c, EDGE_BOTTOM, 7}, P(EDGE_RIGHT)));
  // Level 4, one past c's level of 3, is higher than the three entries there are, yet Apply still
  // places a.
  EXPECT_EQ(layout.Entries()[0].level, 4);
  layout.Apply();
  // QRect::bottom() is the last row c covers, so a starts one row below it.
  EXPECT_EQ(a.geometry(), QRect(0, c.geometry().bottom() + 1, 400, 7));
}

TEST_F(AnchorLayoutTest, EdgeTiedToAChildThatIsGoneTakesItsOffset) {
  auto* doomed = new QWidget(&parent);
  ASSERT_TRUE(layout.Anchor(doomed, 0, P(EDGE_TOP, 100), P(EDGE_LEFT), P(EDGE_TOP, 120), P(EDGE_RIGHT)));
  ASSERT_TRUE(layout.Anchor(&a, 0, {doomed, EDGE_BOTTOM, 5}, P(EDGE_LEFT), {doomed, EDGE_BOTTOM, 25}, P(EDGE_RIGHT)));
  layout.Apply();
  // doomed spans 100 to 120, so a runs from 120+5=125 to 120+25=145, giving a height of 20.
  EXPECT_EQ(a.geometry(), QRect(0, 125, 400, 20));
  delete doomed;
  layout.Apply();
  // Once doomed is deleted, each edge that was tied to it keeps only its offset: top 5 and bottom
  // 25.
  EXPECT_EQ(a.geometry(), QRect(0, 5, 400, 20));
}

TEST(AnchorLayout, WithoutParentNothingRegistersOrMoves) {
  QWidget parent;
  QWidget child(&parent);
  child.setGeometry(1, 2, 3, 4);
  AnchorLayout layout;
  // With no parent set, the layout refuses the child and Apply leaves its geometry alone.
  EXPECT_FALSE(layout.Anchor(&child, 0, {&parent, EDGE_TOP, 0}, {&parent, EDGE_LEFT, 0},
                             {&parent, EDGE_BOTTOM, 0}, {&parent, EDGE_RIGHT, 0}));
  layout.Apply();
  EXPECT_EQ(child.geometry(), QRect(1, 2, 3, 4));
}

}  // namespace
}  // namespace yarro
