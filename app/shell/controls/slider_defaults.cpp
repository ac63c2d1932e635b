/*
 * Supplies the fallback slider styles, with a theme flag choosing between two sets. Each set keeps
 * its own copy of the theme and builds a new SliderStyle on every style() call, so changing one
 * result does not affect the next. Thumb, track, tick mark and overlay shapes stay empty in both
 * sets.
 */
#include "app/shell/controls/slider_defaults.h"

#include "app/shell/controls/slider_shapes.h"

std::unique_ptr<SliderDefaults> SliderDefaults::forTheme(const ControlTheme& theme) {
  if (theme.useThirdGenerationDefaults) return std::make_unique<SliderDefaultsM3>(theme);
  return std::make_unique<SliderDefaultsM2>(theme);
}

SliderStyle SliderDefaultsM2::style() const {
  const ColorScheme& cs = theme_.colorScheme;
  SliderStyle s;
  s.trackHeight = 4;
  s.activeTrackColor = cs.primary;
  s.inactiveTrackColor = withOpacity(cs.primary, 0.24);
  s.secondaryActiveTrackColor = withOpacity(cs.primary, 0.54);
  s.disabledActiveTrackColor = withOpacity(cs.onSurface, 0.32);
  s.disabledInactiveTrackColor = withOpacity(cs.onSurface, 0.12);
  s.disabledSecondaryActiveTrackColor = withOpacity(cs.onSurface, 0.12);
  s.activeTickMarkColor = withOpacity(cs.onPrimary, 0.54);
  s.inactiveTickMarkColor = withOpacity(cs.primary, 0.54);
  s.disabledActiveTickMarkColor = withOpacity(cs.onPrimary, 0.12);
  s.disabledInactiveTickMarkColor = withOpacity(cs.onSurface, 0.12);
  s.thumbColor = cs.primary;
  // Blended onto the surface instead of left translucent, so with an opaque surface nothing
  // painted beneath shows through the disabled thumb.
  s.disabledThumbColor = alphaBlend(withOpacity(cs.onSurface, 0.38), cs.surface);
  s.overlayColor = StateColor(withOpacity(cs.primary, 0.12));
  s.valueIndicatorShape = std::make_shared<RectangularValueIndicatorShape>();
  s.valueIndicatorTextStyle = theme_.bodyLarge.withColor(cs.onPrimary);
  return s;
}

const ColorScheme& SliderDefaultsM3::colors() const {
  // The returned reference points into this object, so it must not be kept longer than the
  // defaults themselves.
  if (!colors_) colors_ = theme_.colorScheme;
  return *colors_;
}

SliderStyle SliderDefaultsM3::style() const {
  const ColorScheme& cs = colors();
  SliderStyle s;
  s.trackHeight = 4;
  s.activeTrackColor = cs.primary;
  // The variant colours are optional in a scheme; without one the plain surface colour stands in,
  // as onSurface does for the inactive ticks.
  s.inactiveTrackColor = cs.surfaceVariant.value_or(cs.surface);
  s.secondaryActiveTrackColor = withOpacity(cs.primary, 0.54);
  s.disabledActiveTrackColor = withOpacity(cs.onSurface, 0.38);
  s.disabledInactiveTrackColor = withOpacity(cs.onSurface, 0.12);
  s.disabledSecondaryActiveTrackColor = withOpacity(cs.onSurface, 0.12);
  s.activeTickMarkColor = withOpacity(cs.onPrimary, 0.38);
  s.inactiveTickMarkColor = withOpacity(cs.onSurfaceVariant.value_or(cs.onSurface), 0.38);
  s.disabledActiveTickMarkColor = withOpacity(cs.onSurface, 0.38);
  s.disabledInactiveTickMarkColor = withOpacity(cs.onSurface, 0.38);
  s.thumbColor = cs.primary;
  s.disabledThumbColor = alphaBlend(withOpacity(cs.onSurface, 0.38), cs.surface);
  // Copied so that the callback holds no reference into the cached scheme: the style may outlive
  // this object.
  const QColor primary = cs.primary;
  s.overlayColor = StateColor([primary](const WidgetStates& states) {
    // Hover is tested first, so a thumb both hovered and focused gets 0.08, not 0.12.
    if (states.contains(WidgetState::hovered)) return withOpacity(primary, 0.08);
    if (states.contains(WidgetState::focused) || states.contains(WidgetState::dragged)) {
      return withOpacity(primary, 0.12);
    }
    return QColor(0, 0, 0, 0);
  });
  s.valueIndicatorShape = std::make_shared<DropValueIndicatorShape>();
  s.valueIndicatorTextStyle = theme_.labelMedium.withColor(cs.onPrimary);
  return s;
}
