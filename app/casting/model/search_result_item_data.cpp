/*
 * Reads and writes one found box as JSON and supplies the text and hash forms of the record.
 * Reading maps an absent key to an empty optional, and writing maps that back to null.
 */
#include "app/casting/model/search_result_item_data.h"

#include "app/services/convert_utils.h"
#include "platform/bounded_json/bounded_json.h"

SearchResultItemData SearchResultItemData::fromJson(const nlohmann::ordered_json& json) {
  using C = ConvertUtils;
  SearchResultItemData d;
  d.areaName = C::memberAsT<std::string>(json, "area_name");
  d.boxStatus = C::memberAsT<std::string>(json, "box_status");
  d.floorName = C::memberAsT<std::string>(json, "floor_name");
  d.lanIp = C::memberAsT<std::string>(json, "lan_ip");
  d.officeName = C::memberAsT<std::string>(json, "office_name");
  d.roomName = C::memberAsT<std::string>(json, "room_name");
  d.tpCode = C::memberAsT<std::string>(json, "tp_code");
  return d;
}

nlohmann::ordered_json SearchResultItemData::toJson() const {
  auto value = [](const std::optional<std::string>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
  };
  // Each entry is a pair that starts with a text, which makes the JSON library build an object
  // here and not an array.
  return {{"area_name", value(areaName)},   {"box_status", value(boxStatus)},
          {"floor_name", value(floorName)}, {"lan_ip", value(lanIp)},
          {"office_name", value(officeName)}, {"room_name", value(roomName)},
          {"tp_code", value(tpCode)}};
}

std::string SearchResultItemData::toString() const {
  return "SearchResultItemData" + bounded_json::dump(toJson());
}

// Must use the same field as operator==, or equal records could land in different buckets of a
// hash container. Records without a cast code compare equal to each other, and accordingly all
// hash to 0.
size_t SearchResultItemData::hashCode() const {
  return tpCode ? std::hash<std::string>{}(*tpCode) : 0;
}
