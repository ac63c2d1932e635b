#pragma once
// JSON from outside (a peer, a server, a file) is parsed only within bounds. Its nesting is
// counted on the raw text first, without recursion, so a hostile document nested a hundred
// thousand deep is refused before any value is built; later walks of a value that passed
// (serialising, copying, destroying) then never go deeper than the bound either.
#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace bounded_json {

// Enough for every document the system exchanges.
inline constexpr int kDefaultMaxDepth = 64;

// The deepest nesting of arrays and objects in `text` (0 for a scalar), brackets inside
// strings not counted; the count stops at `limit` + 1. The text need not be valid JSON.
int nestingDepth(std::string_view text, int limit);

// True when `text` is at most `max_bytes` long and nests at most `max_depth` deep.
bool withinBounds(std::string_view text, size_t max_bytes, int max_depth = kDefaultMaxDepth);

// The text as one JSON value (nlohmann::json or nlohmann::ordered_json), or a discarded value
// (is_discarded()) when it is not JSON or passes a bound. Never throws on the text.
template <class Json = nlohmann::json>
Json parse(std::string_view text, size_t max_bytes, int max_depth = kDefaultMaxDepth) {
  if (!withinBounds(text, max_bytes, max_depth)) return Json(Json::value_t::discarded);
  return Json::parse(text.begin(), text.end(), nullptr, false);
}

}  // namespace bounded_json
