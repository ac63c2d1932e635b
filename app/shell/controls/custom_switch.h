#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

#include "app/shell/controls/animation_controller.h"
#include "app/shell/controls/tap_slop.h"

class _CustomSwitchState;

// On/off switch. The owner holds the truth: a tap reports the wanted value
// and the owner rebuilds the switch with it.
struct CustomSwitch {
  bool value = false;
  std::function<void(bool)> onToggle;
  QColor activeColor{0xFF2196F3};
  QColor inactiveColor{0xFF9E9E9E};
  QColor toggleColor{0xFFFFFFFF};
  double width = 28;
  double height = 17;
  double toggleSize = 12;
  double borderRadius = 20;
  double padding = 3;
  double duration = 200;

  _CustomSwitchState* createState(QWidget* parent = nullptr) const;
};

class _CustomSwitchState : public QWidget {
 public:
  explicit _CustomSwitchState(CustomSwitch widget, QWidget* parent = nullptr);

  void rebuild(CustomSwitch widget);
  const CustomSwitch& widget() const { return widget_; }
  AnimationController& animationController() { return _animationController; }
  // The thumb's rectangle at the controller's current value.
  QRectF thumbRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  CustomSwitch widget_;
  TapSlop tap_;
  AnimationController _animationController;
  CurvedAnimation _toggleAnimation;
};
