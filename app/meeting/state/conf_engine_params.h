#pragma once
// Reading the parameter map of a command another engine relayed.
#include <nlohmann/json.hpp>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace conf_engine {

// The value under `key`; none when the map lacks it or holds null. A value
// of another kind is the sender's error and throws nlohmann's type_error; so
// does a number an integer cannot hold (converting it would be undefined).
template <typename T>
std::optional<T> valueAt(const nlohmann::ordered_json& map, const char* key) {
  if (!map.is_object()) return std::nullopt;
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return std::nullopt;
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    if (it->is_number_float()) {
      using limits = std::numeric_limits<T>;
      const double value = it->template get<double>();
      // Conversion truncates: valid strictly below 2^digits and above the
      // minimum minus one.
      const bool fits = std::isfinite(value) && value < std::ldexp(1.0, limits::digits) &&
                        (limits::is_signed ? value >= static_cast<double>(limits::min())
                                           : value > -1.0);
      if (!fits) throw std::out_of_range(std::string("number out of range under \"") + key + "\"");
    }
  }
  return it->template get<T>();
}

}  // namespace conf_engine
