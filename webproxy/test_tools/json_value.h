#pragma once
// A page's JSON as the platform hands script message bodies over: numbers,
// booleans, texts, lists and dictionaries (in the JSON's key order when the
// JSON type keeps it). Nesting past `maxDepth` becomes null.
#include <nlohmann/json.hpp>

#include "platform/foundation/value.h"

namespace proxy_test {

template <typename Json>
foundation::Value toValue(const Json& j, int depth = 0, int maxDepth = 16) {
  using foundation::Value;
  if (depth > maxDepth) return Value();
  if (j.is_boolean()) return Value(j.template get<bool>());
  if (j.is_number()) return Value(j.template get<double>());
  if (j.is_string()) return Value(j.template get<std::string>());
  if (j.is_array()) {
    foundation::List l;
    for (const auto& e : j) l.push_back(toValue(e, depth + 1, maxDepth));
    return Value(std::move(l));
  }
  if (j.is_object()) {
    foundation::Dictionary d;
    for (const auto& item : j.items()) d.set(item.key(), toValue(item.value(), depth + 1, maxDepth));
    return Value(std::move(d));
  }
  return Value();
}

}  // namespace proxy_test
