#pragma once
// Dot-method expressions in card attributes: "${" [default "|"] key "." method "}"
// is replaced by the value that the content under `key` gives for `method`.
// Matches follow the pattern \$\{([^\n\t]+\|)?(\w+)\.(\w+)\} (ASCII word
// characters): the default part is greedy and may hold "}" and "${", so an
// expression runs to the end of a later one on its line that has a default
// part. Resolution of values that hold expressions stops at
// kMaxDotMethodDepth, so a content that names itself cannot loop, and one
// read substitutes at most kMaxDotMethodExpansion bytes of nested values
// (an expression past that stays as written), so contents that name each
// other several times cannot multiply without bound.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/im/cards/dc_attr_event_basic.h"

inline constexpr int kMaxDotMethodDepth = 8;
inline constexpr size_t kMaxDotMethodExpansion = size_t{1} << 20;

struct DotMethodMatch {
  size_t start = 0;
  size_t end = 0;                          // one past the closing "}"
  std::optional<std::string> defaultPart;  // without its closing "|"
  std::string key;
  std::string method;
};

class IDCAbilityDotMethodParser {
 public:
  // Every match of the pattern in the text, left to right, not overlapping.
  static std::vector<DotMethodMatch> findMatches(const std::string& text);
  static std::string parseDotMethodAttr(const std::optional<std::string>& text,
                                        const DCContentMap& contents);
  // `flag`, when given, tells whether the text held an expression.
  static std::string parseDotMethodAttrWithDotMethodSyntax(const std::optional<std::string>& text,
                                                           const DCContentMap& contents,
                                                           bool* flag);
  static DCContentPtr findMsgContentByName(const std::optional<std::string>& text,
                                           const DCContentMap& contents);
  // One entry per reference, none for a missing content.
  static std::vector<DCContentPtr> findMsgContentListByName(const std::optional<std::string>& text,
                                                            const DCContentMap& contents);
  static DCContentPtr getDCContentWithDiffKey(const std::optional<std::string>& text,
                                              const DCContentMap& contents);
};
