/*
 * Lays out an image and one line of text in a row or a column, both chosen by the pointer state. A
 * state change goes through build(), which makes a new image, gives the FadeSwitcher a new
 * OneLineText, records the natural size and ends in place(). place() fits the pair into the
 * widget's present size, so resizeEvent() calls it too. It reads image_ and the switcher's child,
 * so build() has to run before it.
 */
#include "app/shell/controls/hover_text_button.h"

#include <algorithm>
#include <cmath>

#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/image_loader.h"

_HoverTextButtonState* HoverTextButton::createState(QWidget* parent) const {
  return new _HoverTextButtonState(*this, parent);
}

_HoverTextButtonState::_HoverTextButtonState(HoverTextButton widget, QWidget* parent)
    : PointerRegion(parent), widget_(std::move(widget)), text_(new FadeSwitcher(this, true)) {
  text_->setAttribute(Qt::WA_TransparentForMouseEvents);
  build();
  resize(sizeHint());
  // A hidden widget gets its resize event only when it is about to be shown, so the views are
  // placed here directly.
  place();
}

QSize _HoverTextButtonState::sizeHint() const { return natural_; }

void _HoverTextButtonState::rebuild(HoverTextButton widget) {
  widget_ = std::move(widget);
  build();
}

QString _HoverTextButtonState::imageUrl() const {
  if (isDown) return widget_.downImage;
  if (isHovered) return widget_.hoverImage;
  return widget_.normalImage;
}

// Uses the same precedence as imageUrl(), so picture and text change together. The reference
// points into widget_, whose contents the next rebuild() replaces.
const TextStyle& _HoverTextButtonState::textStyle() const {
  if (isDown) return widget_.downStyle;
  if (isHovered) return widget_.hoverStyle;
  return widget_.normalStyle;
}

void _HoverTextButtonState::build() {
  delete image_;
  const QSizeF size = widget_.imageSize;
  image_ = ImageLoader::fromPath(imageUrl(), size.width(), size.height()).build(this);
  image_->setAttribute(Qt::WA_TransparentForMouseEvents);
  image_->show();
  text_->setChild(new OneLineText(widget_.text, textStyle()));
  const int textWidth = static_cast<OneLineText*>(text_->child())->naturalWidth();
  const int gap = static_cast<int>(std::round(widget_.spacing));
  const QSize imageBox = size.toSize();
  // Sizes add up along the direction and the larger counts across it: an image 16 wide, a gap of 4
  // and a text of 30 make a row 50 wide.
  if (widget_.direction == LayoutDirection::row) {
    natural_ = QSize(imageBox.width() + gap + textWidth, std::max(imageBox.height(), kTextHeight));
  } else {
    natural_ = QSize(std::max(imageBox.width(), textWidth), imageBox.height() + gap + kTextHeight);
  }
  place();
}

// A centred row (or column): the image, the gap, the text.
void _HoverTextButtonState::place() {
  const QSize imageBox = widget_.imageSize.toSize();
  const int gap = static_cast<int>(std::round(widget_.spacing));
  const int natural = static_cast<OneLineText*>(text_->child())->naturalWidth();
  if (widget_.direction == LayoutDirection::row) {
    // Only the text gives way when room is short. With an image 16 wide, a gap of 4 and a text of
    // 50, a width of 60 leaves the text 40 and left 0, while 100 gives it the full 50 and left 15.
    // Below 20 the text gets 0, not a negative width.
    const int textWidth = std::max(0, std::min(natural, width() - imageBox.width() - gap));
    const int total = imageBox.width() + gap + textWidth;
    const int left = (width() - total) / 2;
    image_->setGeometry(left, (height() - imageBox.height()) / 2, imageBox.width(),
                        imageBox.height());
    text_->setGeometry(left + imageBox.width() + gap, (height() - kTextHeight) / 2, textWidth,
                       kTextHeight);
  } else {
    const int textWidth = std::min(natural, width());
    const int total = imageBox.height() + gap + kTextHeight;
    const int top = (height() - total) / 2;
    image_->setGeometry((width() - imageBox.width()) / 2, top, imageBox.width(), imageBox.height());
    text_->setGeometry((width() - textWidth) / 2, top + imageBox.height() + gap, textWidth,
                       kTextHeight);
  }
}

void _HoverTextButtonState::resizeEvent(QResizeEvent*) { place(); }

void _HoverTextButtonState::pointerEnter() {
  if (widget_.onEnter) widget_.onEnter();
  // The owner hears each enter; only the rebuild is skipped when the flag is already set.
  if (isHovered) return;
  isHovered = true;
  build();
}

void _HoverTextButtonState::pointerExit() {
  if (widget_.onExit) widget_.onExit();
  _updateExit();
}

void _HoverTextButtonState::_updateExit() {
  isHovered = false;
  build();
}

void _HoverTextButtonState::setDown(bool value) {
  if (value == isDown) return;
  isDown = value;
  build();
}

void _HoverTextButtonState::tap() {
  if (widget_.onTap) widget_.onTap();
}
