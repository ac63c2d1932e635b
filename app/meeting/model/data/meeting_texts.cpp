/*
 * Passes lookups to the shared MessageService, which takes the English default before the key.
 */
#include "app/meeting/model/data/meeting_texts.h"

#include "app/l10n/message_service.h"

std::string MeetingTexts::text(const std::string& key, const std::string& english) {
  return MessageService::instance().message(english, key, {});
}
