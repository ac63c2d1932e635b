/*
 * Reads the plugin's lookup answer into records and writes it back with its four keys present in
 * every case.
 */
#include "app/casting/model/search_result_entity.h"

#include "app/services/convert_utils.h"

SearchResultEntity SearchResultEntity::fromJson(const nlohmann::ordered_json& json) {
  using C = ConvertUtils;
  SearchResultEntity e;
  e.message = C::memberAsT<std::string>(json, "message");
  e.status = C::memberAsT<int64_t>(json, "status");
  // Unlike the other members the key is not optional, so a missing one becomes an empty text.
  e.key = C::memberAsT<std::string>(json, "key").value_or("");
  if (json.is_object())
    if (auto it = json.find("result"); it != json.end() && it->is_array()) {
      // Set before the loop, so a result of [] or [null] reads as found nothing, distinct from no
      // result list at all.
      e.result.emplace();
      for (const auto& item : *it)
        if (!item.is_null()) e.result->push_back(SearchResultItemData::fromJson(item));
    }
  return e;
}

nlohmann::ordered_json SearchResultEntity::toJson() const {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["message"] = message ? nlohmann::ordered_json(*message) : nullptr;
  if (result) {
    out["result"] = nlohmann::ordered_json::array();
    for (const auto& item : *result) out["result"].push_back(item.toJson());
  } else {
    // Keeps the absent list distinguishable from an empty one after a round trip through fromJson.
    out["result"] = nullptr;
  }
  out["status"] = status ? nlohmann::ordered_json(*status) : nullptr;
  out["key"] = key;
  return out;
}
