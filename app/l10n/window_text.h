// The texts of the catalogues that the accessor S does not read, by key: the window's language,
// or the English given here when no table holds the key.
#pragma once

#include <QString>
#include <initializer_list>
#include <string>
#include <string_view>

#include "app/l10n/message_service.h"

inline std::string windowText(std::string_view key, std::string_view english,
                              std::initializer_list<MessageArg> args = {}) {
  return MessageService::instance().message(english, key, {args.begin(), args.size()});
}

inline QString qWindowText(std::string_view key, std::string_view english,
                           std::initializer_list<MessageArg> args = {}) {
  return QString::fromStdString(windowText(key, english, args));
}
