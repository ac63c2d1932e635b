/*
 * Maps an owner's value range onto a 0 to 1 fraction for a render object, and turns Qt pointer,
 * key, focus and accessibility input into calls on that object. Input reaches the render object
 * first; changed fractions come back through handleChanged, which converts them and calls the
 * owner, who answers with a rebuild. build() is the one place that pushes configuration, theme and
 * interaction state into the render object, so it runs after each change of hover or focus
 * highlight. On iOS and macOS the adaptive type hosts a QSlider instead, and the custom paint and
 * mouse paths stand aside.
 */
#include "app/shell/controls/custom_slider.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "app/shell/controls/render_slider.h"
#include "app/shell/controls/render_value_indicator.h"
#include "app/shell/controls/slider_shapes.h"

namespace {
// Hands the render object's accessibility description to the platform.
class CustomSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit CustomSliderAccessible(CustomSliderState* slider)
      : QAccessibleWidget(slider, QAccessible::Slider), slider_(slider) {}

  // The cast to the value interface must name that base explicitly: with two bases its address can
  // differ from `this`, and the void* return loses the type.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    // Enabled-ness comes from the render object's description, so it replaces whatever the base
    // read from the widget.
    s.disabled = !semantics().isEnabled;
    return s;
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return semantics().value;
    return QAccessibleWidget::text(t);
  }

  // Replaces the base class's list, so increase and decrease are the only names offered, each just
  // while the render object has that action.
  QStringList actionNames() const override {
    QStringList names;
    const SemanticsConfiguration c = semantics();
    if (c.hasIncreaseAction) names << QAccessibleActionInterface::increaseAction();
    if (c.hasDecreaseAction) names << QAccessibleActionInterface::decreaseAction();
    return names;
  }

  void doAction(const QString& name) override {
    // Checking against the current names drops a request whose action has since gone, and leaves
    // decrease as the only case for the else branch.
    if (!actionNames().contains(name)) return;
    if (name == QAccessibleActionInterface::increaseAction()) {
      slider_->renderSlider().increaseAction();
    } else {
      slider_->renderSlider().decreaseAction();
    }
  }

  // Reports the fraction as a whole percentage, matching the fixed 0 to 100 limits below: a
  // fraction of 0.256 reads as 26.
  QVariant currentValue() const override {
    return static_cast<int>(std::lround(slider_->renderSlider().value() * 100));
  }
  // Only the step actions change the value.
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return 100; }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  SemanticsConfiguration semantics() const {
    return slider_->renderSlider().describeSemanticsConfiguration();
  }
  CustomSliderState* slider_;
};

// Returning null lets Qt fall back to its other factories. That is also the answer for the
// adaptive type, where the QSlider child brings its own accessibility.
QAccessibleInterface* sliderAccessibleFactory(const QString&, QObject* object) {
  if (auto* slider = dynamic_cast<CustomSliderState*>(object)) {
    if (!slider->adaptiveSlider()) return new CustomSliderAccessible(slider);
  }
  return nullptr;
}
}  // namespace

CustomSliderState* CustomSlider::createState(QWidget* parent) const {
  return new CustomSliderState(*this, parent);
}

// widget_ is declared before the controllers, so convert() in the initializer list can already
// read min, max and divisions. The enable and position controllers start at their settled values,
// so a new slider does not animate into its first state.
CustomSliderState::CustomSliderState(const CustomSlider& widget, QWidget* parent)
    : QWidget(parent),
      widget_(widget),
      clock_(ControlClock::current()),
      overlayController_(kOverlayMs, 0, clock_),
      valueIndicatorController_(kValueIndicatorMs, 0, clock_),
      enableController_(kEnableMs, widget.onChanged ? 1.0 : 0.0, clock_),
      positionController_(0, convert(widget.value), clock_) {
  // The render object takes a reference to this state, so it is made only after the controllers
  // exist, and before build(), which dereferences it.
  render_ = std::make_unique<RenderSlider>(*this, convert(widget.value));
  render_->setOnChangeStart([this](double v) { handleDragStart(v); });
  render_->setOnChangeEnd([this](double v) { handleDragEnd(v); });
  // The indicator widget stays until its controller reports dismissed, so a closing animation can
  // finish before the widget goes.
  valueIndicatorController_.addStatusListener([this](AnimationStatus status) {
    if (status == AnimationStatus::dismissed) removeOverlayEntry();
  });
  // Qt's factory list belongs to the whole process, so the first slider installs the factory for
  // all of them.
  static std::once_flag accessibleFactory;
  std::call_once(accessibleFactory, [] { QAccessible::installFactory(sliderAccessibleFactory); });
  setAttribute(Qt::WA_Hover);
  // Without tracking Qt sends moves only while a button is down, and mouseMoveEvent needs them at
  // other times too.
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  build();
}

// The timer's closure captures `this`, so it is cancelled first. The indicator is a child of the
// window and would otherwise outlive the slider. The paint callback comes from the render object,
// so it is dropped before that object is destroyed.
CustomSliderState::~CustomSliderState() {
  cancelInteractionTimer();
  removeOverlayEntry();
  paintValueIndicator = nullptr;
  render_.reset();
}

void CustomSliderState::rebuild(const CustomSlider& widget) {
  widget_ = widget;
  build();
}

// Not clamped here: in a range of 0 to 200 the value 50 gives 0.25 and 250 gives 1.25, which
// discretize then cuts to 1.
double CustomSliderState::unlerp(double value) const {
  return (value - widget_.min) / (widget_.max - widget_.min);
}

double CustomSliderState::lerp(double fraction) const {
  return fraction * (widget_.max - widget_.min) + widget_.min;
}

// Clamps first, then snaps to the nearest division: with 100 divisions 0.256 becomes 0.26, with 4
// it becomes 0.25. Zero divisions leave the clamped fraction continuous.
double CustomSliderState::discretize(double fraction) const {
  double result = std::clamp(fraction, 0.0, 1.0);
  if (widget_.divisions > 0) result = std::round(result * widget_.divisions) / widget_.divisions;
  return result;
}

WidgetStates CustomSliderState::states() const {
  WidgetStates s;
  if (!widget_.onChanged) s.add(WidgetState::disabled);
  if (hovering_) s.add(WidgetState::hovered);
  if (focused_) s.add(WidgetState::focused);
  if (dragging_) s.add(WidgetState::dragged);
  return s;
}

// Merges in order of precedence: the theme's own slider settings stay, and the defaults fill only
// the gaps. The thumb colour is the exception, where the owner's colour beats both.
SliderStyle CustomSliderState::effectiveStyle(const ControlTheme& theme) const {
  const SliderStyle d = SliderDefaults::forTheme(theme)->style();
  const SliderStyle& t = theme.sliderTheme;
  const WidgetStates st = states();
  SliderStyle s = t;
  auto fill = [](auto& item, const auto& fallback) {
    if (!item) item = fallback;
  };
  fill(s.trackHeight, d.trackHeight);
  fill(s.activeTrackColor, d.activeTrackColor);
  fill(s.inactiveTrackColor, d.inactiveTrackColor);
  fill(s.secondaryActiveTrackColor, d.secondaryActiveTrackColor);
  fill(s.disabledActiveTrackColor, d.disabledActiveTrackColor);
  fill(s.disabledInactiveTrackColor, d.disabledInactiveTrackColor);
  fill(s.disabledSecondaryActiveTrackColor, d.disabledSecondaryActiveTrackColor);
  fill(s.activeTickMarkColor, d.activeTickMarkColor);
  fill(s.inactiveTickMarkColor, d.inactiveTickMarkColor);
  fill(s.disabledActiveTickMarkColor, d.disabledActiveTickMarkColor);
  fill(s.disabledInactiveTickMarkColor, d.disabledInactiveTickMarkColor);
  if (widget_.thumbColor) s.thumbColor = widget_.thumbColor;
  fill(s.thumbColor, d.thumbColor);
  fill(s.disabledThumbColor, d.disabledThumbColor);
  fill(s.overlayColor, d.overlayColor);
  // Fixes the overlay colour for the current states, so a change of hover or focus shows only
  // after another build.
  s.overlayColor = StateColor(s.overlayColor->resolve(st));
  fill(s.valueIndicatorShape, d.valueIndicatorShape);
  // The fallback colour depends on the indicator's shape, so the shape has to be filled in before
  // this point.
  if (!s.valueIndicatorColor) {
    const ColorScheme& cs = theme.colorScheme;
    const bool rectangular =
        dynamic_cast<const RectangularValueIndicatorShape*>(s.valueIndicatorShape.get());
    s.valueIndicatorColor =
        rectangular ? alphaBlend(withOpacity(cs.onSurface, 0.6), withOpacity(cs.surface, 0.9))
                    : cs.primary;
  }
  if (!s.trackShape) s.trackShape = std::make_shared<RoundedRectTrackShape>();
  if (!s.tickMarkShape) s.tickMarkShape = std::make_shared<CircleTickMarkShape>();
  if (!s.thumbShape) s.thumbShape = std::make_shared<CircleThumbShape>(10, 1, 6);
  if (!s.overlayShape) s.overlayShape = std::make_shared<CircleOverlayShape>(24);
  fill(s.showValueIndicator, ShowValueIndicator::onlyForDiscrete);
  fill(s.valueIndicatorTextStyle, d.valueIndicatorTextStyle);
  return s;
}

void CustomSliderState::build() {
  // Clearing focus below can deliver focusOutEvent at once, which calls build() again. The flag
  // turns that nested call into a no-op while the outer one goes on.
  if (building_) return;
  building_ = true;
  const ControlTheme theme = ControlTheme::of(this);
  const bool enabled = static_cast<bool>(widget_.onChanged);

  if (widget_.type == SliderType::adaptive &&
      (theme.platform == TargetPlatform::iOS || theme.platform == TargetPlatform::macOS)) {
    buildAdaptive();
    // This early return has to lower the flag as well, or each later build would be skipped.
    building_ = false;
    return;
  }
  // Back from the platform slider to the custom one. adaptive_ is a QPointer and becomes null with
  // the deletion, which reopens the paths that test it.
  if (adaptive_) {
    delete layout();
    delete adaptive_;
  }

  // A press that is down stays down: its release still ends the interaction.
  if (!enabled && hasFocus()) clearFocus();
  // Hover is derived from the pointer's real place, so a slider enabled under a resting pointer is
  // hovered at once. Focus can only be taken away here, never granted.
  hovering_ = pointerInside_ && enabled;
  focused_ = focused_ && enabled;
  setFocusPolicy(enabled ? Qt::TabFocus : Qt::NoFocus);
  setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);

  // Third-generation defaults cap the text scale at 1.3: a factor of 2.0 is passed on as 1.3
  // there, and as 2.0 otherwise.
  const double scale = theme.useThirdGenerationDefaults ? std::min(theme.textScaleFactor, 1.3)
                                                        : theme.textScaleFactor;
  RenderSlider& r = *render_;
  r.setValue(convert(widget_.value));
  r.setLabel(widget_.label);
  r.setSliderTheme(effectiveStyle(theme));
  r.setTextScaleFactor(scale);
  r.setScreenSize(window() ? QSizeF(window()->size()) : QSizeF());
  // Replaced only when enabled-ness flips: the render object may be inside this callback.
  if (enabled != r.isInteractive()) {
    r.setOnChanged(enabled ? std::function<void(double)>([this](double v) { handleChanged(v); })
                           : nullptr);
  }
  r.setTextDirection(layoutDirection());
  r.setPlatform(theme.platform);
  r.setHasFocus(focused_);
  r.setHovering(hovering_);
  r.setSize(size());
  updateGeometry();
  update();
  building_ = false;
}

void CustomSliderState::buildAdaptive() {
  // The child is made once and kept over rebuilds. Its handlers read widget_ when they fire, so a
  // new owner callback needs no reconnecting.
  if (!adaptive_) {
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    adaptive_ = new QSlider(Qt::Horizontal, this);
    adaptive_->setRange(0, 100);
    adaptive_->setSingleStep(1);
    adaptive_->setPageStep(1);
    adaptive_->setStyleSheet("QSlider::handle:horizontal { background: white; }");
    box->addWidget(adaptive_);
    // sliderMoved comes only while the handle is held, so the setValue below does not report back
    // to the owner when the slider is idle.
    connect(adaptive_, &QSlider::sliderMoved, this, [this](int v) {
      const auto onChanged = widget_.onChanged;
      if (onChanged) onChanged(v);
    });
    connect(adaptive_, &QSlider::sliderReleased, this, [this] {
      const auto onChangeEnd = widget_.onChangeEnd;
      if (onChangeEnd) onChangeEnd(adaptive_->value());
    });
  }
  adaptive_->setEnabled(static_cast<bool>(widget_.onChanged));
  adaptive_->setValue(static_cast<int>(std::lround(widget_.value)));
}

void CustomSliderState::handleChanged(double fraction) {
  const double lerpValue = lerp(fraction);
  // A fraction that maps to the value already held is swallowed: it neither calls the owner nor
  // takes focus.
  if (lerpValue != widget_.value && widget_.onChanged) {
    // The owner may delete the slider inside the callback, so the guard is tested before `this` is
    // used again.
    QPointer<CustomSliderState> alive(this);
    // A copy: the owner usually rebuilds with a new configuration from inside the callback.
    const auto onChanged = widget_.onChanged;
    onChanged(lerpValue);
    if (alive) requestFocus();
  }
}

void CustomSliderState::handleDragStart(double) { dragging_ = true; }

// The drag flag falls before the callback runs, so an owner that rebuilds or queries from there
// finds the drag over.
void CustomSliderState::handleDragEnd(double fraction) {
  dragging_ = false;
  const auto onChangeEnd = widget_.onChangeEnd;
  if (onChangeEnd) onChangeEnd(lerp(fraction));
}

// Left and right follow the reading direction: in a right-to-left layout the right key lowers the
// value. Up and down mean the same in both.
void CustomSliderState::actionHandler(const AdjustSliderIntent& intent) {
  RenderSlider& r = *render_;
  const bool rtl = r.textDirection() == Qt::RightToLeft;
  switch (intent.type) {
    case SliderAdjustmentType::right:
      rtl ? r.decreaseAction() : r.increaseAction();
      break;
    case SliderAdjustmentType::left:
      rtl ? r.increaseAction() : r.decreaseAction();
      break;
    case SliderAdjustmentType::up:
      r.increaseAction();
      break;
    case SliderAdjustmentType::down:
      r.decreaseAction();
      break;
  }
}

// Keeps at most one indicator. Its parent is the top-level window, so it can draw beyond the
// slider's own rectangle.
void CustomSliderState::showValueIndicator() {
  if (overlayEntry_) return;
  QWidget* overlay = window();
  if (!overlay) return;
  overlayEntry_ = new RenderValueIndicator(*this, overlay);
}

void CustomSliderState::removeOverlayEntry() {
  if (overlayEntry_) delete overlayEntry_.data();
  overlayEntry_ = nullptr;
}

void CustomSliderState::startInteractionTimer(std::function<void()> onFire) {
  // Restarting replaces the pending timer, so at most one is outstanding.
  cancelInteractionTimer();
  interactionTimer_ =
      clock_.startTimer(RenderSlider::kInteractionTimeoutMs, [this, fire = std::move(onFire)] {
        // The id is cleared before the callback runs. Done afterwards, it would wipe the id of a
        // timer the callback had just started, which could then no longer be cancelled.
        interactionTimer_ = 0;
        fire();
      });
}

void CustomSliderState::cancelInteractionTimer() {
  if (interactionTimer_ != 0) clock_.cancelTimer(interactionTimer_);
  interactionTimer_ = 0;
}

void CustomSliderState::requestFocus() {
  // Set before setFocus because the focus event can arrive inside that call. In an inactive window
  // it comes later, with the window-activation reason, and focusInEvent accepts that only when
  // this flag is set.
  focusEarned_ = true;
  setFocus(Qt::OtherFocusReason);
}

void CustomSliderState::handleFocusHighlightChanged(bool focused) {
  if (focused == focused_) return;
  focused_ = focused;
  build();
}

void CustomSliderState::handleHoverChanged(bool hovered) {
  if (hovered == hovering_) return;
  hovering_ = hovered;
  build();
}

QSize CustomSliderState::sizeHint() const {
  if (adaptive_) return adaptive_->sizeHint();
  // Rounds up so that no fraction of a pixel is cut off: 47.2 asks for 48.
  return QSize(static_cast<int>(std::ceil(render_->computeMaxIntrinsicWidth())),
               static_cast<int>(std::ceil(render_->computeMaxIntrinsicHeight())));
}

QSize CustomSliderState::minimumSizeHint() const {
  if (adaptive_) return adaptive_->minimumSizeHint();
  // A minimum width of 0 lets a layout squeeze the slider sideways, while the height is kept.
  return QSize(0, static_cast<int>(std::ceil(render_->computeMinIntrinsicHeight())));
}

bool CustomSliderState::event(QEvent* event) {
  switch (event->type()) {
    // The theme is looked up through this widget and the direction is handed to the render object,
    // so both changes need a fresh build.
    case QEvent::ParentChange:
    case QEvent::LayoutDirectionChange:
      build();
      break;
    case QEvent::ApplicationFontChange:
      render_->systemFontsDidChange();
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

void CustomSliderState::paintEvent(QPaintEvent*) {
  if (adaptive_) return;
  // Read again at each paint, since the window can change size without the slider being resized.
  render_->setScreenSize(window() ? QSizeF(window()->size()) : QSizeF());
  QPainter painter(this);
  layerLink_.setLeader(this);
  render_->paint(painter, QPointF(0, 0));
  // The indicator is a widget of its own, so repainting the slider does not repaint it; it has to
  // be asked separately.
  if (overlayEntry_) overlayEntry_->update();
}

void CustomSliderState::resizeEvent(QResizeEvent* event) {
  render_->setSize(size());
  QWidget::resizeEvent(event);
}

void CustomSliderState::moveEvent(QMoveEvent* event) {
  if (overlayEntry_) overlayEntry_->update();
  QWidget::moveEvent(event);
}

void CustomSliderState::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (widget_.autofocus && !autofocusDone_ && widget_.onChanged) requestFocus();
  // Marked done on the first show even if no focus was taken, so showing the slider again or
  // enabling it later does not grab focus.
  autofocusDone_ = true;
}

void CustomSliderState::mousePressEvent(QMouseEvent* event) {
  if (adaptive_ || event->button() != Qt::LeftButton || !widget_.onChanged) {
    event->ignore();
    return;
  }
  pointerDown_ = true;
  // The starting point for the drag steps: a press at 40 followed by a move to 46 yields a step of
  // 6.
  lastPointerX_ = event->position().x();
  render_->handleEvent(event->position());
  render_->handlePointerDown(event->position());
  event->accept();
}

void CustomSliderState::mouseMoveEvent(QMouseEvent* event) {
  if (adaptive_) return;
  // While a press holds the pointer the window tells no enter or leave until
  // the release; the slider is hovered only while the pointer is over it.
  const QPointF at = event->position();
  const bool inside = at.x() >= 0 && at.x() < width() && at.y() >= 0 && at.y() < height();
  if (inside != pointerInside_) {
    pointerInside_ = inside;
    handleHoverChanged(inside && widget_.onChanged);
  }
  render_->handleEvent(event->position());
  if (pointerDown_) {
    const double dx = event->position().x() - lastPointerX_;
    lastPointerX_ = event->position().x();
    // Steps are relative to the last move, so purely vertical movement sends no drag update.
    if (dx != 0) render_->handleDragUpdate(dx);
  }
}

void CustomSliderState::mouseReleaseEvent(QMouseEvent* event) {
  // A release counts only if its press was accepted; one whose press came while the slider was
  // disabled is passed on.
  if (adaptive_ || event->button() != Qt::LeftButton || !pointerDown_) {
    event->ignore();
    return;
  }
  pointerDown_ = false;
  render_->handleEvent(event->position());
  render_->handlePointerUp();
}

void CustomSliderState::enterEvent(QEnterEvent* event) {
  // Recorded even while disabled, because build() uses it to restore the hover once the slider is
  // enabled.
  pointerInside_ = true;
  if (widget_.onChanged) handleHoverChanged(true);
  QWidget::enterEvent(event);
}

void CustomSliderState::leaveEvent(QEvent* event) {
  pointerInside_ = false;
  handleHoverChanged(false);
  QWidget::leaveEvent(event);
}

void CustomSliderState::focusInEvent(QFocusEvent* event) {
  // Qt hands a newly activated window's focus to its first tab stop; the slider
  // takes focus only when asked (a change, Tab, autofocus), and gets it back
  // with its window after that.
  if (event->reason() == Qt::ActiveWindowFocusReason && !focusEarned_) {
    clearFocus();
    return;
  }
  focusEarned_ = true;
  handleFocusHighlightChanged(true);
  QWidget::focusInEvent(event);
}

void CustomSliderState::focusOutEvent(QFocusEvent* event) {
  handleFocusHighlightChanged(false);
  QWidget::focusOutEvent(event);
}

void CustomSliderState::keyPressEvent(QKeyEvent* event) {
  // Arrow keys carry the keypad modifier on macOS, so it is masked out; any other modifier sends
  // the key to the base class.
  const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
  if (adaptive_ || !widget_.onChanged || held != Qt::NoModifier) {
    QWidget::keyPressEvent(event);
    return;
  }
  const bool traditional = ControlTheme::of(this).navigationMode == NavigationMode::traditional;
  std::optional<SliderAdjustmentType> type;
  switch (event->key()) {
    case Qt::Key_Up:
      // Outside traditional navigation up and down leave `type` empty, so they go to the base
      // class and do not change the value.
      if (traditional) type = SliderAdjustmentType::up;
      break;
    case Qt::Key_Down:
      if (traditional) type = SliderAdjustmentType::down;
      break;
    case Qt::Key_Right:
      type = SliderAdjustmentType::right;
      break;
    case Qt::Key_Left:
      type = SliderAdjustmentType::left;
      break;
    default:
      break;
  }
  if (!type) {
    QWidget::keyPressEvent(event);
    return;
  }
  actionHandler(AdjustSliderIntent{*type});
  event->accept();
}
