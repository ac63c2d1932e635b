/*
 * Loads ordered literal replacement pairs from a package and applies them to recognised texts in
 * place. init reads the config section and passes the units of the pattern entry to load_patterns,
 * which appends to patterns_. process only reads that list, and it leaves the text alone unless
 * init has set enabled_ and kept it set.
 */
#include "rezizodivi/ocr_engine/text_post_processor.h"

#include "rezizodivi/ocr_engine/config_parser.h"
#include "rezizodivi/ocr_engine/resource_parser.h"
#include "rezizodivi/ocr_engine/util/ocr_log.h"
#include "rezizodivi/ocr_engine/util/u16util.h"

namespace ocr_engine {

namespace {
constexpr int kLineCapacity = 1024;
}  // namespace

int TextPostProcessor::init(ResourceParser* parser) {
  long length = 0;
  const char* text = parser ? parser->get_buff_by_tag("config", length) : nullptr;
  ConfigParser config;
  if (text == nullptr || config.init(text, length, "TEXTPOSTPROCESS") != 0) return -2;
  OCR_LOGI("[OCR][INFO][%s:26]init TextPostProcessor");
  // enabled_ is already true from here on when the config says so, which is why the failure paths
  // below reset it. Otherwise process would go on to apply whatever pairs had been loaded before
  // the error.
  int has = config.get_value("enable", enabled_);
  OCR_LOGI("[OCR][INFO][%s:29]ConfigParser: has_conf:%d enable:%s", has, enabled_ ? "true" : "false");
  std::string pattern_file;
  has = config.get_value("pattern_file", &pattern_file);
  OCR_LOGI("[OCR][INFO][%s:31]ConfigParser: has_conf:%d pattern_file:%s", has, pattern_file.c_str());
  if (!enabled_) {
    OCR_LOGI("[OCR][INFO][%s:37]TextPostProcessor is not enabled");
    return -2;
  }
  if (pattern_file.empty()) {
    OCR_LOGE("[OCR][ERROR][%s:42]pattern_file path is not given");
    enabled_ = false;
    return -1;
  }
  long bytes = 0;
  const char* entry = parser->get_buff_by_tag(pattern_file.c_str(), bytes);
  if (entry == nullptr) {
    OCR_LOGE("[OCR][ERROR][%s:50]pattern_file not found");
    enabled_ = false;
    return -1;
  }
  // The entry may sit at an odd offset of the package, so its units are copied out.
  const std::u16string units = u16util::utf16le_entry_text(entry, bytes);
  if (load_patterns(units.data(), long(units.size())) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:59]load pattern failed");
    enabled_ = false;
    return -1;
  }
  return 0;
}

int TextPostProcessor::load_patterns(const char16_t* data, long units) {
  const char16_t* cursor = data;
  long remaining = units;
  char16_t line[kLineCapacity];
  while (u16util::read_mem_line(cursor, remaining, line, kLineCapacity) == 1) {
    std::u16string text(line);
    u16util::trim(text, u"\n");
    if (text.empty()) continue;
    std::vector<std::u16string> fields;
    u16util::split_string(text, u"\t", &fields);
    // The second field is read only once the count is known to be 2. A line that turns a into ba
    // is refused, because a would become ba, then bba, and so on.
    const bool endless = fields.size() == 2 &&
                         (fields[0].empty() || fields[1].find(fields[0]) != std::u16string::npos);
    if (fields.size() != 2 || endless) {
      OCR_LOGE("[OCR][ERROR][%s:80]bad line: [%s]", u16util::utf16le_to_utf8(text).c_str());
      return -1;
    }
    patterns_.emplace_back(fields[0], fields[1]);
  }
  return 0;
}

int TextPostProcessor::process(std::u16string& text) const {
  if (!enabled_) return 0;
  // The search restarts at the beginning after every replacement, so text joined by one is matched
  // again: with aa to a, aaaa goes to aaa, aa and a.
  for (const auto& [pattern, replacement] : patterns_) {
    // Loaded patterns are never empty and never inside their replacement, so each replacement
    // shortens the text or removes an occurrence for good and the loop ends.
    for (size_t at = text.find(pattern); at != std::u16string::npos; at = text.find(pattern))
      text.replace(at, pattern.size(), replacement);
  }
  return 0;
}

}  // namespace ocr_engine
