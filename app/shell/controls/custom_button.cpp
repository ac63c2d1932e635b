/*
 * Builds a fixed-size button that paints its own box and centres one content widget on it, either
 * the turning image or the caller's child. The content is made once, in the constructor, from a
 * copy of the description, so a different state needs a newly built button.
 */
#include "app/shell/controls/custom_button.h"

#include <QPainter>

#include "app/shell/controls/box_decoration.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/controls/rotation_widget.h"

namespace {

class CustomButtonView : public PointerRegion {
 public:
  CustomButtonView(CustomButton widget, QWidget* parent)
      : PointerRegion(parent), widget_(std::move(widget)) {
    setObjectName(QStringLiteral("CustomButton"));
    setFixedSize(static_cast<int>(widget_.width), static_cast<int>(widget_.height));
    QWidget* content = nullptr;
    // Loading wins over the child, whose builder is then not called.
    if (widget_.isLoading) {
      content = RotationWidget{CustomButton::kLoadingImage, 16, 16}.createState(this);
    } else if (widget_.child) {
      content = widget_.child(this);
      content->setParent(this);
    }
    if (!content) return;
    // Without this the content would take the presses that land on it instead of the button.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    QRectF place(QPointF(), QSizeF(content->size()));
    // The content keeps its own size: a 16 by 16 image on a 100 by 44 button lands at (42, 14).
    place.moveCenter(QRectF(rect()).center());
    content->setGeometry(place.toRect());
    content->show();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintBox(painter, QRectF(rect()), widget_.enable ? widget_.enableColor : widget_.disableColor,
             CustomButton::kCornerRadius);
  }
  void tap() override {
    if (widget_.onTap) widget_.onTap();
  }

 private:
  CustomButton widget_;
};

}  // namespace

QWidget* CustomButton::build(QWidget* parent) const { return new CustomButtonView(*this, parent); }
