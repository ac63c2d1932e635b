#pragma once
// Dot-method expressions in card attributes: "${" [default "|"] key "." method "}"
// is replaced by the value that the content under `key` gives for `method`.
// The default part never holds "}" or "${", so two expressions on one line
// stay apart, and resolution of values that hold expressions stops at
// kMaxDotMethodDepth, so a content that names itself cannot loop.
#include <optional>
#include <string>
#include <vector>

#include "app/im/cards/dc_attr_event_basic.h"

inline constexpr int kMaxDotMethodDepth = 8;

struct DotMethodMatch {
  size_t start = 0;
  size_t end = 0;                          // one past the closing "}"
  std::optional<std::string> defaultPart;  // without its closing "|"
  std::string key;
  std::string method;
};

class IDCAbilityDotMethodParser {
 public:
  // Every expression of the text, left to right, not overlapping.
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
