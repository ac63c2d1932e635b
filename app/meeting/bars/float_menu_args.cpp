#include "app/meeting/bars/float_menu_args.h"

#include <charconv>
#include <cmath>

#include "app/services/log_util.h"
#include "platform/bounded_json/bounded_json.h"

namespace float_menu_args {

namespace {

std::optional<double> parsed(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  if (b == e) return 0.0;
  double value = 0;
  auto [end, error] = std::from_chars(text.data() + b, text.data() + e, value);
  if (error != std::errc() || end != text.data() + e || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

double numberThroughText(const Json& value, const std::string& key, const std::string& logTag) {
  std::optional<double> n;
  if (value.is_number()) {
    n = value.get<double>();
    if (!std::isfinite(*n)) n.reset();
  } else if (value.is_string()) {
    n = parsed(value.get<std::string>());
  }
  if (n) return *n;
  LogUtil::waring(logTag, "\"" + key + "\" is no number, taken as 0: " + bounded_json::dump(value));
  return 0;
}

double number(const Json& map, const char* key, double fallback, const std::string& logTag) {
  if (!map.is_object()) return fallback;
  auto it = map.find(key);
  if (it == map.end()) return fallback;
  return numberThroughText(*it, key, logTag);
}

bool truth(const Json& map, const char* key, bool fallback) {
  if (!map.is_object()) return fallback;
  auto it = map.find(key);
  return it != map.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

int64_t integer(const Json& map, const char* key, int64_t fallback) {
  if (!map.is_object()) return fallback;
  auto it = map.find(key);
  return it != map.end() && it->is_number_integer() ? it->get<int64_t>() : fallback;
}

ArrowEdge arrowEdge(const Json& map, const char* key) {
  if (!map.is_object()) return ArrowEdge::bottom;
  auto it = map.find(key);
  if (it == map.end() || !it->is_number_integer()) return ArrowEdge::bottom;
  const int64_t position = it->get<int64_t>();
  return arrowEdgeFromPosition(position >= 0 && position <= 2 ? std::optional<int>(position)
                                                              : std::nullopt);
}

}  // namespace float_menu_args
