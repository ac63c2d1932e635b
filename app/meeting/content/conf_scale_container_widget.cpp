/*
 * Zooms and moves a single child by setting its geometry, from zoom calls, mouse drags and
 * trackpad pinches. Drags and pinches both run through gestureStart, gestureUpdate and gestureEnd,
 * which share scale_, offset_ and an anchor with the zoom calls. The anchor is a point in unzoomed
 * content coordinates, and the offset is chosen so that it lands on the focal point. The host
 * hears of a new scale when a gesture ends or a zoom call finishes, not on each update.
 */
#include "app/meeting/content/conf_scale_container_widget.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <algorithm>

#include "app/meeting/model/report/feature_usage_reports.h"
#include "app/shell/desktop_channel_manager.h"

namespace {

const QColor kBackground(0x12, 0x12, 0x14);

// The search starts at the parent, so a container passed in finds an outer one and never itself.
// The nearest container wins.
const ConfScaleContainerWidget* containerOf(const QWidget* view) {
  for (const QWidget* w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget())
    if (auto* container = dynamic_cast<const ConfScaleContainerWidget*>(w)) return container;
  return nullptr;
}

}  // namespace

double contentZoomOf(const QWidget* view) {
  const ConfScaleContainerWidget* container = containerOf(view);
  return container && container->scale() > 0 ? container->scale() : 1.0;
}

// A container 333 wide at scale 1.25 gives its child 416, rounded from 416.25. Dividing back would
// yield 332.8, so a view as large as the child gets the container's 333 instead.
QSizeF unzoomedSizeOf(const QWidget* view) {
  const ConfScaleContainerWidget* container = containerOf(view);
  if (!container || container->scale() <= 0) return QSizeF(view->size());
  // Filling the zoomed content, the view is the container's size; the
  // rounding of the zoomed geometry would cost a pixel here and there.
  if (container->child() && container->child()->size() == view->size())
    return QSizeF(container->size());
  return QSizeF(view->size()) / container->scale();
}

ConfScaleContainerWidget::ConfScaleContainerWidget(QWidget* child, Host host, QWidget* parent,
                                                   double maxScale, double minScale)
    : QWidget(parent), maxScale(maxScale), minScale(minScale), child_(child), host_(std::move(host)) {
  // Filled in so that gestureUpdate can call it unchecked; the other callbacks may stay empty and
  // are tested before use.
  if (!host_.startDragWindow) {
    host_.startDragWindow = [] { DesktopChannelManager::instance().startDragWindow(); };
  }
  if (child_) child_->setParent(this);
  setAttribute(Qt::WA_AcceptTouchEvents);
  relayout();
}

ConfScaleContainerWidget::~ConfScaleContainerWidget() = default;

// Gestures are off while drawing is enabled; without the callback they are on.
bool ConfScaleContainerWidget::takesGestures() const {
  return !(host_.drawingEnabled && host_.drawingEnabled());
}

double ConfScaleContainerWidget::clampScale(double s) const {
  return std::clamp(s, minScale, maxScale);
}

QPointF ConfScaleContainerWidget::clampOffset(QPointF o) const {
  const double w = width(), h = height();
  // At 800 wide and scale 1.5, x may run from -400 to 0. At scale 0.5 the other range applies,
  // -400 to 800, which lets the content go as far as just past either edge.
  if (scale_ > 1) {
    // Zoomed in, the content always covers the container.
    return QPointF(std::clamp(o.x(), w * (1 - scale_), 0.0), std::clamp(o.y(), h * (1 - scale_), 0.0));
  }
  return QPointF(std::clamp(o.x(), w * (scale_ - 1), w), std::clamp(o.y(), h * (scale_ - 1), h));
}

QPointF ConfScaleContainerWidget::centred() const {
  return QPointF((1 - scale_) * width() / 2, (1 - scale_) * height() / 2);
}

void ConfScaleContainerWidget::relayout() {
  if (child_) {
    child_->setGeometry(QRectF(offset_, QSizeF(width() * scale_, height() * scale_)).toRect());
  }
  update();
}

void ConfScaleContainerWidget::publish() {
  if (host_.scaleChanged) {
    // In order: can zoom in, can zoom out, differs from 1, and the scale. The exact comparisons
    // hold at the limits because clampScale returns the limit itself.
    host_.scaleChanged(scale_ != maxScale, scale_ != minScale, scale_ != 1, scale_);
  }
}

void ConfScaleContainerWidget::zoomIn() {
  scale_ = clampScale(scale_ + 0.25);
  // With focal point and anchor both at 300, going from 1 to 1.25 gives an offset of 300 - 375 =
  // -75, and the point is drawn at 300 again.
  if (anchor_ && scale_ >= 1) {
    // The point under the last gesture stays in place.
    offset_ = clampOffset(focalPoint_ - *anchor_ * scale_);
  } else {
    offset_ = centred();
  }
  relayout();
  publish();
}

void ConfScaleContainerWidget::zoomOut() {
  scale_ = clampScale(scale_ - 0.25);
  // Back at exactly 1 the anchor is dropped too, so a later zoomIn is centred until a new gesture
  // sets one.
  if (scale_ == 1) {
    resetScale();
    return;
  }
  offset_ = (anchor_ && scale_ >= 1) ? clampOffset(focalPoint_ - *anchor_ * scale_) : centred();
  relayout();
  publish();
}

void ConfScaleContainerWidget::resetScale() {
  offset_ = QPointF(0, 0);
  scale_ = 1;
  anchor_.reset();
  relayout();
  publish();
}

void ConfScaleContainerWidget::gestureStart(QPointF focalPoint) {
  phase_ = ScaleState::start;
  startScale_ = scale_;
  focalPoint_ = focalPoint;
  const QRectF content(offset_, QSizeF(width() * scale_, height() * scale_));
  // Strictly inside: a point on the edge does not count.
  focalInView_ = focalPoint.x() > content.left() && focalPoint.x() < content.right() &&
                 focalPoint.y() > content.top() && focalPoint.y() < content.bottom();
  // Undoes offset and zoom: a focal point at 300 with offset -100 and scale 2 gives 200.
  if (focalInView_) anchor_ = (focalPoint - offset_) / scale_;
}

void ConfScaleContainerWidget::gestureUpdate(QPointF focalPoint, double factor) {
  phase_ = ScaleState::update;
  // The factor counts from the start of the gesture, not from the last update, so it is applied to
  // the scale saved then.
  const double start = startScale_.value_or(scale_);
  const double next = clampScale(start * factor);
  // No change of scale: a mouse drag, which passes factor 1, or a pinch held at a limit.
  if (next == start) {
    if (scale_ <= 1) {
      // Unzoomed content: the drag moves the window, once per gesture.
      if (!draggingWindow_) {
        draggingWindow_ = true;
        if (!(host_.boardAllowsDrawing && host_.boardAllowsDrawing())) host_.startDragWindow();
      }
      return;
    }
    // Only here does the focal point follow the pointer, which pans the content. With anchor 200
    // and scale 2, a drag from 300 to 350 moves the offset from -100 to -50.
    focalPoint_ = focalPoint;
  }
  scale_ = next;
  if (focalInView_) {
    offset_ = clampOffset(focalPoint_ - anchor_.value_or(QPointF(0, 0)) * scale_);
  } else {
    offset_ = centred();
  }
  relayout();
}

void ConfScaleContainerWidget::gestureEnd() {
  draggingWindow_ = false;
  // A press released without any move never reached gestureUpdate, so there is nothing to report
  // or publish.
  if (phase_ != ScaleState::update) return;
  if (scale_ < 1) {
    offset_ = centred();
    relayout();
  }
  if (startScale_.value_or(0) > scale_) {
    ZelkScreenScaleReport::reportScreenTouchZoomOut();
  } else {
    ZelkScreenScaleReport::reportScreenTouchZoomIn();
  }
  // The next gesture starts afresh.
  phase_ = ScaleState::start;
  publish();
}

void ConfScaleContainerWidget::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), kBackground);
}

void ConfScaleContainerWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void ConfScaleContainerWidget::mousePressEvent(QMouseEvent* event) {
  // Ignored events go on to the parent widget.
  if (!takesGestures() || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  pointerDown_ = true;
  gestureStart(event->position());
}

void ConfScaleContainerWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!pointerDown_) {
    event->ignore();
    return;
  }
  gestureUpdate(event->position(), 1);
}

void ConfScaleContainerWidget::mouseReleaseEvent(QMouseEvent* event) {
  // Tested instead of takesGestures(), so a drag already begun still ends properly if drawing is
  // enabled meanwhile.
  if (!pointerDown_) {
    event->ignore();
    return;
  }
  pointerDown_ = false;
  gestureEnd();
}

bool ConfScaleContainerWidget::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture && takesGestures()) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    const QPointF focal = gesture->position();
    switch (gesture->gestureType()) {
      case Qt::BeginNativeGesture:
        pinchFactor_ = 1;
        gestureStart(focal);
        return true;
      case Qt::ZoomNativeGesture:
        // Each step gives the change since the last one.
        pinchFactor_ *= 1 + gesture->value();
        gestureUpdate(focal, pinchFactor_);
        return true;
      case Qt::EndNativeGesture:
        gestureEnd();
        return true;
      default:
        break;
    }
  }
  return QWidget::event(event);
}
