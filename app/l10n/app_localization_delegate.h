// The delegate through which a localisation scope loads the accessor S.
#pragma once

#include <array>

#include "app/l10n/locale.h"
#include "app/l10n/s.h"

class AppLocalizationDelegate {
 public:
  // In this order; bare language codes.
  static const std::array<Locale, 2>& supportedLocales();

  // True when the language code, after the replacement of deprecated codes, is "en" or "zh";
  // script and country are not compared.
  bool isSupported(const Locale& locale) const;
  S load(const Locale& locale) const { return S::load(locale); }
  // A loaded accessor is never rebuilt when the delegate is replaced.
  bool shouldReload(const AppLocalizationDelegate&) const { return false; }
};
