#include "app/shell/controls/slider_defaults.h"

#include "app/shell/controls/slider_shapes.h"

std::unique_ptr<SliderDefaults> SliderDefaults::forTheme(const ControlTheme& theme) {
  if (theme.useThirdGenerationDefaults) return std::make_unique<SliderDefaultsM3>(theme);
  return std::make_unique<SliderDefaultsM2>(theme);
}

QColor SliderDefaultsM2::activeTrackColor() const { return cs().primary; }
QColor SliderDefaultsM2::inactiveTrackColor() const { return withOpacity(cs().primary, 0.24); }
QColor SliderDefaultsM2::secondaryActiveTrackColor() const {
  return withOpacity(cs().primary, 0.54);
}
QColor SliderDefaultsM2::disabledActiveTrackColor() const {
  return withOpacity(cs().onSurface, 0.32);
}
QColor SliderDefaultsM2::disabledInactiveTrackColor() const {
  return withOpacity(cs().onSurface, 0.12);
}
QColor SliderDefaultsM2::disabledSecondaryActiveTrackColor() const {
  return withOpacity(cs().onSurface, 0.12);
}
QColor SliderDefaultsM2::activeTickMarkColor() const { return withOpacity(cs().onPrimary, 0.54); }
QColor SliderDefaultsM2::inactiveTickMarkColor() const { return withOpacity(cs().primary, 0.54); }
QColor SliderDefaultsM2::disabledActiveTickMarkColor() const {
  return withOpacity(cs().onPrimary, 0.12);
}
QColor SliderDefaultsM2::disabledInactiveTickMarkColor() const {
  return withOpacity(cs().onSurface, 0.12);
}
QColor SliderDefaultsM2::thumbColor() const { return cs().primary; }
QColor SliderDefaultsM2::disabledThumbColor() const {
  return alphaBlend(withOpacity(cs().onSurface, 0.38), cs().surface);
}
StateColor SliderDefaultsM2::overlayColor() const { return withOpacity(cs().primary, 0.12); }
std::shared_ptr<const SliderComponentShape> SliderDefaultsM2::valueIndicatorShape() const {
  return std::make_shared<RectangularValueIndicatorShape>();
}
TextStyle SliderDefaultsM2::valueIndicatorTextStyle() const {
  return theme_.bodyLarge.withColor(cs().onPrimary);
}

const ColorScheme& SliderDefaultsM3::cs() const {
  if (!colors_) colors_ = theme_.colorScheme;
  return *colors_;
}

QColor SliderDefaultsM3::activeTrackColor() const { return cs().primary; }
QColor SliderDefaultsM3::inactiveTrackColor() const {
  return cs().surfaceVariant.value_or(cs().surface);
}
QColor SliderDefaultsM3::secondaryActiveTrackColor() const {
  return withOpacity(cs().primary, 0.54);
}
QColor SliderDefaultsM3::disabledActiveTrackColor() const {
  return withOpacity(cs().onSurface, 0.38);
}
QColor SliderDefaultsM3::disabledInactiveTrackColor() const {
  return withOpacity(cs().onSurface, 0.12);
}
QColor SliderDefaultsM3::disabledSecondaryActiveTrackColor() const {
  return withOpacity(cs().onSurface, 0.12);
}
QColor SliderDefaultsM3::activeTickMarkColor() const { return withOpacity(cs().onPrimary, 0.38); }
QColor SliderDefaultsM3::inactiveTickMarkColor() const {
  return withOpacity(cs().onSurfaceVariant.value_or(cs().onSurface), 0.38);
}
QColor SliderDefaultsM3::disabledActiveTickMarkColor() const {
  return withOpacity(cs().onSurface, 0.38);
}
QColor SliderDefaultsM3::disabledInactiveTickMarkColor() const {
  return withOpacity(cs().onSurface, 0.38);
}
QColor SliderDefaultsM3::thumbColor() const { return cs().primary; }
QColor SliderDefaultsM3::disabledThumbColor() const {
  return alphaBlend(withOpacity(cs().onSurface, 0.38), cs().surface);
}
StateColor SliderDefaultsM3::overlayColor() const {
  const QColor primary = cs().primary;
  return StateColor([primary](const WidgetStates& states) {
    if (states.contains(WidgetState::hovered)) return withOpacity(primary, 0.08);
    if (states.contains(WidgetState::focused) || states.contains(WidgetState::dragged)) {
      return withOpacity(primary, 0.12);
    }
    return QColor(0, 0, 0, 0);
  });
}
std::shared_ptr<const SliderComponentShape> SliderDefaultsM3::valueIndicatorShape() const {
  return std::make_shared<DropValueIndicatorShape>();
}
TextStyle SliderDefaultsM3::valueIndicatorTextStyle() const {
  return theme_.labelMedium.withColor(cs().onPrimary);
}
