#pragma once

#include <QColor>
#include <functional>

#include "app/shell/controls/hover_tip_widget.h"

class QWidget;

// A pill-shaped button: the child, or a turning image while loading, on the
// enabled or the disabled colour. `enable` chooses the colour only: a tap
// reaches `onTap` in every state (its owners rely on that, and pass no
// `onTap` for a button that must not act).
struct CustomButton {
  static constexpr char kLoadingImage[] = "images/smart_device/button_loading.svg";
  static constexpr double kCornerRadius = 22;

  double width = 0;
  double height = 0;
  // Both owners pass 22, the corner radius the button always has.
  double radius = kCornerRadius;
  ChildBuilder child;
  QColor disableColor;
  QColor enableColor;
  std::function<void()> onTap;
  bool enable = true;
  bool isLoading = false;

  QWidget* build(QWidget* parent = nullptr) const;
};
