/*
 * Turns left-button presses and moves into a vertical drag held inside the parent; release gives
 * back the row's centre, which gapFor can turn into a list gap.
 */
#include "app/im/panels/row_drag.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>

void RowDrag::press(QWidget& row, const QMouseEvent& event) {
  if (event.button() != Qt::LeftButton) return;
  pressed_ = true;
  pressAt_ = event.globalPosition().toPoint();
  homeY_ = row.y();
}

void RowDrag::move(QWidget& row, const QMouseEvent& event) {
  if (!pressed_) return;
  const QPoint delta = event.globalPosition().toPoint() - pressAt_;
  if (!dragging_ && delta.manhattanLength() < kStartDistance) return;
  if (!dragging_) {
    dragging_ = true;
    auto* lifted = new QGraphicsOpacityEffect(&row);
    lifted->setOpacity(opacity_);
    row.setGraphicsEffect(lifted);
    row.raise();
  }
  const int bottom = std::max(0, row.parentWidget()->height() - row.height());
  row.move(row.x(), std::clamp(homeY_ + delta.y(), 0, bottom));
}

std::optional<int> RowDrag::release(QWidget& row) {
  pressed_ = false;
  if (!dragging_) return std::nullopt;
  dragging_ = false;
  row.setGraphicsEffect(nullptr);
  // The centre is read before the row goes home, or the drop position would be lost.
  const int centre = row.y() + row.height() / 2;
  row.move(row.x(), homeY_);
  return centre;
}

int RowDrag::gapFor(int from, int centre, int rowHeight, int count) {
  if (count <= 0 || rowHeight <= 0) return 0;
  const int slot = std::clamp(centre < 0 ? 0 : centre / rowHeight, 0, count - 1);
  // With four 36 px rows, a centre at 80 lies in slot 2: row 0 gets gap 3, row 3 gets gap 2.
  return slot > from ? slot + 1 : slot;
}
