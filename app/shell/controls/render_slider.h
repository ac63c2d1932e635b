/*
 * Declares the part of the slider that is not itself a widget: it computes sizes, paints and
 * interprets input on behalf of a CustomSliderState. The state supplies the animation controllers
 * and is asked to repaint or lay out again when a setting changes. Input leaves through the change
 * callbacks, and a new value returns through setValue. The size must be set before painting or hit
 * testing, since the track rectangle is derived from it.
 */
#pragma once

#include <QPainter>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "app/shell/controls/animation_controller.h"
#include "app/shell/controls/control_theme.h"
#include "app/shell/controls/slider_style.h"
#include "app/shell/controls/text_painter.h"

class CustomSliderState;

// What the slider tells accessibility services.
struct SemanticsConfiguration {
  bool isSemanticBoundary = false;
  bool isEnabled = false;
  Qt::LayoutDirection textDirection = Qt::LeftToRight;
  bool hasIncreaseAction = false;
  bool hasDecreaseAction = false;
  QString value;
  QString increasedValue;
  QString decreasedValue;
};

// Layout, painting, pointer handling and accessibility of the custom slider.
// Works on a fraction 0..1, always discretized to 100 steps.
class RenderSlider {
 public:
  static constexpr int kDivisions = 100;
  // One accessibility step equals one division, 1 / kDivisions; the two must change together or
  // steps would be rounded away or skip values.
  static constexpr double kAdjustmentUnit = 0.01;
  // setValue divides this by the distance to travel, so it is the duration for a move across the
  // whole track.
  static constexpr double kPositionAnimationMs = 75;
  // The widest shape is added on top of this for the minimum width.
  static constexpr double kMinimumTrackWidth = 144;
  static constexpr double kInteractionTimeoutMs = 500;

  RenderSlider(CustomSliderState& state, double value);
  ~RenderSlider();
  // Not copyable, since the registered animation listeners hold this object's address.
  RenderSlider(const RenderSlider&) = delete;
  RenderSlider& operator=(const RenderSlider&) = delete;

  // The target value, which may be ahead of the painted thumb while the position animation runs.
  double value() const { return value_; }
  void setValue(double newValue);
  const QString& label() const { return label_; }
  void setLabel(const QString& label);
  const SliderStyle& sliderTheme() const { return sliderTheme_; }
  void setSliderTheme(const SliderStyle& style);
  double textScaleFactor() const { return textScaleFactor_; }
  void setTextScaleFactor(double factor);
  QSizeF screenSize() const { return screenSize_; }
  void setScreenSize(QSizeF size);
  // An empty function disables the slider and a non-empty one enables it.
  void setOnChanged(std::function<void(double)> onChanged);
  // Has no influence on whether the slider is interactive; an empty function is simply not called.
  void setOnChangeStart(std::function<void(double)> callback) {
    onChangeStart_ = std::move(callback);
  }
  void setOnChangeEnd(std::function<void(double)> callback) { onChangeEnd_ = std::move(callback); }
  Qt::LayoutDirection textDirection() const { return textDirection_; }
  void setTextDirection(Qt::LayoutDirection direction);
  TargetPlatform platform() const { return platform_; }
  void setPlatform(TargetPlatform platform);
  bool hasFocus() const { return hasFocus_; }
  void setHasFocus(bool value);
  bool hovering() const { return hovering_; }
  void setHovering(bool value);
  bool hoveringThumb() const { return hoveringThumb_; }
  void setHoveringThumb(bool value);

  bool isInteractive() const { return static_cast<bool>(onChanged_); }
  bool showValueIndicator() const;
  bool active() const { return active_; }
  // The raw position of the running drag. It can lie outside 0..1 and is put back to 0 when the
  // interaction ends.
  double currentDragValue() const { return currentDragValue_; }
  // Empty while the slider is disabled, without an overlay shape, or before its first paint.
  std::optional<QRectF> overlayRect() const { return overlayRect_; }
  const TextPainter& labelPainter() const { return labelPainter_; }

  // Pointer input, positions in the slider's coordinates.
  void handleEvent(QPointF localPosition);
  void handlePointerDown(QPointF localPosition);
  void handleDragUpdate(double primaryDelta);
  void handlePointerUp();
  void handlePointerCancel();

  void increaseAction();
  void decreaseAction();

  double computeMinIntrinsicWidth() const;
  double computeMaxIntrinsicWidth() const { return computeMinIntrinsicWidth(); }
  double computeMinIntrinsicHeight() const;
  double computeMaxIntrinsicHeight() const { return computeMinIntrinsicHeight(); }
  // Bounds the widget may take; an infinite side takes the intrinsic size.
  QSizeF computeDryLayout(QSizeF maxSize) const;
  QSizeF size() const { return size_; }
  // Only stores the size; repainting is left to the caller.
  void setSize(QSizeF size) { size_ = size; }
  void systemFontsDidChange();

  QRectF trackRect(QPointF offset = {}) const;
  void paint(QPainter& canvas, QPointF offset);
  SemanticsConfiguration describeSemanticsConfiguration() const;

 private:
  // Clamps to 0..1 and rounds to the nearest of the 100 steps.
  double discretize(double value) const;
  // The widest and the tallest of the overlay, thumb and tick-mark shapes.
  QSizeF largestShapeSize() const;
  double getValueFromPosition(QPointF localPosition) const;
  void startInteraction(QPointF localPosition);
  void endInteraction();
  void updateForHover(bool hovered);
  void updateForFocus(bool focused);
  void updateLabelPainter();
  SliderPaintContext paintContext(double activation) const;
  QSizeF sizeWithOverflow() const;
  void markNeedsPaint();
  void markNeedsLayout();
  static QString percent(double fraction);

  // The state must outlive this object, because the destructor still reaches its position
  // controller through listeners_.
  CustomSliderState& state_;
  std::unique_ptr<CurvedAnimation> overlayAnimation_;
  std::unique_ptr<CurvedAnimation> valueIndicatorAnimation_;
  std::unique_ptr<CurvedAnimation> enableAnimation_;
  // Pairs each animation with the listener id that the destructor needs to detach from it.
  std::vector<std::pair<Animation*, int>> listeners_;
  TextPainter labelPainter_;
  bool active_ = false;
  double currentDragValue_ = 0;
  std::optional<QRectF> overlayRect_;
  // Always the result of discretize, never a raw input.
  double value_;
  TargetPlatform platform_;
  QString label_;
  SliderStyle sliderTheme_;
  double textScaleFactor_ = 1;
  // Empty until set, and then size_ is used in its place.
  QSizeF screenSize_;
  QSizeF size_;
  std::function<void(double)> onChanged_;
  std::function<void(double)> onChangeStart_;
  std::function<void(double)> onChangeEnd_;
  Qt::LayoutDirection textDirection_ = Qt::LeftToRight;
  bool hasFocus_ = false;
  bool hovering_ = false;
  bool hoveringThumb_ = false;
};
