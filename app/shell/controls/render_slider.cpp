/*
 * Turns pointer, focus and accessibility input into value changes, and draws the track, overlay,
 * tick marks and thumb of a slider. A press or drag does not alter the value itself: it calls the
 * change callback, and value_ moves only when setValue is called. The painted thumb follows the
 * position controller, which animates towards value_. The animation controllers belong to the
 * state object, which also receives the repaint requests and the closure that paints the value
 * indicator. An interaction runs from startInteraction through drag updates to endInteraction,
 * with active_ marking the time between.
 */
#include "app/shell/controls/render_slider.h"

#include <QAccessible>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "app/shell/controls/custom_slider.h"
#include "app/shell/controls/render_value_indicator.h"

// The first value is stored directly, without the animation and the accessibility event that
// setValue produces.
RenderSlider::RenderSlider(CustomSliderState& state, double value)
    : state_(state),
      overlayAnimation_(
          std::make_unique<CurvedAnimation>(state.overlayController(), Curves::standardEasing)),
      valueIndicatorAnimation_(std::make_unique<CurvedAnimation>(state.valueIndicatorController(),
                                                                 Curves::standardEasing)),
      enableAnimation_(
          std::make_unique<CurvedAnimation>(state.enableController(), Curves::easeInOut)),
      value_(discretize(value)),
      platform_(TargetPlatform::linux) {
  // Attached for the render object's whole life: every animation step repaints.
  for (Animation* a : {static_cast<Animation*>(overlayAnimation_.get()),
                       static_cast<Animation*>(valueIndicatorAnimation_.get()),
                       static_cast<Animation*>(enableAnimation_.get()),
                       static_cast<Animation*>(&state.positionController())}) {
    // The id is kept next to its animation because removal needs both, and the callback holds this
    // object's address.
    listeners_.emplace_back(a, a->addListener([this] { markNeedsPaint(); }));
  }
}

// The body runs before the members are destroyed, so the curved animations still exist while their
// listeners are taken off. The position controller belongs to the state and would otherwise keep a
// callback into a dead object.
RenderSlider::~RenderSlider() {
  for (auto& [animation, id] : listeners_) animation->removeListener(id);
}

double RenderSlider::discretize(double value) const {
  const double clamped = std::clamp(value, 0.0, 1.0);
  return std::round(clamped * kDivisions) / kDivisions;
}

void RenderSlider::setValue(double newValue) {
  const double converted = discretize(newValue);
  if (converted == value_) return;
  value_ = converted;
  AnimationController& position = state_.positionController();
  // Measured from where the thumb is painted now, not from the old value, since an earlier
  // animation may still be running.
  const double distance = std::abs(value_ - position.value());
  // The duration set here grows as the distance shrinks: 0.5 gives 150 ms and 0.25 gives 300 ms. A
  // zero distance is handled apart to avoid dividing by zero.
  position.setDuration(distance != 0 ? kPositionAnimationMs * (1 / distance) : 0);
  position.animateTo(converted, Curves::easeInOut);
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent changed(&state_, static_cast<int>(std::lround(value_ * 100)));
    QAccessible::updateAccessibility(&changed);
  }
}

void RenderSlider::setLabel(const QString& label) {
  if (label == label_) return;
  label_ = label;
  updateLabelPainter();
}

void RenderSlider::setSliderTheme(const SliderStyle& style) {
  sliderTheme_ = style;
  updateLabelPainter();
}

void RenderSlider::setTextScaleFactor(double factor) {
  if (factor == textScaleFactor_) return;
  textScaleFactor_ = factor;
  updateLabelPainter();
}

void RenderSlider::setScreenSize(QSizeF size) {
  if (size == screenSize_) return;
  screenSize_ = size;
  markNeedsPaint();
}

void RenderSlider::setOnChanged(std::function<void(double)> onChanged) {
  // Must be read before the move below, because being interactive means nothing more than having a
  // change callback. Replacing one callback with another therefore starts no animation.
  const bool wasInteractive = isInteractive();
  onChanged_ = std::move(onChanged);
  if (wasInteractive != isInteractive()) {
    if (isInteractive()) {
      state_.enableController().forward();
    } else {
      state_.enableController().reverse();
      // The hover area belongs to the enabled slider; after enabling again it stays empty until
      // the next paint sets it.
      overlayRect_.reset();
      hoveringThumb_ = false;
    }
    if (QAccessible::isActive()) {
      QAccessible::State enabledChanged;
      // In this event the flags name the states that changed, not their new values, so disabled is
      // set when the slider becomes enabled as well.
      enabledChanged.disabled = true;
      QAccessibleStateChangeEvent changed(&state_, enabledChanged);
      QAccessible::updateAccessibility(&changed);
    }
    markNeedsPaint();
  }
}

void RenderSlider::setTextDirection(Qt::LayoutDirection direction) {
  if (direction == textDirection_) return;
  textDirection_ = direction;
  updateLabelPainter();
}

void RenderSlider::setPlatform(TargetPlatform platform) { platform_ = platform; }

void RenderSlider::setHasFocus(bool value) {
  if (value == hasFocus_) return;
  hasFocus_ = value;
  updateForFocus(hasFocus_);
}

void RenderSlider::setHovering(bool value) {
  if (value == hovering_) return;
  hovering_ = value;
  updateForHover(hovering_);
}

void RenderSlider::setHoveringThumb(bool value) {
  if (value == hoveringThumb_) return;
  hoveringThumb_ = value;
  // The overlay depends on both hover flags, so a change of either runs the same check.
  updateForHover(hovering_);
}

bool RenderSlider::showValueIndicator() const {
  // A theme without a setting counts as onlyForDiscrete. This slider always paints as discrete, so
  // that choice shows the indicator and onlyForContinuous hides it.
  switch (sliderTheme_.showValueIndicator.value_or(ShowValueIndicator::onlyForDiscrete)) {
    case ShowValueIndicator::always:
    case ShowValueIndicator::onlyForDiscrete:
      return true;
    case ShowValueIndicator::never:
    case ShowValueIndicator::onlyForContinuous:
      return false;
  }
  return false;
}

void RenderSlider::updateForHover(bool hovered) {
  if (hovered && hoveringThumb_) {
    state_.overlayController().forward();
  } else if (!hasFocus_) {
    // Focus keeps the overlay up after the pointer has left the thumb.
    state_.overlayController().reverse();
  }
}

void RenderSlider::updateForFocus(bool focused) {
  if (focused) {
    state_.overlayController().forward();
    if (showValueIndicator()) state_.valueIndicatorController().forward();
  } else {
    state_.overlayController().reverse();
    if (showValueIndicator()) state_.valueIndicatorController().reverse();
  }
}

void RenderSlider::updateLabelPainter() {
  labelPainter_.setText(label_);
  if (sliderTheme_.valueIndicatorTextStyle) {
    labelPainter_.setStyle(*sliderTheme_.valueIndicatorTextStyle);
  }
  labelPainter_.setTextDirection(textDirection_);
  labelPainter_.setTextScaleFactor(textScaleFactor_);
  // Text, style, direction and scale all affect the measured label, so layout comes after the last
  // of them.
  labelPainter_.layout();
  markNeedsLayout();
}

// The text is the same but its font metrics may not be, so the label is measured again.
void RenderSlider::systemFontsDidChange() {
  labelPainter_.layout();
  markNeedsLayout();
}

QRectF RenderSlider::trackRect(QPointF offset) const {
  // Without a track shape the rectangle is empty, which is why the callers that divide by its
  // width test it first.
  if (!sliderTheme_.trackShape) return {};
  return sliderTheme_.trackShape->getPreferredRect(sliderTheme_, size_, offset, isInteractive(),
                                                   true);
}

// Maps x to a fraction of the track, mirrored for right-to-left. With the track starting at 20 and
// 200 wide, x = 70 gives 0.25, or 0.75 when mirrored. The result is not clamped: a press beyond
// the track end gives a value outside 0..1, and discretize limits it when it is reported.
double RenderSlider::getValueFromPosition(QPointF localPosition) const {
  const QRectF track = trackRect();
  const double fraction =
      track.width() > 0 ? (localPosition.x() - track.left()) / track.width() : 0.0;
  return textDirection_ == Qt::RightToLeft ? 1 - fraction : fraction;
}

void RenderSlider::handleEvent(QPointF localPosition) {
  if (!isInteractive() || !overlayRect_) return;
  // Its right and bottom edges are outside the square.
  const QRectF& r = *overlayRect_;
  const QPointF p = localPosition;
  setHoveringThumb(p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() &&
                   p.y() < r.bottom());
}

void RenderSlider::handlePointerDown(QPointF localPosition) {
  if (!isInteractive()) return;
  startInteraction(localPosition);
}

void RenderSlider::startInteraction(QPointF localPosition) {
  // The callbacks below may destroy the state. This guard is a local variable, so it can be tested
  // afterwards without touching a member.
  QPointer<CustomSliderState> alive(&state_);
  state_.showValueIndicator();
  if (active_ || !isInteractive()) return;
  active_ = true;
  // The start callback gets the value from before the press. With the value at 0.3 and a press at
  // 0.7, start receives 0.3 and then changed receives 0.7.
  if (auto start = onChangeStart_) start(discretize(value_));
  if (!alive) return;
  currentDragValue_ = getValueFromPosition(localPosition);
  if (auto changed = onChanged_) changed(discretize(currentDragValue_));
  if (!alive) return;
  state_.overlayController().forward();
  if (showValueIndicator()) {
    state_.valueIndicatorController().forward();
    // Hides the indicator after a short press: when the timer fires, the interaction must be over,
    // the focus elsewhere and the indicator fully shown. If the press lasts longer than the timer,
    // endInteraction hides it instead.
    state_.startInteractionTimer([this] {
      if (!active_ && !hasFocus_ && state_.valueIndicatorController().isCompleted()) {
        state_.valueIndicatorController().reverse();
      }
    });
  }
}

void RenderSlider::handleDragUpdate(double primaryDelta) {
  if (!isInteractive() || !active_) return;
  const QRectF track = trackRect();
  if (track.width() <= 0) return;
  const double valueDelta = primaryDelta / track.width();
  // The sum stays unclamped so that the thumb keeps its place under the pointer: after a drag to
  // 1.2, the pointer must come back by 0.2 before the reported value drops below 1.
  currentDragValue_ += textDirection_ == Qt::RightToLeft ? -valueDelta : valueDelta;
  // Called through a copy, because the callback may lead to setOnChanged, which would replace the
  // function while it is still running.
  auto changed = onChanged_;
  changed(discretize(currentDragValue_));
}

void RenderSlider::handlePointerUp() { endInteraction(); }

void RenderSlider::handlePointerCancel() { endInteraction(); }

void RenderSlider::endInteraction() {
  // Makes ending idempotent: an up or cancel without a started interaction, or a second one after
  // it, calls no callback.
  if (!active_) return;
  QPointer<CustomSliderState> alive(&state_);
  // Reports the drag position rather than value_, which holds the new value only if the change
  // callback led to setValue.
  if (auto end = onChangeEnd_) end(discretize(currentDragValue_));
  if (!alive) return;
  active_ = false;
  currentDragValue_ = 0;
  if (!hasFocus_) state_.overlayController().reverse();
  // While the timer is pending, hiding the indicator is left to it, so a quick tap still shows the
  // value for a moment.
  if (showValueIndicator() && !state_.interactionTimerPending()) {
    state_.valueIndicatorController().reverse();
  }
}

// Asks for one step more through the change callback, without the start and end callbacks of a
// drag. At 1 the clamp makes it report 1 again, and a disabled slider does nothing.
void RenderSlider::increaseAction() {
  if (auto changed = onChanged_) changed(std::clamp(value_ + kAdjustmentUnit, 0.0, 1.0));
}

void RenderSlider::decreaseAction() {
  if (auto changed = onChanged_) changed(std::clamp(value_ - kAdjustmentUnit, 0.0, 1.0));
}

QSizeF RenderSlider::largestShapeSize() const {
  const SliderStyle& s = sliderTheme_;
  QSizeF largest(0, 0);
  // Width and height grow independently, so the result may match no single shape: 48 x 20 and 10 x
  // 30 give 48 x 30.
  auto take = [&largest](QSizeF size) { largest = largest.expandedTo(size); };
  if (s.overlayShape) take(s.overlayShape->getPreferredSize(isInteractive(), true));
  if (s.thumbShape) take(s.thumbShape->getPreferredSize(isInteractive(), true));
  if (s.tickMarkShape) take(s.tickMarkShape->getPreferredSize(s, isInteractive()));
  return largest;
}

double RenderSlider::computeMinIntrinsicWidth() const {
  // With a widest shape of 48 the minimum is 144 + 48 = 192.
  return kMinimumTrackWidth + largestShapeSize().width();
}

double RenderSlider::computeMinIntrinsicHeight() const {
  return std::max(sliderTheme_.trackHeight.value_or(0), largestShapeSize().height());
}

QSizeF RenderSlider::computeDryLayout(QSizeF maxSize) const {
  return QSizeF(std::isfinite(maxSize.width()) ? maxSize.width() : computeMaxIntrinsicWidth(),
                std::isfinite(maxSize.height()) ? maxSize.height() : computeMaxIntrinsicHeight());
}

QSizeF RenderSlider::sizeWithOverflow() const {
  // Until a screen size is set, the slider's own size serves as the bounds.
  if (screenSize_.width() <= 0 || screenSize_.height() <= 0) return size_;
  return screenSize_;
}

// Bundles the current state for a shape. The context points at this object's label painter and
// theme, so it must not outlive the paint call. The caller picks the activation: the overlay
// animation for overlay and thumb, the indicator animation for the value indicator.
SliderPaintContext RenderSlider::paintContext(double activation) const {
  SliderPaintContext c;
  c.activation = activation;
  c.enableAnimation = enableAnimation_->value();
  c.isDiscrete = true;
  c.labelPainter = &labelPainter_;
  c.parentBox = size_;
  c.sliderTheme = &sliderTheme_;
  c.textDirection = textDirection_;
  c.value = value_;
  c.textScaleFactor = textScaleFactor_;
  c.sizeWithOverflow = sizeWithOverflow();
  return c;
}

void RenderSlider::paint(QPainter& canvas, QPointF offset) {
  const SliderStyle& s = sliderTheme_;
  // Painting uses the animated position, not value_. At position 0.25 on a track starting at 20
  // and 200 wide, the thumb centre is at x = 70, or 170 for right-to-left.
  const double position = state_.positionController().value();
  const double visualPosition = textDirection_ == Qt::RightToLeft ? 1 - position : position;
  const QRectF track = trackRect(offset);
  const QPointF thumbCenter(track.left() + visualPosition * track.width(), track.center().y());

  if (isInteractive() && s.overlayShape) {
    const double side = s.overlayShape->getPreferredSize(isInteractive(), true).width();
    // Painting also records the square that handleEvent tests, so the hover area moves along with
    // the thumb. Its side is the overlay's width.
    overlayRect_ = QRectF(thumbCenter.x() - side / 2, thumbCenter.y() - side / 2, side, side);
  } else {
    overlayRect_.reset();
  }

  SliderTrackPaintContext trackContext;
  trackContext.parentBox = size_;
  trackContext.sliderTheme = &s;
  trackContext.enableAnimation = enableAnimation_->value();
  trackContext.thumbCenter = thumbCenter;
  trackContext.textDirection = textDirection_;
  trackContext.isEnabled = isInteractive();
  trackContext.isDiscrete = true;
  if (s.trackShape) s.trackShape->paint(canvas, offset, trackContext);

  if (!overlayAnimation_->isDismissed() && s.overlayShape) {
    s.overlayShape->paint(canvas, thumbCenter, paintContext(overlayAnimation_->value()));
  }

  if (s.tickMarkShape) {
    const double tickMarkWidth = s.tickMarkShape->getPreferredSize(s, isInteractive()).width();
    const double padding = track.height();
    const double adjustedTrackWidth = track.width() - padding;
    // Ticks are drawn only if they stand at least three tick widths apart. A track 608 wide and 8
    // high leaves 600, so the step is 6 and ticks up to 2 wide appear, the first 4 in from the
    // left end and the last 4 in from the right.
    if (adjustedTrackWidth / kDivisions >= 3 * tickMarkWidth) {
      const double dy = track.center().y();
      for (int i = 0; i <= kDivisions; ++i) {
        const double dx = track.left() + double(i) / kDivisions * adjustedTrackWidth + padding / 2;
        s.tickMarkShape->paint(canvas, QPointF(dx, dy), trackContext);
      }
    }
  }

  // Kept otherwise: an indicator still shown when the slider is disabled runs
  // back where it was.
  if (isInteractive() && !valueIndicatorAnimation_->isDismissed() && showValueIndicator() &&
      s.valueIndicatorShape) {
    // Nothing is drawn here; the closure runs later, when the indicator widget paints. Subtracting
    // offset makes the thumb centre relative to the slider, and at moves it into that widget's
    // coordinates. The centre is captured now, while the animation value is read on each call.
    state_.paintValueIndicator = [this, thumbCenter, offset](QPainter& c, QPointF at) {
      sliderTheme_.valueIndicatorShape->paint(c, at + thumbCenter - offset,
                                              paintContext(valueIndicatorAnimation_->value()));
    };
  }

  if (s.thumbShape) {
    // Painted last so that the thumb covers the track, the overlay and the ticks.
    s.thumbShape->paint(canvas, thumbCenter, paintContext(overlayAnimation_->value()));
  }
}

QString RenderSlider::percent(double fraction) {
  // Rounding is needed because a plain cast would cut 0.29 * 100, which is slightly below 29, to
  // 28.
  return QString::number(static_cast<long long>(std::round(fraction * 100))) + "%";
}

SemanticsConfiguration RenderSlider::describeSemanticsConfiguration() const {
  SemanticsConfiguration config;
  config.isSemanticBoundary = false;
  config.isEnabled = isInteractive();
  config.textDirection = textDirection_;
  if (isInteractive()) {
    config.hasIncreaseAction = true;
    config.hasDecreaseAction = true;
  }
  config.value = percent(value_);
  // Clamped, so at 100% the increased value is announced as 100% too.
  config.increasedValue = percent(std::clamp(value_ + kAdjustmentUnit, 0.0, 1.0));
  config.decreasedValue = percent(std::clamp(value_ - kAdjustmentUnit, 0.0, 1.0));
  return config;
}

void RenderSlider::markNeedsPaint() {
  state_.update();
  // The indicator is painted by a separate widget, which an update of the slider alone would not
  // repaint.
  if (state_.overlayEntry()) state_.overlayEntry()->update();
}

void RenderSlider::markNeedsLayout() {
  // Tells the surrounding Qt layout that the size hints may have changed.
  state_.updateGeometry();
  markNeedsPaint();
}
