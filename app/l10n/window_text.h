// The texts of the catalogues that the accessor S does not read, by key or through WindowTexts:
// the window's language, or the English given here when no table holds the key. A key of the
// catalogue answers from the engine's locale table; the texts the windows need beyond it answer
// from a table of their own in the same language, so that the locale tables hold the catalogue's
// keys alone.
#pragma once

#include <QString>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "app/l10n/message_service.h"

// `english` is the whole text, its arguments already in place.
std::string windowTextOf(std::string_view english, std::string_view key,
                         std::span<const MessageArg> args);

inline std::string windowText(std::string_view key, std::string_view english,
                              std::initializer_list<MessageArg> args = {}) {
  return windowTextOf(english, key, {args.begin(), args.size()});
}

inline QString qWindowText(std::string_view key, std::string_view english,
                           std::initializer_list<MessageArg> args = {}) {
  return QString::fromStdString(windowText(key, english, args));
}

// The window texts that the views read by name, one member per key, each in the window's
// language like a member of S. They live apart from S, whose members are the catalogue's keys
// alone; stateless, so a fresh WindowTexts() answers like any other.
class WindowTexts {
 public:
#include "app/l10n/window_text_members.inc"
};
