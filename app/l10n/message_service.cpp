/*
 * Maps locale names to message tables and looks up texts for the current locale. registerFinder()
 * fills the registry; message() resolves the current locale through tableFor(), which tries the
 * forms listed by verifiedLocale() and remembers the last result. Where no table or entry is
 * found, the caller's default text is returned, so lookups before any registration still yield a
 * text.
 */
#include "app/l10n/message_service.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // The character is taken as unsigned because tolower is undefined for negative values other than
  // EOF.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string upper(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

bool isSeparator(char c) { return c == '_' || c == '-'; }

// Position of a "_" or "-" at the third or fourth place, or npos.
std::size_t separatorAt(std::string_view name) {
  if (name.size() > 2 && isSeparator(name[2])) return 2;
  if (name.size() > 3 && isSeparator(name[3])) return 3;
  return std::string_view::npos;
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kDeprecatedLanguages{{
    {"iw", "he"}, {"in", "id"}, {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"}}};

// The form with its language part replaced by the current code, when the part is deprecated.
std::optional<std::string> withReplacedLanguage(std::string_view name) {
  // "iw_IL" becomes "he_IL": the separator and all that follows it are kept.
  auto language = MessageService::shortLocale(name);
  if (!language) return std::nullopt;
  auto replacement = MessageService::replacementLanguage(*language);
  if (!replacement) return std::nullopt;
  const auto sep = separatorAt(name);
  return sep == std::string_view::npos ? *replacement
                                       : *replacement + std::string(name.substr(sep));
}

}  // namespace

MessageService& MessageService::instance() {
  static MessageService service;
  return service;
}

// Joins with "_" and raises a rest of up to three characters to upper case: "zh-cn" becomes
// "zh_CN", while "zh-Hans" becomes "zh_Hans". The language part keeps its case, and names of up to
// four characters come back unchanged.
std::string MessageService::canonicalizedLocale(std::string_view name) {
  if (name.size() <= 4) return std::string(name);
  const auto sep = separatorAt(name);
  if (sep == std::string_view::npos) return std::string(name);
  const auto rest = name.substr(sep + 1);
  return std::string(name.substr(0, sep)) + "_" +
         (rest.size() < 4 ? upper(rest) : std::string(rest));
}

// "zh_CN" gives "zh" and "EN" gives "en"; a longer name without a separator in place, such as
// "english", gives nothing.
std::optional<std::string> MessageService::shortLocale(std::string_view name) {
  const auto sep = separatorAt(name);
  if (sep != std::string_view::npos) return lower(name.substr(0, sep));
  if (name.size() == 2 || name.size() == 3) return lower(name);
  return std::nullopt;
}

std::optional<std::string> MessageService::replacementLanguage(std::string_view language) {
  const auto code = lower(language);
  for (const auto& [old, current] : kDeprecatedLanguages) {
    if (code == old) return std::string(current);
  }
  return std::nullopt;
}

// The order of the forms is the order of preference. "iw-il" is tried as "iw-il", "iw_IL", "iw",
// "he-il", "he_IL", "he" and at last "fallback".
std::optional<std::string> MessageService::verifiedLocale(std::string_view name,
                                                          const LocaleTest& test) {
  std::vector<std::string> forms{std::string(name), canonicalizedLocale(name)};
  if (auto language = shortLocale(name)) forms.push_back(*language);
  // The count is fixed beforehand because the loop appends to the same vector; replaced forms are
  // not to be processed again.
  const std::size_t plain = forms.size();
  for (std::size_t i = 0; i < plain; ++i) {
    if (auto replaced = withReplacedLanguage(forms[i])) forms.push_back(*replaced);
  }
  forms.emplace_back("fallback");
  for (const auto& form : forms) {
    if (test(form)) return form;
  }
  return std::nullopt;
}

void MessageService::createRegistry() {
  if (!registry_) registry_.emplace();
}

void MessageService::registerFinder(std::string_view name, const TableFinder& finder) {
  createRegistry();
  // The first table registered for a name stays, and the finder is not asked again.
  if (registry_->contains(name)) return;
  const auto canonical = canonicalizedLocale(name);
  // The finder is asked for the canonical form, but the table is stored under both spellings. Only
  // the pointer is kept, so the table must outlive its registration.
  if (const MessageLookup* table = finder(canonical)) {
    registry_->emplace(std::string(name), table);
    registry_->emplace(canonical, table);
    // A new table can change how the remembered name resolves, even one that had found nothing.
    lastLocale_.reset();
  }
}

const MessageLookup* MessageService::tableFor(std::string_view name) {
  if (!registry_) return nullptr;
  // A failed lookup is remembered as well, as a null table.
  if (lastLocale_ && *lastLocale_ == name) return lastTable_;
  const auto resolved =
      verifiedLocale(name, [this](std::string_view form) { return registry_->contains(form); });
  lastLocale_ = std::string(name);
  // The resolved form has just passed the registry test, so find() cannot miss.
  lastTable_ = resolved ? registry_->find(*resolved)->second : nullptr;
  return lastTable_;
}

std::string MessageService::message(std::string_view defaultText, std::string_view key,
                                    std::span<const MessageArg> args) {
  const MessageLookup* table = tableFor(currentLocale_);
  if (!table) return std::string(defaultText);
  // Without a key the default text itself serves as the key.
  if (key.empty()) key = defaultText;
  const Message* entry = table->find(key);
  if (!entry) return std::string(defaultText);
  // Throws when the argument count does not fit the entry; the default-text returns above do not
  // check it.
  return entry->evaluate(args);
}

void MessageService::reset() {
  currentLocale_.clear();
  registry_.reset();
  // The remembered table must go with the registry, or the next lookup of the same name could
  // still return it.
  lastLocale_.reset();
  lastTable_ = nullptr;
}
