#pragma once

#include <functional>

#include "app/shell/controls/desktop_hover_button.h"

// The small round close button of the desktop dialogs: a red dot that shows
// a close glyph while hovered.
struct MacDesktopExitButton {
  std::function<void()> onTap;

  _DesktopHoverButtonState* build(QWidget* parent = nullptr) const;
};
