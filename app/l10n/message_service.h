// The engine's message-lookup facility: the registry of locale tables, the current locale name and
// the lookup that falls back to the caller's default text. Once per engine (process).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/l10n/message_lookup.h"

class MessageService {
 public:
  using LocaleTest = std::function<bool(std::string_view)>;
  using TableFinder = std::function<const MessageLookup*(std::string_view)>;

  static MessageService& instance();

  // "zh-cn" and "zh_CN" name one locale: a name longer than four characters with "_" or "-" at
  // its third or fourth place becomes the part before the sign, "_" and the part after it, the
  // latter upper-cased when shorter than four characters. Other names stay as they are.
  static std::string canonicalizedLocale(std::string_view name);
  // The language part, lower-cased: the two or three letters before a "_" or "-" at the third or
  // fourth place, or a whole name of two or three letters; none otherwise.
  static std::optional<std::string> shortLocale(std::string_view name);
  // The replacement of a deprecated language code ("iw" for "he"), or none.
  static std::optional<std::string> replacementLanguage(std::string_view language);
  // The first of the name, its canonical form, its language part, their replacements for
  // deprecated language codes and "fallback" that passes the test; none when no form passes.
  static std::optional<std::string> verifiedLocale(std::string_view name, const LocaleTest& test);

  const std::string& currentLocale() const { return currentLocale_; }
  void setCurrentLocale(std::string name) { currentLocale_ = std::move(name); }

  bool hasRegistry() const { return registry_.has_value(); }
  void createRegistry();
  // Does nothing when the name is registered; otherwise asks the finder for the table of the
  // name's canonical form and keeps it under the name and that form. Needs a registry.
  void registerFinder(std::string_view name, const TableFinder& finder);
  // The table registered for the locale name, resolved as verifiedLocale does; nullptr for none.
  const MessageLookup* tableFor(std::string_view name);

  // The text for a key in the current locale: the table's message applied to the arguments, or
  // the default text where no table or no entry answers. An empty key stands for the default.
  std::string message(std::string_view defaultText, std::string_view key,
                      std::span<const MessageArg> args);

  // Back to the state of a fresh engine; for tests that start engines one after another.
  void reset();

 private:
  std::string currentLocale_;
  std::optional<std::map<std::string, const MessageLookup*, std::less<>>> registry_;
  // The last locale name looked up and its table, so consecutive lookups don't resolve again.
  std::optional<std::string> lastLocale_;
  const MessageLookup* lastTable_ = nullptr;
};
