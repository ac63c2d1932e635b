/*
 * Wraps a finished column of rows in a fixed-size rounded panel with a scroll area, then passes
 * the panel to a TriangleWidget that adds the arrow. The column needs its final height before
 * build is called, because the panel's size and the scroll bar policy are worked out from it just
 * once.
 */
#include "app/meeting/extras/menu/menu_panel_frame.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <algorithm>
#include <cmath>

#include "app/shell/controls/triangle_widget.h"

namespace {

class MenuPanel : public QWidget {
 public:
  MenuPanel(QColor color, QWidget* parent) : QWidget(parent), color_(color) {
    setObjectName(QStringLiteral("MenuPanel"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(shape, color_);
  }

 private:
  QColor color_;
};

}  // namespace

QWidget* MenuPanelFrame::build(QWidget* column, QWidget* parent) const {
  const int rows = column->height();
  const int full = rows + 2 * kPadding;
  // Rows of 320 make full 328; a maxHeight of 200.7 then gives h = 200. An infinite limit must
  // skip the cast, which is undefined for infinity.
  const int h = std::isfinite(maxHeight) ? std::max(0, std::min(full, static_cast<int>(maxHeight)))
                                         : full;
  auto* panel = new MenuPanel(color, nullptr);
  panel->setFixedSize(width, h);
  column->setFixedWidth(width);
  auto* scroll = new QScrollArea(panel);
  scroll->setObjectName(QStringLiteral("MenuPanelScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(full > h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setWidget(column);
  // The scroll area paints its widget's background; the panel is the background.
  column->setAutoFillBackground(false);
  scroll->setAutoFillBackground(false);
  // The padding lies outside the scroll area, so rows never scroll into it.
  scroll->setGeometry(0, kPadding, width, std::max(0, h - 2 * kPadding));

  auto* framed = new TriangleWidget(color, QSizeF(14, 7), arrowOffset, arrowEdge, panel, parent);
  framed->setFixedSize(framed->size());
  return framed;
}
