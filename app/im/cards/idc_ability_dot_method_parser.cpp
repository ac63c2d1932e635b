#include "app/im/cards/idc_ability_dot_method_parser.h"

#include <exception>

#include "app/services/log_util.h"

namespace {

bool isWord(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// "key.method": one or more word characters on both sides of one ".".
bool splitKeyMethod(const std::string& text, size_t from, size_t to, std::string& key,
                    std::string& method) {
  size_t dot = std::string::npos;
  for (size_t i = from; i < to; ++i) {
    if (text[i] == '.') {
      if (dot != std::string::npos) return false;
      dot = i;
    } else if (!isWord(text[i])) {
      return false;
    }
  }
  if (dot == std::string::npos || dot == from || dot + 1 == to) return false;
  key = text.substr(from, dot - from);
  method = text.substr(dot + 1, to - dot - 1);
  return true;
}

std::string resolve(const std::optional<std::string>& text, const DCContentMap& contents,
                    bool* flag, int depth);

std::optional<std::string> valueOf(const DotMethodMatch& match, const DCContentMap& contents,
                                   int depth) {
  std::optional<std::string> value;
  const auto found = contents.find(match.key);
  if (found != contents.end() && found->second) {
    value = found->second->getValueWithMethodName(match.method);
    if (value && !value->empty() && depth + 1 < kMaxDotMethodDepth) {
      value = resolve(value, contents, nullptr, depth + 1);
    }
  }
  if (!value && match.defaultPart) value = match.defaultPart;
  return value;
}

std::string resolve(const std::optional<std::string>& text, const DCContentMap& contents,
                    bool* flag, int depth) {
  if (flag) *flag = false;
  if (!text || text->empty()) return "";
  const auto matches = IDCAbilityDotMethodParser::findMatches(*text);
  if (matches.empty()) return *text;
  std::string out = *text;
  std::vector<std::pair<const DotMethodMatch*, std::string>> values;
  for (const auto& match : matches) {
    if (flag) *flag = true;
    try {
      values.emplace_back(&match, valueOf(match, contents, depth).value_or(""));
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
  std::vector<DotMethodMatch> out;
  size_t pos = 0;
  while ((pos = text.find("${", pos)) != std::string::npos) {
    const size_t body = pos + 2;
    // The body runs to the first "}", and may not cross a line feed, a tab
    // or the start of another expression.
    size_t end = body;
    while (end < text.size() && text[end] != '}' && text[end] != '\n' && text[end] != '\t' &&
           !(text[end] == '$' && end + 1 < text.size() && text[end + 1] == '{')) {
      ++end;
    }
    if (end >= text.size() || text[end] != '}') {
      pos = body;
      continue;
    }
    DotMethodMatch match;
    match.start = pos;
    match.end = end + 1;
    const size_t bar = text.rfind('|', end);
    bool ok = false;
    if (bar != std::string::npos && bar >= body) {
      if (bar > body && splitKeyMethod(text, bar + 1, end, match.key, match.method)) {
        match.defaultPart = text.substr(body, bar - body);
        ok = true;
      }
    } else {
      ok = splitKeyMethod(text, body, end, match.key, match.method);
    }
    if (ok) {
      out.push_back(std::move(match));
      pos = end + 1;
    } else {
      pos = body;
    }
  }
  return out;
}

std::string IDCAbilityDotMethodParser::parseDotMethodAttr(const std::optional<std::string>& text,
                                                          const DCContentMap& contents) {
  return resolve(text, contents, nullptr, 0);
}

std::string IDCAbilityDotMethodParser::parseDotMethodAttrWithDotMethodSyntax(
    const std::optional<std::string>& text, const DCContentMap& contents, bool* flag) {
  return resolve(text, contents, flag, 0);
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
