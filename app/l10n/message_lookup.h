// One locale table: every message of one language by key, made once and never changed.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "app/l10n/catalogue_tables.h"

// An argument of a message function: a whole number (shown in decimal) or a text (inserted as is).
using MessageArg = std::variant<std::int64_t, std::string>;

// A fixed text or a message function. Holds views into the program's constant data.
class Message {
 public:
  Message(const l10n_tables::CatalogueEntry& entry, std::span<const l10n_tables::TemplatePart> parts)
      : entry_(&entry), parts_(parts.subspan(entry.firstPart, entry.partCount)) {}

  bool isFunction() const { return entry_->kind == l10n_tables::MessageKind::kFunction; }
  std::size_t argCount() const { return entry_->argCount; }
  // The fixed text, or a function's template with its {n} placeholders.
  std::string_view source() const { return entry_->text; }

  // Throws MessageArgumentError when the arguments don't fit the message.
  std::string evaluate(std::span<const MessageArg> args) const;

 private:
  const l10n_tables::CatalogueEntry* entry_;
  std::span<const l10n_tables::TemplatePart> parts_;
};

class MessageArgumentError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class MessageLookup {
 public:
  MessageLookup(std::string localeName, std::span<const l10n_tables::CatalogueEntry> entries);

  const std::string& localeName() const { return localeName_; }
  const std::unordered_map<std::string_view, Message>& messages() const { return messages_; }
  // The message of a key, or nullptr where this table lacks it.
  const Message* find(std::string_view key) const;

 private:
  std::string localeName_;
  std::unordered_map<std::string_view, Message> messages_;
};

// The engine's tables, each made on its first use and kept for the life of the engine.
const MessageLookup& englishMessages();
const MessageLookup& chineseMessages();
// The window texts of the locale table's language (window_text.h reads them), made on first use.
const MessageLookup& windowTextsOf(const MessageLookup& localeTable);
