#include "app/im/cards/idc_ability_dot_method_parser.h"

#include <exception>

#include "app/services/log_util.h"

namespace {

bool isWord(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Bytes of nested values one read may still substitute.
struct ExpansionBudget {
  size_t left = kMaxDotMethodExpansion;
};

std::string resolve(const std::optional<std::string>& text, const DCContentMap& contents,
                    bool* flag, int depth, ExpansionBudget& budget);

// The value of one match; none when it is to stay as written.
std::optional<std::string> valueOf(const DotMethodMatch& match, const DCContentMap& contents,
                                   int depth, ExpansionBudget& budget) {
  std::optional<std::string> value;
  const auto found = contents.find(match.key);
  if (found != contents.end() && found->second) {
    value = found->second->getValueWithMethodName(match.method);
    // Values inside values are charged to the read's budget.
    if (value && depth > 0) {
      if (value->size() > budget.left) return std::nullopt;
      budget.left -= value->size();
    }
    if (value && !value->empty() && depth + 1 < kMaxDotMethodDepth) {
      value = resolve(value, contents, nullptr, depth + 1, budget);
    }
  }
  if (!value && match.defaultPart) value = match.defaultPart;
  return value ? value : std::string();
}

std::string resolve(const std::optional<std::string>& text, const DCContentMap& contents,
                    bool* flag, int depth, ExpansionBudget& budget) {
  if (flag) *flag = false;
  if (!text || text->empty()) return "";
  const auto matches = IDCAbilityDotMethodParser::findMatches(*text);
  if (matches.empty()) return *text;
  std::string out = *text;
  std::vector<std::pair<const DotMethodMatch*, std::string>> values;
  for (const auto& match : matches) {
    if (flag) *flag = true;
    try {
      if (auto value = valueOf(match, contents, depth, budget)) {
        values.emplace_back(&match, std::move(*value));
      }
    } catch (const std::exception& e) {
      LogUtil::error("DCAbilityDotMethod[DC_CONTENT]", e.what());
    }
  }
  for (auto it = values.rbegin(); it != values.rend(); ++it) {
    out.replace(it->first->start, it->first->end - it->first->start, it->second);
  }
  return out;
}

}  // namespace

std::vector<DotMethodMatch> IDCAbilityDotMethodParser::findMatches(const std::string& text) {
  const size_t n = text.size();
  // wordEnd[i]: one past the run of word characters that starts at i (i itself when none).
  std::vector<size_t> wordEnd(n + 1, n);
  for (size_t i = n; i-- > 0;) wordEnd[i] = isWord(text[i]) ? wordEnd[i + 1] : i;
  // The end of "key.method}" when it starts at i: one past its "}", or 0.
  auto tailEnd = [&](size_t i) -> size_t {
    if (i >= n || wordEnd[i] == i) return 0;
    const size_t dot = wordEnd[i];
    if (dot >= n || text[dot] != '.' || wordEnd[dot + 1] == dot + 1) return 0;
    const size_t close = wordEnd[dot + 1];
    return close < n && text[close] == '}' ? close + 1 : 0;
  };
  // lastBar[i]: the last "|" before i that "key.method}" follows, found
  // without crossing a line feed or tab; npos when there is none.
  std::vector<size_t> lastBar(n + 1, std::string::npos);
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\t') {
      lastBar[i + 1] = std::string::npos;
    } else {
      lastBar[i + 1] = c == '|' && tailEnd(i + 1) ? i : lastBar[i];
    }
  }
  // lineEnd[i]: the first line feed or tab at or after i (n when none).
  std::vector<size_t> lineEnd(n + 1, n);
  for (size_t i = n; i-- > 0;) lineEnd[i] = text[i] == '\n' || text[i] == '\t' ? i : lineEnd[i + 1];

  std::vector<DotMethodMatch> out;
  size_t pos = 0;
  while ((pos = text.find("${", pos)) != std::string::npos) {
    const size_t body = pos + 2;
    DotMethodMatch match;
    match.start = pos;
    size_t keyAt = body;
    // The greedy default part ends at the last fitting "|" of the line; it
    // holds at least one character before that "|".
    const size_t bar = body < n ? lastBar[lineEnd[body]] : std::string::npos;
    if (bar != std::string::npos && bar > body) {
      match.defaultPart = text.substr(body, bar - body);
      keyAt = bar + 1;
    }
    match.end = tailEnd(keyAt);
    if (!match.end) {
      pos = body;
      continue;
    }
    const size_t dot = wordEnd[keyAt];
    match.key = text.substr(keyAt, dot - keyAt);
    match.method = text.substr(dot + 1, match.end - 1 - (dot + 1));
    pos = match.end;
    out.push_back(std::move(match));
  }
  return out;
}

std::string IDCAbilityDotMethodParser::parseDotMethodAttr(const std::optional<std::string>& text,
                                                          const DCContentMap& contents) {
  ExpansionBudget budget;
  return resolve(text, contents, nullptr, 0, budget);
}

std::string IDCAbilityDotMethodParser::parseDotMethodAttrWithDotMethodSyntax(
    const std::optional<std::string>& text, const DCContentMap& contents, bool* flag) {
  ExpansionBudget budget;
  return resolve(text, contents, flag, 0, budget);
}

DCContentPtr IDCAbilityDotMethodParser::findMsgContentByName(const std::optional<std::string>& text,
                                                             const DCContentMap& contents) {
  if (!text || text->empty() || contents.empty()) return nullptr;
  const auto matches = findMatches(*text);
  if (matches.empty()) {
    const auto found = contents.find(*text);
    return found == contents.end() ? nullptr : found->second;
  }
  const auto& first = matches.front();
  if (first.method != "object" && first.method != "contents") return nullptr;
  const auto found = contents.find(first.key);
  return found == contents.end() ? nullptr : found->second;
}

std::vector<DCContentPtr> IDCAbilityDotMethodParser::findMsgContentListByName(
    const std::optional<std::string>& text, const DCContentMap& contents) {
  std::vector<DCContentPtr> out;
  if (!text || text->empty() || contents.empty()) return out;
  auto lookup = [&](const std::string& key) -> DCContentPtr {
    const auto found = contents.find(key);
    return found == contents.end() ? nullptr : found->second;
  };
  size_t start = 0;
  for (;;) {
    const size_t comma = text->find(',', start);
    const std::string piece =
        text->substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const auto matches = findMatches(piece);
    if (matches.empty()) {
      out.push_back(lookup(piece));
    } else {
      for (const auto& m : matches) out.push_back(lookup(m.key));
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

DCContentPtr IDCAbilityDotMethodParser::getDCContentWithDiffKey(
    const std::optional<std::string>& text, const DCContentMap& contents) {
  if (!text || text->empty()) return nullptr;
  for (const auto& m : findMatches(*text)) {
    const auto found = contents.find(m.key);
    if (found != contents.end()) return found->second;
  }
  return nullptr;
}
