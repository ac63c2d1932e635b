/*
 * Shows a colour swatch that can be clicked. _ColorItem::build() copies the item into a fixed-size
 * view, which paints through _ColorItemPainter and hands its colour to onTap; the selected state
 * is the one given at build time.
 */
#include "app/meeting/extras/menu/color_item.h"

#include <QPainter>

#include "app/shell/controls/pointer_region.h"

namespace {

class ColorItemView : public PointerRegion {
 public:
  ColorItemView(_ColorItem item, QWidget* parent) : PointerRegion(parent), item_(std::move(item)) {
    setObjectName(QStringLiteral("ColorItem"));
    setFixedSize(24, 24);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void tap() override {
    if (item_.onTap) item_.onTap(item_.color);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    _ColorItemPainter{item_.color, item_.selected}.paint(painter, size());
  }

 private:
  _ColorItem item_;
};

}  // namespace

void _ColorItemPainter::paint(QPainter& painter, const QSizeF& size) const {
  // Only the width counts, so the size is taken as square. At 24 the disc's radius is 8 and the
  // ring's 12; the ring's line is 2 wide, which leaves 3 between them.
  const double half = size.width() / 2;
  const QPointF centre(half, half);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawEllipse(centre, half - 4, half - 4);
  if (selected) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0xFF3377FF), 2));
    painter.drawEllipse(centre, half, half);
  }
  painter.restore();
}

QWidget* _ColorItem::build(QWidget* parent) const { return new ColorItemView(*this, parent); }
