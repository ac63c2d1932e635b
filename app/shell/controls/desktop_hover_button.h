#pragma once

#include <QString>
#include <functional>

#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/controls/text_style.h"

class _DesktopHoverButtonState;

// Shows `hoverChild` in place of `child` while the pointer is over it.
struct DesktopHoverButton {
  std::function<void()> onTap;
  std::function<void()> onTapDown;
  ChildBuilder hoverChild;
  ChildBuilder child;

  _DesktopHoverButtonState* createState(QWidget* parent = nullptr) const;
};

class _DesktopHoverButtonState : public PointerRegion {
 public:
  explicit _DesktopHoverButtonState(DesktopHoverButton widget, QWidget* parent = nullptr);
  bool isNormal = true;

 protected:
  void pointerEnter() override;
  void pointerExit() override;
  void pointerDown(QPointF) override;
  void tap() override;

 private:
  void build();
  DesktopHoverButton widget_;
  QWidget* shown_ = nullptr;
};

class _HoverTextState;

// A one-line text, cut with an ellipsis, in a box 22 high; its style follows hover.
struct HoverText {
  QString text;
  TextStyle hoverStyle;
  TextStyle normalStyle;

  _HoverTextState* createState(QWidget* parent = nullptr) const;
};

class _HoverTextState : public PointerRegion {
 public:
  explicit _HoverTextState(HoverText widget, QWidget* parent = nullptr);
  bool isNormal = true;
  const TextStyle& currentStyle() const {
    return isNormal ? widget_.normalStyle : widget_.hoverStyle;
  }

 protected:
  void pointerEnter() override;
  void pointerExit() override;
  void paintEvent(QPaintEvent*) override;

 private:
  HoverText widget_;
};
