#pragma once
// Lenient conversions of loosely typed JSON values, and the text, number,
// date, colour and list helpers shared across the app.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

// Text that should have held a number and did not.
class FormatError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Integer parse: optional blanks around, an optional sign, decimal digits or
// "0x" and hexadecimal digits. Anything else (and overflow) is a FormatError.
int64_t parseInt(const std::string& text);
std::optional<int64_t> tryParseInt(const std::string& text);
double parseDouble(const std::string& text);
std::optional<double> tryParseDouble(const std::string& text);
// The parts of a dotted version; "" gives one empty part.
std::vector<std::string> splitOnDot(const std::string& text);

class ConvertUtils {
 public:
  // The value as T: itself when it already is one, null for null; otherwise
  // read from its text form (integers and reals by the same parse as the
  // text helpers below, "1" as true and any other text as false); maps and
  // lists are never converted.
  template <typename T>
  static std::optional<T> asT(const nlohmann::ordered_json& value);
  // asT of a map's member: null when `map` is no map or has no such key.
  template <typename T>
  static std::optional<T> memberAsT(const nlohmann::ordered_json& map, const char* key) {
    if (!map.is_object()) return std::nullopt;
    auto it = map.find(key);
    return it == map.end() ? std::nullopt : asT<T>(*it);
  }

  // Runs the callback; an error is logged (tag "ConvertUtils") and swallowed.
  static void tryCatch(const std::function<void()>& callback);

  // The text form of a loosely typed value, as the conversions read it.
  static std::string textForm(const nlohmann::ordered_json& value);
};

template <typename T>
std::optional<T> ConvertUtils::asT(const nlohmann::ordered_json& value) {
  if (value.is_null()) return std::nullopt;
  if constexpr (std::is_same_v<T, bool>) {
    if (value.is_boolean()) return value.get<bool>();
    return textForm(value) == "1";
  } else if constexpr (std::is_integral_v<T>) {
    if (value.is_number_integer()) return value.get<T>();
    auto parsed = tryParseInt(textForm(value));
    if (!parsed) return std::nullopt;
    return static_cast<T>(*parsed);
  } else if constexpr (std::is_floating_point_v<T>) {
    if (value.is_number_float()) return value.get<T>();
    auto parsed = tryParseDouble(textForm(value));
    if (!parsed) return std::nullopt;
    return static_cast<T>(*parsed);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return textForm(value);
  } else {
    // Maps and lists: only a value that already is one.
    if constexpr (std::is_same_v<T, nlohmann::ordered_json>) {
      if (value.is_object() || value.is_array()) return value;
    }
    return std::nullopt;
  }
}

class StringUtil {
 public:
  static int64_t toInt(const std::string& text, int64_t defaultValue = 0);
  static bool toBool(const std::string& text);
  static double toDouble(const std::string& text);
  static bool equalsIgnoreCase(const std::string& text, const std::optional<std::string>& other);
  static std::optional<std::string> getSubstringBeforeDot(const std::string& text);
  // Whether dotted version `text` is newer than `other`, part by part.
  // std::nullopt when the two have different numbers of parts (not
  // comparable); throws FormatError for a part that is no integer.
  static std::optional<bool> greaterThanDotTypeVersion(const std::string& text,
                                                       const std::string& other);
};

int64_t stringToInt(const std::optional<std::string>& text, int64_t defaultValue = 0);
bool stringToBool(const std::optional<std::string>& text);

class TextOverflowUtil {
 public:
  // Puts a zero-width space after every grapheme cluster, so that wrapping
  // may break between any two visible characters.
  static std::string toCharacterBreakStr(const std::string& text);
};

class IntFit {
 public:
  // mm:ss, or HH:mm:ss from one hour on.
  static std::string formatTime(int64_t ms);
};

class DateUtil {
 public:
  static std::string getHourMinute(int64_t msSinceEpoch);
  static std::string getYearMonthDayHour(int64_t msSinceEpoch);
  // A duration as IntFit::formatTime shows it; below zero as zero.
  static std::string formatElapsedTime(int64_t seconds);
};

// Colours are 32-bit ARGB values.
class HexColor {
 public:
  static std::string toHex(uint32_t argb, bool showAlpha = true);
};

class FrontWebViewUtils {
 public:
  static uint32_t hexToColor(const std::string& text);
};

std::string chooseDimensionForIconUrl(const std::string& url);

class ListExtenstion {
 public:
  template <typename T>
  static bool isAllElementsEqual(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (!(a[i] == b[i])) return false;
    }
    return true;
  }
  // Items held by pointer: the same item, or items that are equal.
  template <typename T>
  static bool isAllElementsEqual(const std::vector<std::shared_ptr<T>>& a,
                                 const std::vector<std::shared_ptr<T>>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] == b[i]) continue;
      if (!a[i] || !b[i] || !(*a[i] == *b[i])) return false;
    }
    return true;
  }
};
