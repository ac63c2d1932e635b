#pragma once
// The errors for a route without its data and for a field of a page's route
// data that is not of the kind the page reads: the log gets the English, the
// window the reason in its own language. The router and the pages that check
// their own data share them.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "app/devices/utils.h"
#include "app/l10n/window_text.h"

enum class RouteDataKind { text, map, list, integer, listOfMaps, truth };

inline bool isOfRouteDataKind(const nlohmann::ordered_json& value, RouteDataKind kind) {
  switch (kind) {
    case RouteDataKind::text:
      return value.is_string();
    case RouteDataKind::map:
      return value.is_object();
    case RouteDataKind::list:
      return value.is_array();
    case RouteDataKind::integer:
      return value.is_number_integer();
    case RouteDataKind::listOfMaps:
      return value.is_array() && std::all_of(value.begin(), value.end(), [](const auto& v) {
               return v.is_object();
             });
    case RouteDataKind::truth:
      return value.is_boolean();
  }
  return false;
}

// A page opened without the "data" its route should carry.
inline RouteDataFormatError routeDataMissingError() {
  constexpr const char* kMissing = "the route has no \"data\" (this page takes its data there)";
  return RouteDataFormatError(kMissing, windowText("route_data_missing", kMissing));
}

inline RouteDataFormatError routeDataFieldError(const std::string& key, RouteDataKind kind) {
  // The reason's text key and English, in the order of RouteDataKind.
  static constexpr const char* kTexts[][2] = {
      {"route_data_field_not_text", "\"{1}\" is not a text"},
      {"route_data_field_not_map", "\"{1}\" is not a map"},
      {"route_data_field_not_list", "\"{1}\" is not a list"},
      {"route_data_field_not_integer", "\"{1}\" is not an integer"},
      {"route_data_field_not_list_of_maps", "\"{1}\" is not a list of maps"},
      {"route_data_field_not_truth", "\"{1}\" is neither true nor false"},
  };
  const auto& [textKey, english] = kTexts[static_cast<int>(kind)];
  std::string logged = english;
  logged.replace(logged.find("{1}"), 3, key);
  // Without the window's table the English stands, its key filled in.
  return RouteDataFormatError(logged, windowText(textKey, logged, {key}));
}

// The field `key` of a route data map, `fallback` when it is absent or null;
// the error above when it is of another kind.
inline nlohmann::ordered_json routeDataField(const nlohmann::ordered_json& map, const char* key,
                                             nlohmann::ordered_json fallback, RouteDataKind kind) {
  const auto it = map.find(key);
  if (it == map.end() || it->is_null()) return fallback;
  if (!isOfRouteDataKind(*it, kind)) throw routeDataFieldError(key, kind);
  return *it;
}
