/*
 * Shows an SVG arrow whose tint follows its enabled and held state. Each change of state goes
 * through build(), which replaces the icon with a newly tinted one and fits the button to it.
 */
#include "app/shell/controls/state_arrow_svg_button.h"

#include "app/shell/controls/hover_color_svg_button.h"

_StateArrowSvgButtonState* StateArrowSvgButton::createState(QWidget* parent) const {
  return new _StateArrowSvgButtonState(*this, parent);
}

_StateArrowSvgButtonState::_StateArrowSvgButtonState(StateArrowSvgButton widget, QWidget* parent)
    : PointerRegion(parent), widget_(std::move(widget)) {
  build();
}

void _StateArrowSvgButtonState::rebuild(StateArrowSvgButton widget) {
  widget_ = std::move(widget);
  build();
}

// Disabled is tested before held, so an arrow disabled during a press shows the disabled colour at
// once.
QColor _StateArrowSvgButtonState::currentColor() const {
  if (!widget_.enable) return QColor::fromRgba(StateArrowSvgButton::kDisabledColor);
  if (isDown) return QColor::fromRgba(StateArrowSvgButton::kDownColor);
  return QColor::fromRgba(StateArrowSvgButton::kNormalColor);
}

void _StateArrowSvgButtonState::build() {
  delete icon_;
  icon_ = buildTintedSvg(widget_.svgAsset, currentColor(), this);
  setFixedSize(icon_->size());
  icon_->move(0, 0);
  // Qt does not show a child added to an already visible parent by itself, so rebuilt icons would
  // stay hidden.
  icon_->show();
}

void _StateArrowSvgButtonState::pointerDown(QPointF position) {
  if (!widget_.enable) return;
  isDown = true;
  build();
  if (widget_.onTapDown) widget_.onTapDown(position);
}

// The release of a held arrow ends what its press started (the owners stop
// moving), so it is taken also while disabled.
void _StateArrowSvgButtonState::tap() {
  isDown = false;
  build();
  if (widget_.onTapUp) widget_.onTapUp(lastUp_);
}
