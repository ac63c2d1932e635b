// The localisation accessor: every user-visible text of the app by key, in the engine's current
// language, with a built-in English default.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/l10n/locale.h"
#include "app/l10n/message_lookup.h"

class QObject;

// S::current before the first load.
class AccessorNotLoadedError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// S::of for a view without a localisation scope that loaded the accessor.
class NoLocalizationScopeError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Stateless: every instance answers alike because each lookup reads the engine's current locale,
// so code without an instance may use a fresh S().
class S {
 public:
  // The accessor loaded by the nearest localisation scope above the view.
  static S of(const QObject* context);
  static std::optional<S> maybeOf(const QObject* context);
  // The accessor of the last load; throws AccessorNotLoadedError before the first one.
  static S current();
  // Registers the locale's table, makes it the current locale and returns the new accessor.
  static S load(const Locale& locale);
  // The locale name that load uses: the bare language code when the country code is present but
  // empty, else the locale's text form; canonicalised.
  static std::string localeNameOf(const Locale& locale);

  // Forgets the current accessor; with MessageService::reset a fresh engine, for tests.
  static void resetForTest();

#include "app/l10n/s_members.inc"

 private:
  static std::string message(std::string_view defaultText, std::string_view key,
                             std::span<const MessageArg> args);
};
