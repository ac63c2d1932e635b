#pragma once
// A row of a hand-placed list that the pointer drags up and down: the drag
// starts after a few pixels with the left button held, the row is lifted
// (drawn faded, above its neighbours) and follows the pointer within its
// parent; on release it goes back home and the owner places it anew.
#include <QPoint>
#include <optional>

class QMouseEvent;
class QWidget;

class RowDrag {
 public:
  static constexpr int kStartDistance = 4;

  explicit RowDrag(double liftedOpacity) : opacity_(liftedOpacity) {}

  void press(QWidget& row, const QMouseEvent& event);
  void move(QWidget& row, const QMouseEvent& event);
  // The row's centre in its parent when a drag ends there; none for a
  // press that did not become a drag.
  std::optional<int> release(QWidget& row);
  bool pressed() const { return pressed_; }
  bool dragging() const { return dragging_; }

  // Where a row dragged from `from` of `count` rows, each `rowHeight` high,
  // lands with its centre at `centre`: the slot the centre lies in, told as
  // a reorderable list tells it, the gap counted before the row is taken out.
  static int gapFor(int from, int centre, int rowHeight, int count);

 private:
  double opacity_;
  bool pressed_ = false;
  bool dragging_ = false;
  QPoint pressAt_;
  int homeY_ = 0;
};
