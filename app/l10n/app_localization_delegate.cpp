/*
 * Accepts a locale by its language code alone. A deprecated code is replaced first, so "iw" is
 * compared as "he"; a code without a replacement is compared exactly as given.
 */
#include "app/l10n/app_localization_delegate.h"

#include "app/l10n/message_service.h"

const std::array<Locale, 2>& AppLocalizationDelegate::supportedLocales() {
  static const std::array<Locale, 2> locales{Locale{"en", {}, {}}, Locale{"zh", {}, {}}};
  return locales;
}

bool AppLocalizationDelegate::isSupported(const Locale& locale) const {
  const std::string language =
      MessageService::replacementLanguage(locale.languageCode).value_or(locale.languageCode);
  for (const auto& supported : supportedLocales()) {
    if (supported.languageCode == language) return true;
  }
  return false;
}
