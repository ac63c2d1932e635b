/*
 * Splits a gradient button into a plain value that describes it and the widget that shows it.
 * createState copies the description into a new widget, and rebuild later hands that widget
 * another one. The pointer overrides for hovering and pressing go to _updateHover and _updateDown,
 * which repaint on a change.
 */
#pragma once

#include <QLinearGradient>
#include <QSizeF>
#include <functional>

#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/pointer_region.h"

class _GradientTextButtonState;

// A text button on a gradient that follows pressed and hovered. Gradients
// are given in the box's own coordinates (0 to 1 across and down).
struct GradientTextButton {
  // Called with the button as parent; when empty, the bare gradient is shown.
  ChildBuilder child;
  QLinearGradient normalGradient;
  QLinearGradient hoverGradient;
  QLinearGradient downGradient;
  std::function<void()> onTap;
  QSizeF size;
  double radius = 0;
  // When false, taps, presses and hovering have no effect.
  bool enable = true;

  _GradientTextButtonState* createState(QWidget* parent = nullptr) const;
};

class _GradientTextButtonState : public PointerRegion {
 public:
  explicit _GradientTextButtonState(GradientTextButton widget, QWidget* parent = nullptr);
  void rebuild(GradientTextButton widget);
  bool isHovered = false;
  bool isDown = false;
  const QLinearGradient& currentGradient() const;

 protected:
  void pointerEnter() override { _updateHover(true); }
  void pointerExit() override { _updateHover(false); }
  void pointerDown(QPointF) override { _updateDown(true); }
  void pointerUp(QPointF) override { _updateDown(false); }
  void tap() override;
  void paintEvent(QPaintEvent*) override;

 private:
  void _updateHover(bool value);
  void _updateDown(bool value);
  void build();

  GradientTextButton widget_;
  QWidget* child_ = nullptr;
};
