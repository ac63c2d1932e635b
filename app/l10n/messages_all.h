// Locale loading of the catalogue: which locale names have a table and how a table is registered
// with the message service.
#pragma once

#include <string_view>

#include "app/l10n/message_lookup.h"

// Finds the supported name ("en" or "zh") for the locale name and registers its table with the
// message service; false, registering nothing, when the name has no supported form.
bool initializeMessages(std::string_view localeName);

// The table for the supported form of the name, or nullptr.
const MessageLookup* findGeneratedMessagesFor(std::string_view localeName);
// Whether findExact gives a table for the name; never throws.
bool messagesExistFor(std::string_view localeName);
// "en" gives the English table, "zh" the Chinese one, exactly and with case; others nullptr.
const MessageLookup* findExact(std::string_view localeName);
