#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "app/shell/controls/dialog_route.h"

namespace nav {
class Navigator;
}

// A card with a title and a content text (each left out when empty), a
// cancel button and a confirm button in the warning red.
struct CustomDialog {
  static constexpr int kWidth = 264;
  static constexpr QRgb kWarningRed = 0xFFFF5040;

  std::function<void()> onConfirm;
  QString title;
  QString content;
  QString cancelText;
  QString confirmText;

  // Cancel closes the route with false; confirm with true, then runs `onConfirm`.
  QWidget* build(DialogRoute<bool>::Close close, QWidget* parent = nullptr) const;
  std::shared_ptr<DialogRoute<bool>> show(nav::Navigator* navigator) const;
};
