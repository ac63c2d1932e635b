/*
 * Supplies two versions of a round close button, without and with a cross, to a hover button that
 * takes the tap; both are 12 by 12, so swapping them leaves the size alone.
 */
#include "app/shell/controls/mac_desktop_exit_button.h"

#include <QPainter>

namespace {

class Dot : public QWidget {
 public:
  Dot(bool glyph, QWidget* parent) : QWidget(parent), glyph_(glyph) { setFixedSize(12, 12); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFFF96E75));
    painter.drawEllipse(rect());
    if (!glyph_) return;
    // A close glyph of size 10: two strokes across its middle part.
    painter.setPen(QPen(Qt::black, 1.2));
    // Both strokes are centred on (6, 6), the middle of the dot.
    painter.drawLine(QPointF(3.5, 3.5), QPointF(8.5, 8.5));
    painter.drawLine(QPointF(8.5, 3.5), QPointF(3.5, 8.5));
  }

 private:
  bool glyph_;
};

}  // namespace

_DesktopHoverButtonState* MacDesktopExitButton::build(QWidget* parent) const {
  DesktopHoverButton button;
  button.onTap = onTap;
  button.child = [](QWidget* p) -> QWidget* { return new Dot(false, p); };
  button.hoverChild = [](QWidget* p) -> QWidget* { return new Dot(true, p); };
  return button.createState(parent);
}
