/*
 * Builds the arrow's outline and fills it with a slice of the pop-up's gradient. paint sets up the
 * brush and draws the path from outline, which walks the three corners and asks cutPoint where
 * each edge should stop short of a corner. Only the tip of a downward arrow is rounded; the other
 * corners are drawn sharp. No state is changed along the way, so the result depends only on the
 * fields and the given size.
 */
#include "app/meeting/extras/triangle_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>

namespace {
constexpr double kRadius = 2;
}

QPointF TrianglePainter::cutPoint(QPointF q, QPointF p) {
  // Edges within 1 of vertical are treated as vertical, which also keeps the slope below from
  // dividing by a difference near zero.
  if (std::abs(p.x() - q.x()) <= 1) {
    if (p.y() > q.y()) return {q.x(), q.y() + kRadius};
    if (p.y() < q.y()) return {q.x(), q.y() - kRadius};
    return q;
  }
  if (std::abs(p.y() - q.y()) <= 1) {
    if (p.x() > q.x()) return {q.x() + kRadius, q.y()};
    if (p.x() < q.x()) return {q.x() - kRadius, q.y()};
    return q;
  }
  // Where the circle of the radius around q meets the line through p and q.
  const double k = (q.y() - p.y()) / (q.x() - p.x());
  const double c = p.y() - k * p.x();
  // Putting the line y = kx + c into the circle gives x² + ax + b = 0. For q (0, 0) and p (3, 4),
  // a is 0 and b is -1.44, so x is 1.2 and y is 1.6, which is 2 away from q.
  const double a = (2 * k * c - 2 * k * q.y() - 2 * q.x()) / (k * k + 1);
  const double b = (q.x() * q.x() - kRadius * kRadius + (c - q.y()) * (c - q.y())) / (k * k + 1);
  const double root = std::sqrt(std::max(0.0, a * a - 4 * b)) / 2;
  double x = -a / 2 + root;
  const double lo = std::min(p.x(), q.x()), hi = std::max(p.x(), q.x());
  // The line meets the circle on both sides of q; the wanted point is the one between q and p.
  if (!(x > lo && x < hi)) x = -a / 2 - root;
  return {x, k * x + c};
}

QPainterPath TrianglePainter::outline(const QSizeF& size) const {
  const double w = size.width(), h = size.height();
  std::vector<QPointF> corners =
      pointsDown ? std::vector<QPointF>{{0, 0}, {w, 0}, {w / 2, h}}
                 : std::vector<QPointF>{{w / 2, 0}, {0, h}, {w, h}};
  // The first two again after the last, so that every corner has both neighbours.
  corners.push_back(corners[0]);
  corners.push_back(corners[1]);
  QPainterPath path;
  path.moveTo(cutPoint(corners[0], corners[1]));
  for (int i = 1; i <= 3; ++i) {
    const QPointF& corner = corners[i];
    path.lineTo(cutPoint(corner, corners[i - 1]));
    if (pointsDown && i == 2) {
      // The tip: a small clockwise arc of the radius between the two cut
      // points; its centre makes a rhombus with them and the corner.
      const QPointF from = path.currentPosition();
      const QPointF to = cutPoint(corner, corners[i + 1]);
      const QPointF centre = from + to - corner;
      const QRectF circle(centre.x() - kRadius, centre.y() - kRadius, 2 * kRadius, 2 * kRadius);
      const auto angle = [&](QPointF at) {
        return std::atan2(-(at.y() - centre.y()), at.x() - centre.x()) * 180 / M_PI;
      };
      // Qt counts angles counter-clockwise while y grows downwards, hence the negated y above and
      // a sweep brought into (-360, 0] for a clockwise arc.
      const double start = angle(from);
      double sweep = angle(to) - start;
      while (sweep > 0) sweep -= 360;
      while (sweep <= -360) sweep += 360;
      path.arcTo(circle, start, sweep);
    } else {
      path.lineTo(corner);
    }
  }
  path.closeSubpath();
  return path;
}

void TrianglePainter::paint(QPainter& painter, const QSizeF& size) const {
  const double half = popupRect.width() / 2;
  // With a pop-up 200 wide, an arrow 12 wide and no shift, the gradient runs from -100 to 112, so
  // the arrow shows its middle colours.
  QLinearGradient gradient(QPointF(-half + arrowShift, 0),
                           QPointF(size.width() + half + arrowShift, 0));
  const size_t n = colors.size();
  for (size_t i = 0; i < n; ++i)
    gradient.setColorAt(n == 1 ? 0 : static_cast<double>(i) / (n - 1), colors[i]);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  painter.drawPath(outline(size));
  painter.restore();
}
