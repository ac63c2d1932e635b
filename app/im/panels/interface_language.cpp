/*
 * Cuts the locale down to its bare language code, maps that through MessageService and compares
 * the result with "en".
 */
#include "app/im/panels/interface_language.h"

#include <string>

#include "app/l10n/localization_scope.h"
#include "app/l10n/message_service.h"

namespace {

// "en_US" and "en-GB" both give "en"; without a separator substr keeps the whole string.
std::string languageOf(const std::string& locale) {
  const std::string code = locale.substr(0, locale.find_first_of("_-"));
  return MessageService::replacementLanguage(code).value_or(code);
}

}  // namespace

bool isEnglishInterface(const QObject* context) {
  if (const auto* scope = LocalizationScope::nearest(context))
    return languageOf(scope->locale().languageCode) == "en";
  return languageOf(MessageService::instance().currentLocale()) == "en";
}
