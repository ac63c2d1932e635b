/*
 * Maps a locale name to a compiled table and registers that table with the message service. The
 * name is resolved twice: initializeMessages narrows "zh_CN" to "zh", and the finder it hands over
 * resolves the name it is given again before findExact picks the table.
 */
#include "app/l10n/messages_all.h"

#include <optional>
#include <string>

#include "app/l10n/message_service.h"

namespace {

// The languages compiled into the program; their loaders have nothing to wait for.
bool isDeferredLibrary(std::string_view name) { return name == "en" || name == "zh"; }

}  // namespace

// The names here must match isDeferredLibrary, or a language accepted there would have no table.
const MessageLookup* findExact(std::string_view localeName) {
  if (localeName == "en") return &englishMessages();
  if (localeName == "zh") return &chineseMessages();
  return nullptr;
}

bool messagesExistFor(std::string_view localeName) {
  try {
    return findExact(localeName) != nullptr;
  } catch (const std::exception&) {
    return false;
  }
}

const MessageLookup* findGeneratedMessagesFor(std::string_view localeName) {
  const auto actual = MessageService::verifiedLocale(localeName, messagesExistFor);
  return actual ? findExact(*actual) : nullptr;
}

bool initializeMessages(std::string_view localeName) {
  const auto available = MessageService::verifiedLocale(localeName, isDeferredLibrary);
  if (!available) return false;
  auto& service = MessageService::instance();
  // registerFinder needs a registry, and creating one just once keeps earlier registrations.
  if (!service.hasRegistry()) service.createRegistry();
  service.registerFinder(*available, findGeneratedMessagesFor);
  return true;
}
