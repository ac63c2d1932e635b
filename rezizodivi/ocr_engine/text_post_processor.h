#pragma once
// Rewrites recognised texts with the package's ordered list of literal replacements. The pattern
// file is a UTF-16 little-endian entry of "pattern<TAB>replacement" lines; every pair is applied
// in file order, each until its pattern no longer occurs, so later pairs see earlier results.
#include <string>
#include <utility>
#include <vector>

namespace ocr_engine {

class ResourceParser;

class TextPostProcessor {
 public:
  // 0 ready; -2 when the section is absent or rewriting is not enabled; -1 when the pattern file
  // is missing or malformed.
  int init(ResourceParser* parser);
  // 0, or -1 at the first bad line (pairs before it are kept). A pattern that is empty or occurs
  // in its own replacement would be replaced forever, so such a line is bad too.
  int load_patterns(const char16_t* data, long units);
  // Rewrites text in place; always 0.
  int process(std::u16string& text) const;

  bool enabled() const { return enabled_; }
  const std::vector<std::pair<std::u16string, std::u16string>>& patterns() const { return patterns_; }

 private:
  bool enabled_ = false;
  std::vector<std::pair<std::u16string, std::u16string>> patterns_;
};

}  // namespace ocr_engine
