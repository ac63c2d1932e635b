#include "app/workstatus/work_status_language.h"

#include "app/l10n/localization_scope.h"
#include "app/l10n/message_service.h"
#include "platform/navigator/navigator_key.h"

nav::NavigatorKey& workStatusNavigatorKey() {
  static nav::NavigatorKey key;
  return key;
}

bool isEnglishContext(const QObject* context) {
  const LocalizationScope* scope = context ? LocalizationScope::nearest(context) : nullptr;
  if (!scope) return false;
  const std::string name = S::localeNameOf(scope->locale());
  return MessageService::shortLocale(name).value_or(name) == "en";
}

bool workStatusIsEnglish() { return isEnglishContext(workStatusNavigatorKey().currentState()); }
