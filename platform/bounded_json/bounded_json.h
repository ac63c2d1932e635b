#pragma once
// JSON from outside (a peer, the host, a server, a file) is parsed only within bounds. Its
// nesting is counted on the raw text first, without recursion, so a hostile document nested a
// hundred thousand deep is refused before any value is built; later walks of a value that passed
// (serialising, copying, destroying, converting) then never go deeper than the bound either.
// Where a caller knows how many values its documents hold, their count is bounded on the text
// too, so a long flat list of empty values cannot cost far more memory than its text.
//
// JSON that holds outside text is written with dump() below, which never throws: a byte that is
// not UTF-8 cannot end the thread that writes it.
#include <cstddef>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>

namespace bounded_json {

// Enough for every document the system exchanges; the host channels' binary codec allows as
// many levels, so whatever passes one passes the other. Walks over a parsed value bound their
// recursion by it too.
inline constexpr int kDefaultMaxDepth = 64;

// For text whose size its transport already bounds.
inline constexpr size_t kAnySize = std::numeric_limits<size_t>::max();
// For documents whose element count only their size bounds.
inline constexpr size_t kAnyCount = std::numeric_limits<size_t>::max();

// The deepest nesting of arrays and objects in `text` (0 for a scalar), brackets inside
// strings not counted; the count stops at `limit` + 1. The text need not be valid JSON.
int nestingDepth(std::string_view text, int limit);

// The number of elements in `text`: the document itself, each array element and each object
// member (a key with its value counts once), strings' contents not counted; the count stops at
// `limit` + 1. The text need not be valid JSON.
size_t elementCount(std::string_view text, size_t limit);

// True when `text` is at most `max_bytes` long, nests at most `max_depth` deep and holds at
// most `max_elements` elements.
bool withinBounds(std::string_view text, size_t max_bytes, int max_depth = kDefaultMaxDepth,
                  size_t max_elements = kAnyCount);

// The document nlohmann's own parser builds of `text`, in time linear in its size: that parser's
// ordered object looks up every new member among those before it, so an object of n members
// costs it n^2 / 2 comparisons. A discarded value when the text is not JSON, or with
// `allowExceptions` the library's own exception. Checks no bound: for text that passed them.
nlohmann::ordered_json parseOrderedUnchecked(std::string_view text, bool allowExceptions = false);

// The text as one JSON value (nlohmann::json or nlohmann::ordered_json), or a discarded value
// (is_discarded()) when it is not JSON or passes a bound. Never throws on the text.
template <class Json = nlohmann::json>
Json parse(std::string_view text, size_t max_bytes, int max_depth = kDefaultMaxDepth,
           size_t max_elements = kAnyCount) {
  if (!withinBounds(text, max_bytes, max_depth, max_elements))
    return Json(Json::value_t::discarded);
  if constexpr (std::is_same_v<Json, nlohmann::ordered_json>) {
    return parseOrderedUnchecked(text);
  } else {
    return Json::parse(text.begin(), text.end(), nullptr, false);
  }
}

// As above, bounded in depth only.
template <class Json = nlohmann::json>
Json parse(std::string_view text) {
  return parse<Json>(text, kAnySize, kDefaultMaxDepth);
}

// The text as one JSON value, bounded in depth; throws Json::parse_error (as Json::parse does)
// when it is not JSON or nests deeper than kDefaultMaxDepth, so existing handlers still apply.
template <class Json = nlohmann::json>
Json parseOrThrow(std::string_view text) {
  const int depth = nestingDepth(text, kDefaultMaxDepth);
  if (depth > kDefaultMaxDepth) {
    throw Json::parse_error::create(
        115, 0,
        "syntax error: JSON nested deeper than " + std::to_string(kDefaultMaxDepth) + " levels",
        nullptr);
  }
  if constexpr (std::is_same_v<Json, nlohmann::ordered_json>) {
    return parseOrderedUnchecked(text, true);
  } else {
    return Json::parse(text.begin(), text.end());
  }
}

// The JSON text of `value` (compact, or indented by `indent` spaces), never throwing: each byte
// that is not UTF-8 in a key or a string becomes U+FFFD, so the damage shows where it was, and
// the rest of the text is kept. Valid text comes out exactly as Json::dump writes it.
template <class Json>
std::string dump(const Json& value, int indent = -1) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// True when some key or string of `value` holds a byte that is not UTF-8, i.e. when dump()
// would replace one. For callers whose text must arrive whole (a path to open, say).
template <class Json>
bool hasInvalidUtf8(const Json& value) {
  try {
    (void)value.dump();
    return false;
  } catch (const typename Json::type_error&) {
    return true;
  }
}

}  // namespace bounded_json
