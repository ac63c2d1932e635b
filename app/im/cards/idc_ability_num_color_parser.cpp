#include "app/im/cards/idc_ability_num_color_parser.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// The primary shades of the palette of the same name.
constexpr std::pair<const char*, uint32_t> kColorNames[] = {
    {"red", 0xFFF44336},        {"green", 0xFF4CAF50},       {"blue", 0xFF2196F3},
    {"yellow", 0xFFFFEB3B},     {"orange", 0xFFFF9800},      {"pink", 0xFFE91E63},
    {"purple", 0xFF9C27B0},     {"white", 0xFFFFFFFF},       {"black", 0xFF000000},
    {"grey", 0xFF9E9E9E},       {"cyan", 0xFF00BCD4},        {"lime", 0xFFCDDC39},
    {"amber", 0xFFFFC107},      {"brown", 0xFF795548},       {"indigo", 0xFF3F51B5},
    {"teal", 0xFF009688},       {"deeppurple", 0xFF673AB7},  {"lightblue", 0xFF03A9F4},
    {"lightgreen", 0xFF8BC34A}, {"transparent", 0x00000000},
};

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<uint32_t> readColor(const std::string& text) {
  if (text[0] == '#') {
    const std::string digits = text.substr(1);
    if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
    uint32_t value = 0;
    for (char c : digits) {
      const int digit = hexDigit(c);
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<uint32_t>(digit);
    }
    return digits.size() == 6 ? value | 0xFF000000u : value;
  }
  const std::string name = lower(text);
  for (const auto& [known, value] : kColorNames) {
    if (name == known) return value;
  }
  return std::nullopt;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

}  // namespace

int64_t IDCAbilityNumColorParser::parseInt(const std::optional<std::string>& text) {
  if (!text || text->empty()) return 0;
  const std::string& value = *text;
  size_t i = (value[0] == '+' || value[0] == '-') ? 1 : 0;
  if (i == value.size()) return 0;
  for (size_t j = i; j < value.size(); ++j) {
    if (value[j] < '0' || value[j] > '9') return 0;
  }
  errno = 0;
  const long long parsed = std::strtoll(value.c_str(), nullptr, 10);
  if (errno == ERANGE) return 0;
  return parsed;
}

bool IDCAbilityNumColorParser::parseBool(const std::optional<std::string>& text) {
  return text && (*text == "true" || *text == "1");
}

double IDCAbilityNumColorParser::parseTextSize(const std::optional<std::string>& text) {
  if (!text || text->empty()) return 14;
  return static_cast<double>(parseInt(text));
}

uint32_t IDCAbilityNumColorParser::parseColor(const std::string& text) {
  if (text.empty()) throw UnknownColorError("Unknown color");
  if (auto value = readColor(text)) return *value;
  throw UnknownColorError("Unknown color");
}

uint32_t IDCAbilityNumColorParser::parseColorWithDefault(const std::optional<std::string>& text,
                                                         const std::string& defaultText) {
  if (text && !text->empty()) {
    if (auto value = readColor(*text)) return *value;
  }
  return parseColor(defaultText);
}

std::optional<ColorGradient> IDCAbilityNumColorParser::parseColorDrawable(
    const std::optional<std::string>& text, GradientAxis axis) {
  if (!text || text->empty()) return std::nullopt;
  const auto comma = text->find(',');
  if (comma == std::string::npos) {
    const uint32_t color = parseColorStatic(text);
    return ColorGradient{color, color, false};
  }
  const auto second = text->find(',', comma + 1);
  return ColorGradient{
      parseColorStatic(text->substr(0, comma)),
      parseColorStatic(text->substr(
          comma + 1, second == std::string::npos ? std::string::npos : second - comma - 1)),
      axis == GradientAxis::horizontal};
}

uint32_t parseColorFromString(const std::string& text) {
  if (text.empty() || text[0] != '#') return 0xFFFFFFFFu;
  std::string digits = text.substr(1);
  if (digits.size() == 6) digits = "FF" + digits;
  if (digits.empty() || digits.size() > 8) throw UnknownColorError("Unknown color: " + text);
  uint32_t value = 0;
  for (char c : digits) {
    const int digit = hexDigit(c);
    if (digit < 0) throw UnknownColorError("Unknown color: " + text);
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return value;
}

uint32_t IDCAbilityNumColorParser::parseColorStatic(const std::optional<std::string>& text) {
  if (!text || text->empty()) return 0;
  return readColor(*text).value_or(0);
}

double IDCAbilityNumColorParser::parseDouble(const std::optional<std::string>& text) {
  if (!text) return 0;
  const std::string value = trimmed(*text);
  if (value.empty()) return 0;
  // Decimal notation only: no hexadecimal form, no infinity or not-a-number.
  if (value.find_first_not_of("0123456789+-.eE") != std::string::npos) return 0;
  char* end = nullptr;
  errno = 0;
  const double parsed = std::strtod(value.c_str(), &end);
  if (end != value.c_str() + value.size() || errno == ERANGE || !std::isfinite(parsed)) return 0;
  return parsed;
}
