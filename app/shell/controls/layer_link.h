#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>

// Ties a follower (a floating indicator, a selection handle) to a point of a
// leader widget: the leader sets where it is, the follower reads it in its own
// coordinates when it paints.
class LayerLink {
 public:
  void setLeader(QWidget* leader, QPointF offset = {}) {
    leader_ = leader;
    offset_ = offset;
  }
  void clear() { leader_ = nullptr; }

  bool hasLeader() const { return leader_ != nullptr; }
  QWidget* leader() const { return leader_; }
  QPointF leaderOffset() const { return offset_; }

  // The leader's point in `follower`'s coordinates.
  QPointF offsetIn(const QWidget* follower) const {
    if (!leader_ || !follower) return {};
    return follower->mapFromGlobal(leader_->mapToGlobal(offset_));
  }

 private:
  QPointer<QWidget> leader_;
  QPointF offset_;
};
