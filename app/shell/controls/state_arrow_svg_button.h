#pragma once

#include <QPointF>
#include <QString>
#include <functional>

#include "app/shell/controls/pointer_region.h"

class _StateArrowSvgButtonState;

// An SVG arrow: red while disabled, else blue while held, else grey. A press
// is taken only while enabled; a release always.
struct StateArrowSvgButton {
  static constexpr QRgb kDisabledColor = 0xFFF96355;
  static constexpr QRgb kDownColor = 0xFF4C88FF;
  static constexpr QRgb kNormalColor = 0xFFC4C4C4;

  bool enable = true;
  QString svgAsset;
  // Both get the pointer's position in the button.
  std::function<void(QPointF)> onTapUp;
  std::function<void(QPointF)> onTapDown;

  _StateArrowSvgButtonState* createState(QWidget* parent = nullptr) const;
};

class _StateArrowSvgButtonState : public PointerRegion {
 public:
  explicit _StateArrowSvgButtonState(StateArrowSvgButton widget, QWidget* parent = nullptr);
  void rebuild(StateArrowSvgButton widget);
  bool isDown = false;
  QColor currentColor() const;

 protected:
  void pointerDown(QPointF position) override;
  void pointerUp(QPointF position) override { lastUp_ = position; }
  void tap() override;

 private:
  void build();

  StateArrowSvgButton widget_;
  QWidget* icon_ = nullptr;
  QPointF lastUp_;
};
