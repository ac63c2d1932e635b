/*
 * Describes a button and declares the live widget made from it, which keeps its own copy of the
 * description. Pointer events change the hover and pressed flags, and a change of either rebuilds
 * the text view, recomputes the size and repaints. A rebuild with a new description leaves both
 * flags as they were.
 */
#pragma once

#include <QColor>
#include <QMarginsF>
#include <QRectF>
#include <functional>
#include <optional>

#include "app/shell/controls/box_decoration.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/pointer_region.h"

class _CustomColorButtonState;

// A text button whose colour and text view follow disabled, pressed and
// hovered.
struct CustomColorButton {
  // When unset, width and height come from the current text view plus the padding, rounded up: a
  // text 41 wide with 8 on both sides gives 57. The button can then change size with the text it
  // shows.
  std::optional<double> width;
  std::optional<double> height;
  std::optional<QMarginsF> padding;
  double radius = 0;
  ChildBuilder normalText;
  ChildBuilder hoverText;
  ChildBuilder downText;
  ChildBuilder disableText;
  QColor normalColor;
  QColor hoverColor;
  QColor downColor;
  // When unset, a disabled button takes normalColor.
  std::optional<QColor> disableColor;
  std::optional<BoxBorder> border;
  bool enable = true;
  std::optional<Qt::CursorShape> cursor;
  std::function<void()> onTap;
  std::function<void(QRectF)> onEnter;
  std::function<void()> onExit;

  _CustomColorButtonState* createState(QWidget* parent = nullptr) const;
};

class _CustomColorButtonState : public PointerRegion {
 public:
  explicit _CustomColorButtonState(CustomColorButton widget, QWidget* parent = nullptr);
  void rebuild(CustomColorButton widget);
  // Both flags keep their value while the button is disabled. isDown outranks isHovered for the
  // colour and for the text.
  bool isHovered = false;
  bool isDown = false;

  QColor _getCurrentColor() const;
  // The text view shown now.
  QWidget* textView() const { return text_; }

 protected:
  void pointerEnter() override;
  void pointerExit() override;
  void pointerDown(QPointF) override;
  void pointerUp(QPointF) override;
  void tap() override;
  void paintEvent(QPaintEvent*) override;

 private:
  const ChildBuilder& _getTextWidget() const;
  void _updateHover(bool value);
  void _updateDown(bool value);
  // Deletes the old text view before making the next, so a pointer taken from textView() must not
  // be kept across a rebuild or a flag change.
  void build();

  CustomColorButton widget_;
  QWidget* text_ = nullptr;
};
