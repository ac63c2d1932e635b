/*
 * Reads typed values out of a JSON argument map and throws FloatMenuArgsError for what does not
 * fit. The readers go through given(), which settles what counts as absent, and then check the
 * kind before converting. Numbers take a longer way through numberThroughText(), which also
 * accepts decimal text and refuses values that are not finite.
 */
#include "app/meeting/bars/float_menu_args.h"

#include <locale.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/bounded_json/bounded_json.h"

namespace float_menu_args {

namespace {

// Never returns, and callers build on that: numberThroughText() dereferences its optional straight
// after the check that calls this.
[[noreturn]] void wrongKind(const std::string& key, const char* kind, const Json& value) {
  throw FloatMenuArgsError("\"" + key + "\" is no " + kind + ": " + bounded_json::dump(value));
}

// The C locale's number format, whatever the process's locale says.
locale_t cLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  return c;
}

std::optional<double> parsed(const std::string& text, EmptyText empty) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  if (b == e) return empty == EmptyText::zero ? std::optional<double>(0.0) : std::nullopt;
  // A sign of its own: from_chars takes "-" but not "+".
  if (text[b] == '+' && b + 1 < e && text[b + 1] != '-' && text[b + 1] != '+') ++b;
  double value = 0;
  auto [end, error] = std::from_chars(text.data() + b, text.data() + e, value);
  // The whole trimmed text must be used up: "12px" stops at the p and is refused, as is "+-5",
  // whose plus sign was left in place above.
  if (end != text.data() + e) return std::nullopt;
  // Past double's range the text-to-number read gives 0 for a value too small
  // and an infinite one for a value too large, where from_chars refuses both:
  // strtod reads the same decimal text so.
  if (error == std::errc::result_out_of_range) {
    // The copy ends the text at e and adds the terminator strtod needs. "1e-400" comes back as 0,
    // while "1e400" becomes infinite and is then refused by numberThroughText().
    const std::string number(text.data() + b, e - b);
    return strtod_l(number.c_str(), nullptr, cLocale());
  }
  if (error != std::errc()) return std::nullopt;
  return value;
}

}  // namespace

// No arguments at all hold nothing.
const Json* given(const Json& map, const char* key) {
  if (map.is_null()) return nullptr;
  if (!map.is_object()) throw FloatMenuArgsError("the menu's arguments are no map");
  auto it = map.find(key);
  // The pointer leads into map itself, so it is good only while the map lives unchanged.
  return it == map.end() || it->is_null() ? nullptr : &*it;
}

double numberThroughText(const Json& value, const std::string& key, EmptyText empty) {
  std::optional<double> n;
  if (value.is_number()) {
    n = value.get<double>();
  } else if (value.is_string()) {
    n = parsed(value.get<std::string>(), empty);
  }
  // A frame the host gets as JSON cannot carry an infinite or undefined place.
  if (!n || !std::isfinite(*n)) wrongKind(key, "number", value);
  return *n;
}

double requiredNumber(const Json& map, const char* key, EmptyText empty) {
  const Json* value = given(map, key);
  if (!value) throw FloatMenuArgsError(std::string("\"") + key + "\" is absent");
  return numberThroughText(*value, key, empty);
}

double number(const Json& map, const char* key, double fallback, EmptyText empty) {
  const Json* value = given(map, key);
  return value ? numberThroughText(*value, key, empty) : fallback;
}

bool truth(const Json& map, const char* key, bool fallback) {
  const Json* value = given(map, key);
  if (!value) return fallback;
  if (!value->is_boolean()) wrongKind(key, "truth value", *value);
  return value->get<bool>();
}

int64_t integer(const Json& map, const char* key, int64_t fallback) {
  const Json* value = given(map, key);
  if (!value) return fallback;
  // Unsigned values count as integers here, so the upper bound is checked separately:
  // 9223372036854775808 would otherwise turn negative in the conversion. A number stored as
  // floating point, such as 5.0, is refused.
  if (!value->is_number_integer() || (value->is_number_unsigned() &&
                                      value->get<uint64_t>() > uint64_t(INT64_MAX)))
    wrongKind(key, "integer", *value);
  return value->get<int64_t>();
}

std::string text(const Json& map, const char* key, const std::string& fallback) {
  const Json* value = given(map, key);
  if (!value) return fallback;
  if (!value->is_string()) wrongKind(key, "text", *value);
  return value->get<std::string>();
}

std::optional<Json> object(const Json& map, const char* key) {
  const Json* value = given(map, key);
  if (!value) return std::nullopt;
  if (!value->is_object()) wrongKind(key, "map", *value);
  return *value;
}

ArrowEdge arrowEdge(const Json& map, const char* key) {
  const int64_t position = integer(map, key, 0);
  // The range is checked on the 64-bit value, before the cast to int. Cast first, 4294967296 could
  // become 0 and pass as a valid edge.
  if (position < 0 || position > 2) {
    throw FloatMenuArgsError(std::string("\"") + key + "\" " + std::to_string(position) +
                             " names no arrow edge (0..2)");
  }
  return arrowEdgeFromPosition(static_cast<int>(position));
}

}  // namespace float_menu_args
