#pragma once

#include <QPointer>
#include <QSlider>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/shell/controls/animation_controller.h"
#include "app/shell/controls/control_clock.h"
#include "app/shell/controls/control_theme.h"
#include "app/shell/controls/layer_link.h"
#include "app/shell/controls/slider_defaults.h"

class CustomSliderState;
class RenderSlider;
class RenderValueIndicator;

enum class SliderType {
  custom,    // the system's own slider
  adaptive,  // the platform-style slider on iOS and macOS
};

enum class SliderAdjustmentType { right, left, up, down };

struct AdjustSliderIntent {
  SliderAdjustmentType type;
};

// Configuration of the horizontal level slider. Owners keep it immutable and
// hand a new one to the state holder (`CustomSliderState::rebuild`) when their
// value or label changes.
struct CustomSlider {
  double value = 0;
  // Each new value while the user moves the slider; empty disables the slider.
  std::function<void(double)> onChanged;
  // The final value when a drag or a tap ends.
  std::function<void(double)> onChangeEnd;
  double min = 0;
  double max = 100;
  int divisions = 100;
  QString label;
  std::optional<QColor> thumbColor;
  bool autofocus = false;
  SliderType type = SliderType::custom;

  CustomSliderState* createState(QWidget* parent = nullptr) const;
};

// The shown slider: holds what changes while it is shown (animations, focus,
// hover, drag, the floating value indicator) and hosts its render object.
class CustomSliderState : public QWidget {
 public:
  static constexpr double kOverlayMs = 100;
  static constexpr double kValueIndicatorMs = 100;
  static constexpr double kEnableMs = 75;

  explicit CustomSliderState(const CustomSlider& widget, QWidget* parent = nullptr);
  ~CustomSliderState() override;

  const CustomSlider& widget() const { return widget_; }
  // Takes a new configuration and builds again; also re-reads the theme.
  void rebuild(const CustomSlider& widget);

  AnimationController& overlayController() { return overlayController_; }
  AnimationController& valueIndicatorController() { return valueIndicatorController_; }
  AnimationController& enableController() { return enableController_; }
  AnimationController& positionController() { return positionController_; }
  RenderSlider& renderSlider() { return *render_; }
  const RenderSlider& renderSlider() const { return *render_; }
  LayerLink& layerLink() { return layerLink_; }
  // The floating value indicator while it is in the overlay.
  RenderValueIndicator* overlayEntry() const { return overlayEntry_; }
  // The platform-style slider shown for the adaptive type on iOS and macOS.
  QSlider* adaptiveSlider() const { return adaptive_; }

  bool dragging() const { return dragging_; }
  bool focused() const { return focused_; }
  bool hovering() const { return hovering_; }
  bool interactionTimerPending() const { return interactionTimer_ != 0; }
  WidgetStates states() const;

  // Value arithmetic between the owner's range and the render object's fraction.
  double unlerp(double value) const;
  double lerp(double fraction) const;
  double discretize(double fraction) const;
  double convert(double value) const { return discretize(unlerp(value)); }

  void handleChanged(double fraction);
  void handleDragStart(double fraction);
  void handleDragEnd(double fraction);
  void actionHandler(const AdjustSliderIntent& intent);
  void showValueIndicator();

  // The interaction timer of the last pointer interaction.
  void startInteractionTimer(std::function<void()> onFire);
  void cancelInteractionTimer();

  // Set by the render object while it paints; the value indicator calls it.
  std::function<void(QPainter&, QPointF)> paintValueIndicator;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void build();
  void buildAdaptive();
  void requestFocus();
  void handleFocusHighlightChanged(bool focused);
  void handleHoverChanged(bool hovered);
  void removeOverlayEntry();
  SliderStyle effectiveStyle(const ControlTheme& theme) const;

  CustomSlider widget_;
  ControlClock& clock_;
  AnimationController overlayController_;
  AnimationController valueIndicatorController_;
  AnimationController enableController_;
  AnimationController positionController_;
  ControlClock::TimerId interactionTimer_ = 0;
  std::unique_ptr<RenderSlider> render_;
  LayerLink layerLink_;
  QPointer<RenderValueIndicator> overlayEntry_;
  QPointer<QSlider> adaptive_;
  bool dragging_ = false;
  bool focused_ = false;
  bool hovering_ = false;
  bool pointerInside_ = false;
  bool autofocusDone_ = false;
  bool focusEarned_ = false;
  bool pointerDown_ = false;
  double lastPointerX_ = 0;
  bool building_ = false;
};
