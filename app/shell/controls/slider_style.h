/*
 * Defines the contract between a slider and the shapes that draw it: a style of optional values,
 * abstract shapes for each part, and the contexts passed to their paint calls. A style holds
 * shapes and the shapes read the style back through the context, so one style object steers both
 * measuring and painting. Contexts only borrow what they point to, while styles share ownership of
 * their shapes.
 */
#pragma once

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <memory>
#include <optional>

#include "app/shell/controls/text_style.h"
#include "app/shell/controls/widget_states.h"

// Declared only, since the contexts and shape interfaces need no more than pointers and references
// to these types.
class TextPainter;
struct SliderStyle;

enum class ShowValueIndicator { onlyForDiscrete, onlyForContinuous, always, never };

// What thumb, overlay and value-indicator shapes paint with.
struct SliderPaintContext {
  double activation = 0;       // the shape's own animation (overlay or value indicator)
  double enableAnimation = 1;  // 0 disabled .. 1 enabled
  bool isDiscrete = true;
  // Borrowed for the paint call; the value indicators draw nothing while it is null.
  const TextPainter* labelPainter = nullptr;
  QSizeF parentBox;  // the slider's size
  // Must be set before painting: the shapes dereference it without a null check.
  const SliderStyle* sliderTheme = nullptr;
  Qt::LayoutDirection textDirection = Qt::LeftToRight;
  double value = 0;  // fraction 0..1
  double textScaleFactor = 1;
  // Left at its default the width is negative, which the rectangular indicator takes as no limit
  // and so does not shift its box.
  QSizeF sizeWithOverflow;  // the area the shape may draw into
};

// Both methods are const and styles hold shapes as pointers to const, so one instance can serve
// several sliders; whatever differs between them has to come in through the context.
class SliderComponentShape {
 public:
  virtual ~SliderComponentShape() = default;
  virtual QSizeF getPreferredSize(bool isEnabled, bool isDiscrete) const = 0;
  virtual void paint(QPainter& canvas, QPointF center, const SliderPaintContext& context) const = 0;
};

// Shared by track and tick mark shapes, which both compare positions with thumbCenter to tell the
// active side.
struct SliderTrackPaintContext {
  QSizeF parentBox;
  const SliderStyle* sliderTheme = nullptr;
  double enableAnimation = 1;
  QPointF thumbCenter;
  Qt::LayoutDirection textDirection = Qt::LeftToRight;
  // Passed on to the size queries; the colours follow enableAnimation instead, so they can still
  // be fading after this has flipped.
  bool isEnabled = true;
  bool isDiscrete = true;
};

class SliderTrackShape {
 public:
  virtual ~SliderTrackShape() = default;
  virtual QRectF getPreferredRect(const SliderStyle& style, QSizeF parentBox, QPointF offset = {},
                                  bool isEnabled = false, bool isDiscrete = false) const = 0;
  virtual void paint(QPainter& canvas, QPointF offset,
                     const SliderTrackPaintContext& context) const = 0;
};

class SliderTickMarkShape {
 public:
  virtual ~SliderTickMarkShape() = default;
  virtual QSizeF getPreferredSize(const SliderStyle& style, bool isEnabled) const = 0;
  virtual void paint(QPainter& canvas, QPointF center,
                     const SliderTrackPaintContext& context) const = 0;
};

// A slider style: what an owner leaves empty is filled from the theme's defaults.
struct SliderStyle {
  // Empty means not chosen, which differs from an explicit 0, though the inset track paints
  // nothing in either case.
  std::optional<double> trackHeight;
  std::optional<QColor> activeTrackColor;
  std::optional<QColor> inactiveTrackColor;
  std::optional<QColor> secondaryActiveTrackColor;
  std::optional<QColor> disabledActiveTrackColor;
  std::optional<QColor> disabledInactiveTrackColor;
  std::optional<QColor> disabledSecondaryActiveTrackColor;
  std::optional<QColor> activeTickMarkColor;
  std::optional<QColor> inactiveTickMarkColor;
  std::optional<QColor> disabledActiveTickMarkColor;
  std::optional<QColor> disabledInactiveTickMarkColor;
  std::optional<QColor> thumbColor;
  std::optional<QColor> disabledThumbColor;
  std::optional<StateColor> overlayColor;
  std::optional<QColor> valueIndicatorColor;
  // Copying a style copies these pointers, not the shapes. An empty thumb or overlay shape adds
  // nothing to the track's inset.
  std::shared_ptr<const SliderComponentShape> overlayShape;
  std::shared_ptr<const SliderComponentShape> thumbShape;
  std::shared_ptr<const SliderComponentShape> valueIndicatorShape;
  std::shared_ptr<const SliderTickMarkShape> tickMarkShape;
  std::shared_ptr<const SliderTrackShape> trackShape;
  std::optional<ShowValueIndicator> showValueIndicator;
  std::optional<TextStyle> valueIndicatorTextStyle;
};
