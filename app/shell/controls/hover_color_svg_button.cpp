/*
 * Turns a button's configuration and two pointer flags into one tinted icon child. A changed flag
 * or configuration goes through build(), which throws the icon away and loads it again in the
 * colour currentColor() picks. Taps change no look and go straight to the owner's callback.
 */
#include "app/shell/controls/hover_color_svg_button.h"

#include "app/shell/controls/image_loader.h"

// The mouse passes through the icon, so its holder gets the presses.
QWidget* buildTintedSvg(const QString& svgAsset, const QColor& color, QWidget* parent) {
  ImageLoader loader = ImageLoader::fromPath(svgAsset);
  loader.color = color;
  QWidget* view = loader.build(parent);
  view->setAttribute(Qt::WA_TransparentForMouseEvents);
  return view;
}

_HoverColorSvgButtonState* HoverColorSvgButton::createState(QWidget* parent) const {
  return new _HoverColorSvgButtonState(*this, parent);
}

_HoverColorSvgButtonState::_HoverColorSvgButtonState(HoverColorSvgButton widget, QWidget* parent)
    : PointerRegion(parent), widget_(std::move(widget)) {
  build();
}

void _HoverColorSvgButtonState::rebuild(HoverColorSvgButton widget) {
  widget_ = std::move(widget);
  build();
}

QColor _HoverColorSvgButtonState::currentColor() const {
  if (isDown) return widget_.downColor;
  if (isHovered) return widget_.hoverColor;
  return widget_.normalColor;
}

void _HoverColorSvgButtonState::build() {
  delete icon_;
  if (widget_.cursor) {
    setCursor(*widget_.cursor);
  } else {
    unsetCursor();
  }
  icon_ = buildTintedSvg(widget_.svgAsset, currentColor(), this);
  // The button takes its size from the icon at each build.
  setFixedSize(icon_->size());
  icon_->move(0, 0);
  icon_->show();
}

void _HoverColorSvgButtonState::setFlag(bool* flag, bool value) {
  *flag = value;
  build();
}

void _HoverColorSvgButtonState::tap() {
  if (widget_.onTap) widget_.onTap();
}
