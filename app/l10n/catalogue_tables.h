// The compiled form of catalogue.tsv: constant rows that the locale tables are built from in one
// pass. Templates are split at build time so that nothing is parsed at run time.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace l10n_tables {

enum class MessageKind : std::uint8_t { kText, kFunction };

// A literal piece (arg < 0) or the 0-based index of an argument.
struct TemplatePart {
  std::string_view literal;
  std::int8_t arg;
};

struct CatalogueEntry {
  std::string_view key;
  MessageKind kind;
  std::string_view text;  // the fixed text, or the template as written in the catalogue
  std::uint16_t firstPart;
  std::uint8_t partCount;
  std::uint8_t argCount;
};

std::span<const TemplatePart> templateParts();
std::span<const CatalogueEntry> englishEntries();
std::span<const CatalogueEntry> chineseEntries();
// The texts the windows need beyond the catalogue, kept apart from its locale tables.
std::span<const CatalogueEntry> englishWindowEntries();
std::span<const CatalogueEntry> chineseWindowEntries();

}  // namespace l10n_tables
