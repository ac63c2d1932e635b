#pragma once

#include <memory>
#include <optional>

#include "app/shell/controls/control_theme.h"

// The default slider style set that fills what an owner's style leaves open.
class SliderDefaults {
 public:
  virtual ~SliderDefaults() = default;

  double trackHeight() const { return 4; }
  virtual QColor activeTrackColor() const = 0;
  virtual QColor inactiveTrackColor() const = 0;
  virtual QColor secondaryActiveTrackColor() const = 0;
  virtual QColor disabledActiveTrackColor() const = 0;
  virtual QColor disabledInactiveTrackColor() const = 0;
  virtual QColor disabledSecondaryActiveTrackColor() const = 0;
  virtual QColor activeTickMarkColor() const = 0;
  virtual QColor inactiveTickMarkColor() const = 0;
  virtual QColor disabledActiveTickMarkColor() const = 0;
  virtual QColor disabledInactiveTickMarkColor() const = 0;
  virtual QColor thumbColor() const = 0;
  virtual QColor disabledThumbColor() const = 0;
  virtual StateColor overlayColor() const = 0;
  virtual std::shared_ptr<const SliderComponentShape> valueIndicatorShape() const = 0;
  virtual TextStyle valueIndicatorTextStyle() const = 0;

  // The set the theme selects.
  static std::unique_ptr<SliderDefaults> forTheme(const ControlTheme& theme);
};

class SliderDefaultsM2 : public SliderDefaults {
 public:
  explicit SliderDefaultsM2(const ControlTheme& theme) : theme_(theme) {}
  QColor activeTrackColor() const override;
  QColor inactiveTrackColor() const override;
  QColor secondaryActiveTrackColor() const override;
  QColor disabledActiveTrackColor() const override;
  QColor disabledInactiveTrackColor() const override;
  QColor disabledSecondaryActiveTrackColor() const override;
  QColor activeTickMarkColor() const override;
  QColor inactiveTickMarkColor() const override;
  QColor disabledActiveTickMarkColor() const override;
  QColor disabledInactiveTickMarkColor() const override;
  QColor thumbColor() const override;
  QColor disabledThumbColor() const override;
  StateColor overlayColor() const override;
  std::shared_ptr<const SliderComponentShape> valueIndicatorShape() const override;
  TextStyle valueIndicatorTextStyle() const override;

 private:
  const ColorScheme& cs() const { return theme_.colorScheme; }
  ControlTheme theme_;
};

class SliderDefaultsM3 : public SliderDefaults {
 public:
  explicit SliderDefaultsM3(const ControlTheme& theme) : theme_(theme) {}
  QColor activeTrackColor() const override;
  QColor inactiveTrackColor() const override;
  QColor secondaryActiveTrackColor() const override;
  QColor disabledActiveTrackColor() const override;
  QColor disabledInactiveTrackColor() const override;
  QColor disabledSecondaryActiveTrackColor() const override;
  QColor activeTickMarkColor() const override;
  QColor inactiveTickMarkColor() const override;
  QColor disabledActiveTickMarkColor() const override;
  QColor disabledInactiveTickMarkColor() const override;
  QColor thumbColor() const override;
  QColor disabledThumbColor() const override;
  StateColor overlayColor() const override;
  std::shared_ptr<const SliderComponentShape> valueIndicatorShape() const override;
  TextStyle valueIndicatorTextStyle() const override;

 private:
  // Read from the theme the first time it is needed, then kept.
  const ColorScheme& cs() const;
  ControlTheme theme_;
  mutable std::optional<ColorScheme> colors_;
};
