/*
 * Asks the window's own table for the current language first, then the service, which falls back
 * to the English text.
 */
#include "app/l10n/window_text.h"

std::string windowTextOf(std::string_view english, std::string_view key,
                         std::span<const MessageArg> args) {
  MessageService& service = MessageService::instance();
  if (const MessageLookup* table = service.tableFor(service.currentLocale())) {
    if (const Message* text = windowTextsOf(*table).find(key)) return text->evaluate(args);
  }
  return service.message(english, key, args);
}
