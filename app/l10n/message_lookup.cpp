/*
 * Builds lookup tables over the constant catalogue rows and renders their messages. Each shared
 * table is a function-local static, made on the first call and then handed out by reference.
 */
#include "app/l10n/message_lookup.h"

#include <stdexcept>

namespace {

void appendArg(std::string& out, const MessageArg& arg) {
  if (const auto* n = std::get_if<std::int64_t>(&arg)) {
    out += std::to_string(*n);
  } else {
    out += std::get<std::string>(arg);
  }
}

}  // namespace

std::string Message::evaluate(std::span<const MessageArg> args) const {
  // Fixed texts are checked too. The exact count is what keeps the index below in range, provided
  // the template uses only arguments below argCount.
  if (args.size() != entry_->argCount) {
    throw MessageArgumentError("message " + std::string(entry_->key) + " takes " +
                               std::to_string(entry_->argCount) + " arguments, got " +
                               std::to_string(args.size()));
  }
  if (!isFunction()) return std::string(entry_->text);
  std::string out;
  // The parts "Page ", argument 0, " of ", argument 1 with 3 and 10 give "Page 3 of 10".
  for (const auto& part : parts_) {
    if (part.arg < 0) {
      out += part.literal;
    } else {
      appendArg(out, args[static_cast<std::size_t>(part.arg)]);
    }
  }
  return out;
}

MessageLookup::MessageLookup(std::string localeName,
                             std::span<const l10n_tables::CatalogueEntry> entries)
    : localeName_(std::move(localeName)) {
  const auto parts = l10n_tables::templateParts();
  messages_.reserve(entries.size());
  // The keys are views into the rows, which must outlive the table. For a duplicate key the first
  // row stays.
  for (const auto& entry : entries) messages_.emplace(entry.key, Message(entry, parts));
}

const Message* MessageLookup::find(std::string_view key) const {
  auto it = messages_.find(key);
  return it == messages_.end() ? nullptr : &it->second;
}

const MessageLookup& englishMessages() {
  static const MessageLookup table("en", l10n_tables::englishEntries());
  return table;
}

const MessageLookup& chineseMessages() {
  static const MessageLookup table("zh", l10n_tables::chineseEntries());
  return table;
}

// A table of any name other than "en" gets the Chinese window texts.
const MessageLookup& windowTextsOf(const MessageLookup& localeTable) {
  if (localeTable.localeName() == "en") {
    static const MessageLookup english("en", l10n_tables::englishWindowEntries());
    return english;
  }
  static const MessageLookup chinese("zh", l10n_tables::chineseWindowEntries());
  return chinese;
}
