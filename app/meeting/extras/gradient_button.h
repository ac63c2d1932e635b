#pragma once
// The round-ended gradient button of the meeting-room AI pages, 76 x 28.
#include <QWidget>
#include <functional>

struct GradientButton {
  std::function<void()> onPressed;
  std::function<QWidget*(QWidget*)> child;

  QWidget* build(QWidget* parent = nullptr) const;
};
