#pragma once

#include <QColor>
#include <QRectF>
#include <functional>
#include <optional>

#include "app/shell/controls/held_pointer_relay.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/pointer_region.h"

class _HoverContainerWidgetButtonState;

// Any child on a background that shows only while hovered or pressed. The
// container takes the presses and the tap; what it holds still hears the
// pointer come, move and go over it (its tooltips), as every region under
// the pointer does.
struct HoverContainerWidgetButton {
  ChildBuilder child;
  QColor hoverColor;
  QColor downColor;
  // Its owners pass transparent; the resting background is transparent.
  QColor normalColor = Qt::transparent;
  std::function<void()> onTap;
  std::function<void(QRectF)> onClick;
  std::optional<Qt::CursorShape> cursor;
  double borderRadius = 0;
  bool enable = true;

  _HoverContainerWidgetButtonState* createState(QWidget* parent = nullptr) const;
};

class _HoverContainerWidgetButtonState : public PointerRegion {
 public:
  explicit _HoverContainerWidgetButtonState(HoverContainerWidgetButton widget,
                                            QWidget* parent = nullptr);
  void rebuild(HoverContainerWidgetButton widget);
  // The configuration it was built from last.
  const HoverContainerWidgetButton& widget() const { return widget_; }
  bool isHovered = false;
  bool isDown = false;
  QColor currentColor() const;

 protected:
  void pointerEnter() override { setFlag(&isHovered, true); }
  void pointerExit() override { setFlag(&isHovered, false); }
  void pointerDown(QPointF) override { setFlag(&isDown, true); }
  void pointerUp(QPointF) override { setFlag(&isDown, false); }
  void tap() override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void setFlag(bool* flag, bool value);
  void build();

  HoverContainerWidgetButton widget_;
  QWidget* child_ = nullptr;
  HeldPointerRelay held_{this};
};
