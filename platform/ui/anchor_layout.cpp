// SPDX-License-Identifier: MIT
#include "platform/ui/anchor_layout.h"

#include <algorithm>

namespace yarro {
namespace {

// Only the six named AnchorEdge values pass, so gaps such as 4, 5, 7 or 8 make Anchor fail.
bool IsReferenceEdge(std::int32_t edge) {
  return edge == EDGE_LEFT || edge == EDGE_RIGHT || edge == EDGE_TOP || edge == EDGE_BOTTOM ||
         edge == EDGE_HCENTER || edge == EDGE_VCENTER;
}

}  // namespace

// The parent counts as level 0 and a registered child as its stored level, which is what lets
// Anchor order children behind their references.
int AnchorLayout::LevelOf(const QWidget* reference) const {
  if (reference == nullptr) return -1;
  if (reference == parent_) return 0;
  for (const Entry& entry : entries_) {
    if (entry.child == reference) return entry.level;
  }
  return -1;
}

bool AnchorLayout::Anchor(QWidget* child, int group, EdgeAnchor top, EdgeAnchor left, EdgeAnchor bottom,
                          EdgeAnchor right) {
  // A null child, or the parent itself, can never be registered.
  if (parent_ == nullptr || child == nullptr || child == parent_) return false;
  const EdgeAnchor anchors[4] = {top, left, bottom, right};
  const std::int32_t targets[4] = {EDGE_TOP, EDGE_LEFT, EDGE_BOTTOM, EDGE_RIGHT};
  // The level ends one above the highest reference: edges tied only to the parent give 1, and an
  // edge tied to a level-1 child gives 2.
  Entry entry{child, {}, 0, group};
  // Every edge is checked before anything is stored, so a failure on the last edge leaves entries_
  // untouched.
  for (int i = 0; i < 4; ++i) {
    // A child tied to itself would read its own old place.
    if (anchors[i].reference == child || !IsReferenceEdge(anchors[i].edge)) return false;
    const int level = LevelOf(anchors[i].reference);
    if (level < 0) return false;
    entry.level = std::max(entry.level, level + 1);
    entry.constraints[i] = {anchors[i].reference, anchors[i].edge, targets[i], anchors[i].offset};
  }
  // Re-registering overwrites the entry in place, keeping its slot in entries_ and so its order
  // within its level during Apply.
  auto it = std::find_if(entries_.begin(), entries_.end(), [child](const Entry& e) { return e.child == child; });
  if (it != entries_.end()) *it = entry;
  else entries_.push_back(entry);
  return true;
}

void AnchorLayout::Apply() {
  if (parent_ == nullptr) return;
  const int total = Count();
  // A re-registered child can climb above the number of entries.
  int topLevel = 0;
  for (const Entry& entry : entries_) topLevel = std::max(topLevel, entry.level);
  int placed = 0;
  // Levels run from 1 upward, and within a level entries go in registration order; the loop stops
  // as soon as every entry has been counted.
  for (int level = 1; placed < total && level <= topLevel; ++level) {
    for (const Entry& entry : entries_) {
      if (entry.level != level) continue;
      ++placed;
      // An entry whose child was destroyed still counts toward `total` but is not placed.
      if (entry.child != nullptr) Place(entry);
    }
  }
}

// The parent's own rect starts at 0,0; a direct child's geometry is already in parent coordinates;
// a deeper widget is mapped up to the parent.
QRect AnchorLayout::ReferenceRect(const QWidget* reference) const {
  if (reference == parent_) return parent_->rect();
  if (reference->parentWidget() == parent_) return reference->geometry();
  return QRect(reference->mapTo(parent_.data(), QPoint(0, 0)), reference->size());
}

int AnchorLayout::Coordinate(const EdgeConstraint& constraint) const {
  if (constraint.reference == nullptr) return constraint.offset;  // its reference has gone
  const QRect r = ReferenceRect(constraint.reference);
  // Right and bottom are the exclusive edges, as window rectangles have them.
  switch (constraint.referenceEdge) {
    case EDGE_LEFT: return r.x() + constraint.offset;
    case EDGE_RIGHT: return r.x() + r.width() + constraint.offset;
    case EDGE_TOP: return r.y() + constraint.offset;
    case EDGE_BOTTOM: return r.y() + r.height() + constraint.offset;
    // Centres use integer division: a reference at x 10 and width 25 gives 10 + 12 = 22 before the
    // offset.
    case EDGE_HCENTER: return r.x() + r.width() / 2 + constraint.offset;
    case EDGE_VCENTER: return r.y() + r.height() / 2 + constraint.offset;
    default: return constraint.offset;
  }
}

void AnchorLayout::Place(const Entry& entry) {
  int edges[4] = {};  // indexed by AnchorEdge 0..3
  // Each constraint writes the slot of the edge it targets, so all four slots are filled.
  for (const EdgeConstraint& constraint : entry.constraints) edges[constraint.targetEdge] = Coordinate(constraint);
  // Width and height are right minus left and bottom minus top: left 0 and right 100 make the
  // child 100 pixels wide.
  QRect target(QPoint(edges[EDGE_LEFT], edges[EDGE_TOP]),
               QSize(edges[EDGE_RIGHT] - edges[EDGE_LEFT], edges[EDGE_BOTTOM] - edges[EDGE_TOP]));
  QWidget* child = entry.child.data();
  // `target` is in the parent's coordinates, so a child parented elsewhere has its top-left mapped
  // into its own parent's coordinates first.
  if (child->parentWidget() != parent_ && child->parentWidget() != nullptr) {
    target.moveTopLeft(child->parentWidget()->mapFrom(parent_.data(), target.topLeft()));
  }
  child->setGeometry(target);
  // update() only schedules a repaint; SetRepaint(false) skips it.
  if (repaint_) child->update();
}

}  // namespace yarro
