#pragma once
// Reading the argument maps that other engines open float menus with.
// Values are read only when present (null counts as absent, and null
// arguments hold nothing) and keep the caller's default otherwise; a value
// of another kind, and arguments that are no map, fail the reading.
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/shell/controls/arrow_edge.h"

// An argument that is absent where it is required, or of another kind.
class FloatMenuArgsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace float_menu_args {

using Json = nlohmann::ordered_json;

// The value under `key`, or null when absent or null.
const Json* given(const Json& map, const char* key);

// How an empty (or blank) text reads as a number.
enum class EmptyText { fails, zero };

// A number, or the text of a decimal number (a sign before it and blanks
// around it allowed), as its value; anything else, an empty text where
// `empty` is fails, and a value no JSON number can carry (infinite, not a
// number) raise FloatMenuArgsError naming `key`.
double numberThroughText(const Json& value, const std::string& key, EmptyText empty);
// The same for the entry `key` of `map`, which must be there.
double requiredNumber(const Json& map, const char* key, EmptyText empty);
// The same for an entry of `map`; `fallback` when absent.
double number(const Json& map, const char* key, double fallback, EmptyText empty);
// A truth value; `fallback` when absent.
bool truth(const Json& map, const char* key, bool fallback);
// An integer; `fallback` when absent.
int64_t integer(const Json& map, const char* key, int64_t fallback);
// A text; `fallback` when absent.
std::string text(const Json& map, const char* key, const std::string& fallback);
// A map, or none when absent.
std::optional<Json> object(const Json& map, const char* key);
// The index of "arrowEdge" into bottom, top, none; bottom when absent.
ArrowEdge arrowEdge(const Json& map, const char* key = "arrowEdge");

}  // namespace float_menu_args
