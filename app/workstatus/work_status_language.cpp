#include "app/workstatus/work_status_language.h"

#include <optional>

#include "app/l10n/localization_scope.h"
#include "app/l10n/message_service.h"
#include "platform/navigator/navigator_key.h"

nav::NavigatorKey& workStatusNavigatorKey() {
  static nav::NavigatorKey key;
  return key;
}

namespace {

// The language of the scope above `context`; none without a scope.
std::optional<bool> scopeIsEnglish(const QObject* context) {
  const LocalizationScope* scope = context ? LocalizationScope::nearest(context) : nullptr;
  if (!scope) return std::nullopt;
  const std::string name = S::localeNameOf(scope->locale());
  return MessageService::shortLocale(name).value_or(name) == "en";
}

}  // namespace

bool workStatusIsEnglish() {
  return scopeIsEnglish(workStatusNavigatorKey().currentState()).value_or(false);
}

bool isEnglishContext(const QObject* context) {
  // A view being built may not hang in the window yet: it shows the window's language.
  return scopeIsEnglish(context).value_or(workStatusIsEnglish());
}
