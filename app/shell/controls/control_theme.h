#pragma once

#include <QColor>

#include "app/shell/controls/color_scheme.h"
#include "app/shell/controls/slider_style.h"
#include "app/shell/controls/text_style.h"

class QWidget;

enum class TargetPlatform { android, fuchsia, iOS, linux, macOS, windows };

// How focus moves: by Tab (traditional) or by arrow keys (directional).
enum class NavigationMode { traditional, directional };

// The application theme and the environment the controls read while they build.
struct ControlTheme {
  ColorScheme colorScheme;
  // Selects the third-generation default style sets.
  bool useThirdGenerationDefaults = false;
  SliderStyle sliderTheme;
  TextStyle bodyLarge;
  TextStyle labelMedium;
  QColor textSelectionColor;
  TargetPlatform platform;
  NavigationMode navigationMode = NavigationMode::traditional;
  double textScaleFactor = 1.0;

  ControlTheme();

  // The theme installed on `widget` or its nearest ancestor, else the default theme.
  static ControlTheme of(const QWidget* widget);
  // Makes `theme` the environment of `scope` and its descendants.
  static void install(QWidget* scope, const ControlTheme& theme);
};
