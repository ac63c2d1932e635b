#include "app/shell/controls/pointer_region.h"

#include <QEnterEvent>
#include <QMouseEvent>

#include "app/shell/controls/text_style_util.h"

QRectF getWidgetRect(const QWidget* widget) {
  const QPoint origin = widget->mapTo(widget->window(), QPoint(0, 0));
  return QRectF(origin, QSizeF(widget->size()));
}

TextStyle baseTextStyle(double size, int weight, QColor color) {
  TextStyleUtil::Changes changes;
  changes.color = color;
  changes.fontSize = size;
  changes.fontWeight = static_cast<QFont::Weight>(weight);
  return TextStyleUtil::customCopyWith(changes);
}

PointerRegion::PointerRegion(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_Hover);
  setMouseTracking(true);
}

void PointerRegion::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  pointerEnter();
}

void PointerRegion::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  pointerExit();
}

void PointerRegion::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  tap_.press(event->globalPosition());
  pointerDown(event->position());
}

void PointerRegion::mouseMoveEvent(QMouseEvent* event) {
  if (tap_.move(event->globalPosition())) tapCancel();
  // The views around see the pointer move too.
  QWidget::mouseMoveEvent(event);
}

void PointerRegion::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  const TapSlop::Release release = tap_.release(event->globalPosition());
  pointerUp(event->position());
  if (release == TapSlop::Release::tap) {
    tap();
  } else if (release == TapSlop::Release::cancel) {
    tapCancel();
  }
}
