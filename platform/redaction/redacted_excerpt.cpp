// Excerpts of raw text for the log: found and masked on the bytes themselves, so that no
// size or nesting of the text reaches a parser.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "platform/redaction/log_redaction.h"

namespace {

constexpr char kMask[] = "***";

// Where the string token starting at `at` (a quote) ends: past its closing quote, or the end.
size_t stringEnd(std::string_view text, size_t at) {
  for (size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return text.size();
}

// Where the JSON value starting at `at` ends: a string, a bracketed structure (strings in it
// skipped), or a bare token up to the next separator.
size_t valueEnd(std::string_view text, size_t at) {
  if (at >= text.size()) return at;
  if (text[at] == '"') return stringEnd(text, at);
  if (text[at] == '{' || text[at] == '[') {
    int depth = 0;
    for (size_t i = at; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '"') {
        i = stringEnd(text, i) - 1;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if ((c == '}' || c == ']') && --depth == 0) {
        return i + 1;
      }
    }
    return text.size();
  }
  size_t i = at;
  while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' &&
         !std::isspace(static_cast<unsigned char>(text[i])))
    ++i;
  return i;
}

// The values of JSON members with secret names, found on the raw text (which may be cut off
// or no JSON at all).
std::string maskMembersIn(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '"') {
      out += text[i++];
      continue;
    }
    const size_t end = stringEnd(text, i);
    out.append(text.substr(i, end - i));
    size_t j = end;
    while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    const bool member = j < text.size() && text[j] == ':' && end - i >= 2;
    if (!member || !isSecretName(std::string(text.substr(i + 1, end - i - 2)))) {
      i = end;
      continue;
    }
    ++j;
    while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    out.append(text.substr(end, j - end));
    if (j < text.size()) out += text[j] == '"' ? "\"***\"" : kMask;
    i = valueEnd(text, j);
  }
  return out;
}

// A character of a name in "name=value" and "Name: value"; '%' since a name may be
// percent-encoded.
bool nameChar(unsigned char c) {
  return std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == '%';
}

// The values that follow secret names and `separator` wherever in the text they stand: a
// value starts past the separator and any blanks after it and ends before the first byte
// `ends` accepts.
template <typename Ends>
std::string maskNamedValuesIn(const std::string& text, char separator, Ends ends) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const bool starts = i == 0 || !nameChar(static_cast<unsigned char>(text[i - 1]));
    size_t j = i;
    while (starts && j < text.size() && nameChar(static_cast<unsigned char>(text[j]))) ++j;
    if (j == i || j >= text.size() || text[j] != separator ||
        !isSecretName(text.substr(i, j - i))) {
      out += text[i++];
      continue;
    }
    ++j;
    while (separator != '=' && j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
    out.append(text, i, j - i);
    out += kMask;
    i = j;
    while (i < text.size() && !ends(static_cast<unsigned char>(text[i]))) ++i;
  }
  return out;
}

// "name=value" pairs (a query in a JSON string too).
std::string maskPairsIn(const std::string& text) {
  return maskNamedValuesIn(text, '=', [](unsigned char c) {
    return c == '&' || c == '"' || c == ',' || std::isspace(c);
  });
}

// "Name: value" heads ("Authorization: Bearer ...", "Cookie: ..."), to the end of their line.
std::string maskHeadsIn(const std::string& text) {
  return maskNamedValuesIn(text, ':',
                           [](unsigned char c) { return c == '\r' || c == '\n' || c == '"'; });
}

// Bearer tokens wherever they stand ("bearer" in any case, then the token).
std::string maskBearerIn(const std::string& text) {
  static constexpr std::string_view kWord = "bearer";
  const auto tokenChar = [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '+' ||
           c == '/' || c == '=';
  };
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i + kWord.size();
    bool word =
        j <= text.size() && (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])));
    for (size_t k = 0; word && k < kWord.size(); ++k)
      word = std::tolower(static_cast<unsigned char>(text[i + k])) == kWord[k];
    const size_t spaceStart = j;
    while (word && j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
    if (!word || j == spaceStart || j >= text.size() ||
        !tokenChar(static_cast<unsigned char>(text[j]))) {
      out += text[i++];
      continue;
    }
    out.append(text, i, j - i);
    out += kMask;
    i = j;
    while (i < text.size() && tokenChar(static_cast<unsigned char>(text[i]))) ++i;
  }
  return out;
}

// UTF-8 kept; control bytes and bytes outside a well-formed sequence as \xNN.
std::string printable(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  const auto escape = [&](unsigned char c) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  };
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7F) {
        escape(c);
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (c >= 0xF5) length = 0;
    bool valid = length > 0 && i + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k)
      valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (valid && length == 3) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      valid = !(c == 0xE0 && second < 0xA0) && !(c == 0xED && second >= 0xA0);
    }
    if (valid && length == 4) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      valid = !(c == 0xF0 && second < 0x90) && !(c == 0xF4 && second >= 0x90);
    }
    if (!valid) {
      escape(c);
      ++i;
      continue;
    }
    out.append(text, i, length);
    i += length;
  }
  return out;
}

}  // namespace

std::string redactedExcerpt(std::string_view text, size_t max_bytes) {
  size_t cut = std::min(max_bytes, text.size());
  while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  std::string out = printable(
      redactedUserInfo(maskBearerIn(maskHeadsIn(maskPairsIn(maskMembersIn(text.substr(0, cut)))))));
  if (cut < text.size()) out += " ...(" + std::to_string(text.size()) + " bytes)";
  return out;
}
