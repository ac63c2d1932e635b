#pragma once

#include <QString>
#include <functional>

#include "app/shell/controls/fade_switcher.h"
#include "app/shell/controls/held_pointer_relay.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/controls/text_style.h"

class _DesktopHoverButtonState;

// Shows `hoverChild` in place of `child` while the pointer is over it. The
// button takes the presses and the tap; what it shows still hears the
// pointer come, move and go over it (its tooltips).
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
  FadeSwitcher* switcher() const { return switcher_; }

 protected:
  void pointerEnter() override;
  void pointerExit() override;
  void pointerDown(QPointF) override;
  void tap() override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void build();
  DesktopHoverButton widget_;
  FadeSwitcher* switcher_;
  HeldPointerRelay held_{this};
};

// One line of text cut with an ellipsis, left-centre in its box; made at
// the size of the whole text.
class OneLineText : public QWidget {
 public:
  OneLineText(QString text, TextStyle style, QWidget* parent = nullptr);
  const TextStyle& style() const { return style_; }
  const QString& text() const { return text_; }
  // The width the whole text takes.
  int naturalWidth() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
  TextStyle style_;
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
  // Rebuilds with `isNormal` set to `value`; for owners that track the
  // pointer over a larger area.
  void setNormal(bool value);

 protected:
  void pointerEnter() override;
  void pointerExit() override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void build();
  HoverText widget_;
  FadeSwitcher* switcher_;
};
