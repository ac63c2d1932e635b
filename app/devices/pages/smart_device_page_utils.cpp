#include "app/devices/pages/smart_device_page_utils.h"

#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "app/shell/controls/image_source.h"

#include "platform/navigator/navigator.h"

namespace device_link {

QLabel* textLabel(const QString& text, int pixels, const QColor& colour, QWidget* parent,
                  QFont::Weight weight) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPixelSize(pixels);
  font.setWeight(weight);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

nav::Navigator* navigatorOf(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->parentWidget())
    if (auto* navigator = qobject_cast<nav::Navigator*>(w)) return navigator;
  return nullptr;
}

void drawAsset(QPainter& painter, const QString& asset, const QRectF& target) {
  const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const QImage image =
      renderImageFile(resolveImagePath(asset), (target.size() * scale * 2).toSize());
  if (image.isNull()) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, image);
  painter.restore();
}

TapArea::TapArea(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
  if (onTap_) setCursor(Qt::PointingHandCursor);
}

void TapArea::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void TapArea::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void TapArea::mouseReleaseEvent(QMouseEvent* event) {
  if (rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

}  // namespace device_link
