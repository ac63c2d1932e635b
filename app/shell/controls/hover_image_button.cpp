/*
 * Shows a picture for the button's state and, when set, a loading view or a centred label over it.
 * build() deletes the child views and makes them again from widget_ and the flags; rebuild() and
 * the pointer hooks lead to it. While loading, the enter, exit and press hooks call no owner
 * callback and build nothing. While disabled, those callbacks still run, but _updateHover() and
 * _updateDown() leave flags and look alone.
 */
#include "app/shell/controls/hover_image_button.h"

#include <QPainter>

#include "app/shell/controls/image_loader.h"
#include "app/shell/controls/rotation_widget.h"

namespace {

constexpr char kLoadingImage[] = "images/work_status/loadingi.png";

class CentredLabel : public QWidget {
 public:
  CentredLabel(QString text, TextStyle style, QWidget* parent)
      : QWidget(parent), text_(std::move(text)), style_(std::move(style)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(style_.font);
    painter.setPen(style_.color);
    painter.drawText(rect(), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
  TextStyle style_;
};

// Marks the view and each descendant it has at this moment; a child added later does not get the
// flag, so call this once the view is complete.
QWidget* transparent(QWidget* w) {
  w->setAttribute(Qt::WA_TransparentForMouseEvents);
  for (auto* child : w->findChildren<QWidget*>()) {
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  return w;
}

}  // namespace

TextStyle HoverImageButton::defaultTextStyle() { return baseTextStyle(13, 600, Qt::white); }

_HoverImageButtonState* HoverImageButton::createState(QWidget* parent) const {
  return new _HoverImageButtonState(*this, parent);
}

_HoverImageButtonState::_HoverImageButtonState(HoverImageButton widget, QWidget* parent)
    : PointerRegion(parent), widget_(std::move(widget)) {
  build();
}

void _HoverImageButtonState::rebuild(HoverImageButton widget) {
  widget_ = std::move(widget);
  build();
}

// Disabled wins over pressed, and pressed over hovered. Without a disabled picture the normal one
// stands in.
QString _HoverImageButtonState::_getImageUrl() const {
  if (!widget_.enable) return widget_.disableImage.value_or(widget_.normalImage);
  if (isDown) return widget_.downImage;
  if (isHovered) return widget_.hoverImage;
  return widget_.normalImage;
}

void _HoverImageButtonState::build() {
  delete image_;
  delete loading_;
  delete label_;
  image_ = loading_ = label_ = nullptr;
  // Comes first, since the child views below take their geometry from rect().
  setFixedSize(widget_.size.toSize());
  const double w = widget_.size.width(), h = widget_.size.height();
  const bool labelled = widget_.text && !widget_.text->isEmpty();
  auto loadingView = [&] {
    auto* box = new QWidget(this);
    box->setGeometry(rect());
    if (widget_.loadingBackgroundImage) {
      ImageLoader::fromPath(*widget_.loadingBackgroundImage, w, h).build(box)->setGeometry(rect());
    }
    auto* spinner = RotationWidget{kLoadingImage, 15, 15}.createState(box);
    // Centres the 15 by 15 spinner and drops fractions: in a 100 by 41 button it sits at 42, 13.
    spinner->move(static_cast<int>((w - 15) / 2), static_cast<int>((h - 15) / 2));
    return transparent(box);
  };
  // Loading without a label shows the loading view alone; loading with a label puts it over the
  // picture and leaves the label out. The picture is made first because later siblings are drawn
  // on top.
  if (labelled || !widget_.isLoading) {
    image_ = transparent(ImageLoader::fromPath(_getImageUrl(), w, h).build(this));
    image_->setGeometry(rect());
    image_->show();
  }
  if (widget_.isLoading) {
    loading_ = loadingView();
    loading_->show();
  } else if (labelled) {
    label_ = new CentredLabel(
        *widget_.text, widget_.textStyle.value_or(HoverImageButton::defaultTextStyle()), this);
    label_->setGeometry(rect());
    label_->show();
  }
}

void _HoverImageButtonState::pointerEnter() {
  if (widget_.isLoading) {
    // A hover begun while loading is only noted; the next build() after loading picks the picture
    // by it.
    isHovered = true;
    return;
  }
  if (widget_.onHoverRect) widget_.onHoverRect(getWidgetRect(this));
  if (widget_.onEnter) widget_.onEnter();
  _updateHover(true);
}

void _HoverImageButtonState::pointerExit() {
  if (widget_.isLoading) {
    isHovered = false;
    return;
  }
  if (widget_.onExit) widget_.onExit();
  _updateHover(false);
}

// A disabled button still reports the press (owners start window drags on it);
// only its look stays frozen.
void _HoverImageButtonState::pointerDown(QPointF) {
  if (widget_.isLoading) return;
  if (widget_.onDown) widget_.onDown();
  _updateDown(true);
}

void _HoverImageButtonState::pointerUp(QPointF) {
  if (!widget_.isLoading) _updateDown(false);
}

void _HoverImageButtonState::tap() {
  if (widget_.enable && widget_.onTap) widget_.onTap();
}

void _HoverImageButtonState::_updateHover(bool value) {
  // A repeated value ends here, which spares loading the pictures again.
  if (!widget_.enable || value == isHovered) return;
  isHovered = value;
  build();
}

void _HoverImageButtonState::_updateDown(bool value) {
  if (!widget_.enable || widget_.isLoading || value == isDown) return;
  isDown = value;
  build();
}
