#include "app/shell/controls/bounce_scroll.h"

#include <QAbstractScrollArea>
#include <QEasingCurve>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {
constexpr int64_t kSpringMs = 400;
}

ScrollBounce::ScrollBounce(QAbstractScrollArea& view, std::function<void()> moved)
    : view_(view), moved_(std::move(moved)) {}

ScrollBounce::~ScrollBounce() { stopSpring(); }

int ScrollBounce::shift() const { return static_cast<int>(std::lround(overscroll_)); }

bool ScrollBounce::wheel(QWheelEvent* event) {
  const Qt::ScrollPhase phase = event->phase();
  // Only a gesture that says when it ends can be let go of past an end.
  if (phase == Qt::NoScrollPhase) return false;
  const QPoint pixels = event->pixelDelta();
  const QPoint angle = event->angleDelta();
  const bool sideways = pixels.isNull() ? std::abs(angle.x()) > std::abs(angle.y())
                                        : std::abs(pixels.x()) > std::abs(pixels.y());
  if ((phase == Qt::ScrollUpdate || phase == Qt::ScrollMomentum) && sideways) return false;
  event->accept();
  switch (phase) {
    case Qt::ScrollBegin:
      stopSpring();
      return true;
    case Qt::ScrollEnd:
      if (overscroll_ != 0) springBack();
      return true;
    case Qt::ScrollUpdate:
      stopSpring();
      break;
    case Qt::ScrollMomentum:
      // The coasting after the fingers lift: once the content springs back
      // it moves it no more.
      if (spring_) return true;
      break;
    default:
      return true;
  }
  const double delta =
      -(pixels.isNull() ? angle.y() / 120.0 * 3 * view_.verticalScrollBar()->singleStep()
                        : pixels.y());
  pull(delta);
  if (phase == Qt::ScrollMomentum && overscroll_ != 0) springBack();
  return true;
}

void ScrollBounce::pull(double delta) {
  QScrollBar* bar = view_.verticalScrollBar();
  const Pull to = pulled({double(bar->value()), overscroll_}, delta, bar->minimum(), bar->maximum(),
                         view_.viewport()->height());
  bar->setValue(static_cast<int>(std::lround(to.position)));
  setOverscroll(to.overscroll);
}

ScrollBounce::Pull ScrollBounce::pulled(Pull from, double delta, double low, double high,
                                        double extent) {
  Pull to = from;
  // Back toward the content an overscroll gives way without resistance.
  if ((to.overscroll > 0 && delta < 0) || (to.overscroll < 0 && delta > 0)) {
    const double back =
        to.overscroll > 0 ? std::max(delta, -to.overscroll) : std::min(delta, -to.overscroll);
    to.overscroll += back;
    delta -= back;
  }
  if (delta == 0) return to;
  if (to.overscroll == 0) {
    const double target = to.position + delta;
    to.position = std::clamp(target, low, high);
    delta = target - to.position;
    if (std::abs(delta) < 0.5) return to;
  }
  // Past the end each pixel pulls less, the further out the content is.
  const double fraction = std::min(1.0, std::abs(to.overscroll) / std::max(1.0, extent));
  to.overscroll += delta * 0.52 * (1 - fraction) * (1 - fraction);
  return to;
}

void ScrollBounce::setOverscroll(double value) {
  if (value == overscroll_) return;
  overscroll_ = value;
  if (moved_) moved_();
}

void ScrollBounce::springBack() {
  stopSpring();
  const double from = overscroll_;
  const int64_t begin = engine::now();
  // The spring is cancelled with the bounce, so it never outlives it.
  spring_ = engine::Scheduler::current().repeating(16, [this, from, begin] {
    const double t = std::min(1.0, static_cast<double>(engine::now() - begin) / kSpringMs);
    setOverscroll(from * (1 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t)));
    if (t >= 1.0) stopSpring();
  });
}

void ScrollBounce::stopSpring() {
  if (spring_) engine::Scheduler::current().cancel(spring_);
  spring_ = 0;
}

BouncingScrollArea::BouncingScrollArea(QWidget* parent)
    : QScrollArea(parent), bounce_(*this, [this] { placeContent(); }) {}

void BouncingScrollArea::wheelEvent(QWheelEvent* event) {
  if (!bounce_.wheel(event)) QScrollArea::wheelEvent(event);
}

void BouncingScrollArea::scrollContentsBy(int dx, int dy) {
  QScrollArea::scrollContentsBy(dx, dy);
  placeContent();
}

void BouncingScrollArea::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  placeContent();
}

void BouncingScrollArea::placeContent() {
  QWidget* content = widget();
  if (!content) return;
  // The area places the content by its bar; a pull past an end moves it on.
  content->move(content->x(), -verticalScrollBar()->value() - bounce_.shift());
}
