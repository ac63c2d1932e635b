/*
 * Paints a fixed-size gradient button with a white press highlight and an optional child centred
 * on it. GradientButton is only a description; build copies it into a view that owns the animation
 * and runs onPressed on a tap.
 */
#include "app/meeting/extras/gradient_button.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "app/shell/controls/pointer_region.h"

namespace {

class GradientButtonView : public PointerRegion {
 public:
  GradientButtonView(GradientButton widget, QWidget* parent)
      : PointerRegion(parent), widget_(std::move(widget)) {
    setObjectName(QStringLiteral("GradientButton"));
    setFixedSize(76, 28);
    setCursor(Qt::PointingHandCursor);
    // The flat button's press highlight comes and goes over 200 ms.
    highlight_ = new QVariantAnimation(this);
    highlight_->setObjectName(QStringLiteral("GradientButtonHighlight"));
    highlight_->setStartValue(0);
    highlight_->setEndValue(kPressedAlpha);
    highlight_->setDuration(200);
    connect(highlight_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    if (widget_.child) {
      QWidget* child = widget_.child(this);
      // Presses on the child fall through to the button beneath.
      child->setAttribute(Qt::WA_TransparentForMouseEvents);
      child->adjustSize();
      // Centred once, at its size now: a 40 x 16 child lands at 18, 6.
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
    // A radius of 20 exceeds half the height, so Qt caps the vertical one at 14 and the ends have
    // no straight part.
    shape.addRoundedRect(QRectF(rect()), 20, 20);
    painter.fillPath(shape, gradient);
    const int alpha = highlight_->currentValue().toInt();
    if (alpha > 0) painter.fillPath(shape, QColor(255, 255, 255, alpha));
  }

 private:
  static constexpr int kPressedAlpha = 40;

  void setPressed(bool pressed) {
    // Starting a running animation does nothing, so it is stopped first. A stopped one running
    // backward starts from its end value, so even a quick tap fades from the full highlight.
    highlight_->stop();
    highlight_->setDirection(pressed ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    highlight_->start();
  }
  GradientButton widget_;
  QVariantAnimation* highlight_ = nullptr;
};

}  // namespace

// Without a parent the caller owns the widget.
QWidget* GradientButton::build(QWidget* parent) const { return new GradientButtonView(*this, parent); }
