#pragma once

#include <memory>
#include <optional>

#include "app/shell/controls/control_theme.h"

// A default slider style set: fills what an owner's style leaves open.
class SliderDefaults {
 public:
  virtual ~SliderDefaults() = default;
  // Track height, every colour, the overlay colour by state, the value
  // indicator's shape and text style.
  virtual SliderStyle style() const = 0;

  // The set the theme selects.
  static std::unique_ptr<SliderDefaults> forTheme(const ControlTheme& theme);
};

// Second-generation defaults.
class SliderDefaultsM2 : public SliderDefaults {
 public:
  explicit SliderDefaultsM2(const ControlTheme& theme) : theme_(theme) {}
  SliderStyle style() const override;

 private:
  ControlTheme theme_;
};

// Third-generation defaults.
class SliderDefaultsM3 : public SliderDefaults {
 public:
  explicit SliderDefaultsM3(const ControlTheme& theme) : theme_(theme) {}
  SliderStyle style() const override;

 private:
  // Read from the theme the first time it is needed, then kept.
  const ColorScheme& colors() const;
  ControlTheme theme_;
  mutable std::optional<ColorScheme> colors_;
};
