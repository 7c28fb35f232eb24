// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace yarro {

// Edges of a reference rectangle; the centre lines are left + width / 2 and
// top + height / 2 (integer division).
enum AnchorEdge : std::int32_t {
  EDGE_LEFT = 0,
  EDGE_RIGHT = 1,
  EDGE_TOP = 2,
  EDGE_BOTTOM = 3,
  EDGE_HCENTER = 6,
  EDGE_VCENTER = 9,
};

// One edge of a child: its coordinate is the reference window's
// `referenceEdge` + `offset` pixels. The reference is the layout's parent
// (its client area) or a child registered earlier in the same layout.
struct EdgeConstraint {
  QPointer<QWidget> reference;  // null once that window is gone
  std::int32_t referenceEdge = EDGE_LEFT;
  std::int32_t targetEdge = EDGE_LEFT;  // EDGE_LEFT, EDGE_RIGHT, EDGE_TOP or EDGE_BOTTOM
  std::int32_t offset = 0;
};

// What Anchor takes for each edge.
struct EdgeAnchor {
  QWidget* reference = nullptr;
  std::int32_t edge = EDGE_LEFT;
  std::int32_t offset = 0;
};

// Places a window's children by edge constraints; Apply() after registering
// and on every resize of the parent:
//
//   layout_.SetParent(this);
//   layout_.Anchor(list, 0, {this, EDGE_TOP, 0}, {this, EDGE_LEFT, 0},
//                  {this, EDGE_VCENTER, 0}, {this, EDGE_RIGHT, 0});
//   layout_.Anchor(line, 0, {this, EDGE_VCENTER, 0}, {this, EDGE_LEFT, 0},
//                  {this, EDGE_VCENTER, 20}, {this, EDGE_RIGHT, 0});
//   layout_.Apply();
//
// Children are placed level by level (the parent is level 0, a child one
// above the highest of its references), so a child tied to another child sees
// that child's new place.
class AnchorLayout {
 public:
  struct Entry {
    QPointer<QWidget> child;
    EdgeConstraint constraints[4];  // targets top, left, bottom, right
    int level = 0;
    int group = 0;
  };

  void SetParent(QWidget* parent) { parent_ = parent; }
  QWidget* Parent() const { return parent_; }

  // Registers `child`, or replaces its constraints in place when it is
  // registered already. False, storing nothing, when no parent is set, when a
  // reference is neither the parent nor a registered child (the child itself
  // included), or when an edge is not one of AnchorEdge.
  bool Anchor(QWidget* child, int group, EdgeAnchor top, EdgeAnchor left, EdgeAnchor bottom, EdgeAnchor right);

  // Moves every registered child to its place; nothing without a parent.
  // Children are repainted as they move when `repaint` is on (the default).
  void Apply();

  void SetRepaint(bool repaint) { repaint_ = repaint; }
  int Count() const { return static_cast<int>(entries_.size()); }
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  int LevelOf(const QWidget* reference) const;  // -1 when not a valid reference
  QRect ReferenceRect(const QWidget* reference) const;  // in the parent's client coordinates
  int Coordinate(const EdgeConstraint& constraint) const;
  void Place(const Entry& entry);

  QPointer<QWidget> parent_;
  bool repaint_ = true;
  std::vector<Entry> entries_;
};

}  // namespace yarro
