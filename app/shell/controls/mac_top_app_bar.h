#pragma once
// A 30-high title bar in the macOS style: a close button at the left and a
// centred title.
#include <QColor>
#include <functional>

#include "app/shell/controls/hover_tip_widget.h"

struct MacTopAppBar {
  static constexpr int kHeight = 30;
  static constexpr double kRadius = 12;

  std::function<void()> onClose;
  // Built by the caller.
  ChildBuilder title;
  QColor backgroundColor;

  QWidget* build(QWidget* parent = nullptr) const;
};
