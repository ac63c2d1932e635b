/*
 * Places a child widget and paints a triangle against its top or bottom edge. The constructor
 * makes the widget as high as the child plus the triangle, layoutChild keeps that strip free on
 * the arrow's side, and paintEvent draws the polygon in the box that triangleRect finds there.
 * Without an arrow there is no strip and nothing is painted.
 */
#include "app/shell/controls/triangle_widget.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

TriangleWidget::TriangleWidget(QColor color, QSizeF size, int xOffset, ArrowEdge arrowEdge,
                               QWidget* child, QWidget* parent)
    : QWidget(parent),
      color_(color),
      size_(size),
      xOffset_(xOffset),
      arrowEdge_(arrowEdge),
      child_(child) {
  setAttribute(Qt::WA_TranslucentBackground);
  child_->setParent(this);
  // Takes the larger of size and hint in each direction: 100 x 20 with a hint of 80 x 30 gives 100
  // x 30. An invalid hint leaves the child's size as it is.
  const QSize childSize = child_->sizeHint().isValid() ? child_->size().expandedTo(child_->sizeHint())
                                                       : child_->size();
  child_->resize(childSize);
  // Rounded up so that a fractional height still fits: 7.5 reserves 8 pixels. layoutChild must
  // reserve the same amount.
  const int extra = arrowEdge_ == ArrowEdge::none ? 0 : static_cast<int>(std::ceil(size_.height()));
  const int w = std::max(childSize.width(),
                         arrowEdge_ == ArrowEdge::none ? 0 : static_cast<int>(size_.width()));
  resize(w, childSize.height() + extra);
  // A hidden widget gets its resize event only when it is shown, so the child is placed here for
  // triangleRect to be right before that.
  layoutChild();
}

void TriangleWidget::layoutChild() {
  const int extra = arrowEdge_ == ArrowEdge::none ? 0 : static_cast<int>(std::ceil(size_.height()));
  const int x = (width() - child_->width()) / 2;
  child_->move(x, arrowEdge_ == ArrowEdge::top ? extra : 0);
}

void TriangleWidget::resizeEvent(QResizeEvent*) { layoutChild(); }

QRectF TriangleWidget::triangleRect() const {
  if (arrowEdge_ == ArrowEdge::none) return {};
  // Centred, then shifted: a width of 200, a 14 wide triangle and an offset of 10 give 93 + 10 =
  // 103.
  const double left = (width() - size_.width()) / 2 + xOffset_;
  // QRect::bottom() is the last row inside the child, so a child 40 high at 0 ends at 39 and the
  // triangle starts at 40.
  const double top = arrowEdge_ == ArrowEdge::top ? 0 : child_->geometry().bottom() + 1;
  return QRectF(QPointF(left, top), size_);
}

QPolygonF TriangleWidget::buildTrangle(ArrowEdge edge, const QSizeF& size) {
  const double w = size.width(), h = size.height();
  if (edge == ArrowEdge::top) return QPolygonF({QPointF(w / 2, 0), QPointF(w, h), QPointF(0, h)});
  if (edge == ArrowEdge::bottom) {
    return QPolygonF({QPointF(0, 0), QPointF(w, 0), QPointF(w / 2, h)});
  }
  return {};
}

void TriangleWidget::paintEvent(QPaintEvent*) {
  if (arrowEdge_ == ArrowEdge::none) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color_);
  painter.translate(triangleRect().topLeft());
  painter.drawPolygon(buildTrangle(arrowEdge_, size_));
}
