/*
 * Loads the accessor and passes its lookups on to the message service. S::load registers the
 * table, sets the engine's locale and stores the accessor that S::current returns, while S::of and
 * S::maybeOf take theirs from the nearest scope.
 */
#include "app/l10n/s.h"


#include "app/l10n/localization_scope.h"
#include "app/l10n/message_service.h"
#include "app/l10n/messages_all.h"

namespace {

// Built on first use and empty until S::load fills it; resetForTest empties it again.
std::optional<S>& currentAccessor() {
  static std::optional<S> accessor;
  return accessor;
}

}  // namespace

std::string Locale::toString() const {
  std::string out = languageCode;
  if (scriptCode) out += "_" + *scriptCode;
  if (countryCode) out += "_" + *countryCode;
  return out;
}

S S::of(const QObject* context) {
  if (auto accessor = maybeOf(context)) return *accessor;
  throw NoLocalizationScopeError("S::of: no localisation scope above this view");
}

std::optional<S> S::maybeOf(const QObject* context) {
  const LocalizationScope* scope = LocalizationScope::nearest(context);
  if (!scope) return std::nullopt;
  return scope->accessor();
}

S S::current() {
  const auto& accessor = currentAccessor();
  if (!accessor) throw AccessorNotLoadedError("S::current read before the localisations loaded");
  return *accessor;
}

std::string S::localeNameOf(const Locale& locale) {
  // With language "zh" and an empty country, toString would give "zh_"; this branch gives "zh" and
  // leaves out a script code too.
  const bool emptyCountry = locale.countryCode && locale.countryCode->empty();
  const std::string name = emptyCountry ? locale.languageCode : locale.toString();
  return MessageService::canonicalizedLocale(name);
}

S S::load(const Locale& locale) {
  const std::string name = localeNameOf(locale);
  // A locale without a table still loads: every text is then its English default.
  initializeMessages(name);
  // The full name is set, such as "zh_CN"; the lookup resolves it to the table itself.
  MessageService::instance().setCurrentLocale(name);
  currentAccessor() = S();
  return *currentAccessor();
}

void S::resetForTest() { currentAccessor().reset(); }

std::string S::message(std::string_view defaultText, std::string_view key,
                       std::span<const MessageArg> args) {
  return MessageService::instance().message(defaultText, key, args);
}
