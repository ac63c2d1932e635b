#include "app/meeting/extras/gradient_button.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "app/shell/controls/pointer_region.h"

namespace {

class GradientButtonView : public PointerRegion {
 public:
  GradientButtonView(GradientButton widget, QWidget* parent)
      : PointerRegion(parent), widget_(std::move(widget)) {
    setObjectName(QStringLiteral("GradientButton"));
    setFixedSize(76, 28);
    setCursor(Qt::PointingHandCursor);
    if (widget_.child) {
      QWidget* child = widget_.child(this);
      child->setAttribute(Qt::WA_TransparentForMouseEvents);
      child->adjustSize();
      child->move((width() - child->width()) / 2, (height() - child->height()) / 2);
    }
  }

 protected:
  void pointerDown(QPointF) override { setPressed(true); }
  void pointerUp(QPointF) override { setPressed(false); }
  void tap() override {
    if (widget_.onPressed) widget_.onPressed();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0, QColor(0xFF3377FF));
    gradient.setColorAt(1, QColor(0xFF8C66FF));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 20, 20);
    painter.fillPath(shape, gradient);
    // The flat button's press overlay.
    if (pressed_) painter.fillPath(shape, QColor(255, 255, 255, 40));
  }

 private:
  void setPressed(bool pressed) {
    pressed_ = pressed;
    update();
  }
  GradientButton widget_;
  bool pressed_ = false;
};

}  // namespace

QWidget* GradientButton::build(QWidget* parent) const { return new GradientButtonView(*this, parent); }
