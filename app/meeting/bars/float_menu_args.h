#pragma once
// Reading the argument maps that other engines open float menus with.
// Values are read only when present; absent ones keep the caller's default.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/shell/controls/arrow_edge.h"

namespace float_menu_args {

using Json = nlohmann::ordered_json;

// A number, or a number's text ("" counts as 0). Anything else, and a text
// that is no finite number, counts as 0 and is logged under `logTag`.
double numberThroughText(const Json& value, const std::string& key, const std::string& logTag);
// The same for an entry of `map`; `fallback` when the key is absent.
double number(const Json& map, const char* key, double fallback, const std::string& logTag);
// A truth value; `fallback` when absent or of another kind.
bool truth(const Json& map, const char* key, bool fallback);
// An integer; `fallback` when absent or of another kind.
int64_t integer(const Json& map, const char* key, int64_t fallback);
// The position of "arrowEdge"; bottom when absent or naming no edge.
ArrowEdge arrowEdge(const Json& map, const char* key = "arrowEdge");

}  // namespace float_menu_args
