/*
 * Converts a receiver box between the host's JSON and the record the casting pages list, and
 * builds that record from a search result. Reading and writing use the same five keys, and the
 * numeric status comes from deviceStatusOfBox when the source is a search result.
 */
#include "app/casting/model/receiver_device_info.h"

#include "app/services/convert_utils.h"

namespace cast_receiver {

namespace {

using Json = nlohmann::ordered_json;

template <typename T>
void putIfSet(Json& out, const char* key, const std::optional<T>& value) {
  if (value) out[key] = *value;
}

}  // namespace

int64_t deviceStatusOfBox(const std::optional<std::string>& boxStatus) {
  // Wrapping the text in JSON lets the lenient converter parse it. An absent or unreadable status
  // gives an empty optional, which equals none of the numbers below and so ends as 0.
  const auto status = boxStatus ? ConvertUtils::asT<int64_t>(Json(*boxStatus)) : std::nullopt;
  if (status == 2) return 1;
  if (status == 4 || status == 5) return 2;
  return 0;
}

DeviceInfo DeviceInfo::fromJson(const Json& json) {
  using C = ConvertUtils;
  DeviceInfo d;
  d.cityName = C::memberAsT<std::string>(json, "city_name");
  d.areaName = C::memberAsT<std::string>(json, "area_name");
  d.castCode = C::memberAsT<std::string>(json, "cast_code");
  d.meettingName = C::memberAsT<std::string>(json, "meetting_name");
  d.deviceStatus = C::memberAsT<int64_t>(json, "device_status");
  return d;
}

Json DeviceInfo::toJson() const {
  Json out = Json::object();
  putIfSet(out, "city_name", cityName);
  putIfSet(out, "area_name", areaName);
  putIfSet(out, "cast_code", castCode);
  putIfSet(out, "meetting_name", meettingName);
  putIfSet(out, "device_status", deviceStatus);
  return out;
}

// The office name fills the city and the floor name fills the area; the item's own area name is
// not used.
DeviceInfo DeviceInfo::fromSearchResultItemData(const SearchResultItemData& item) {
  DeviceInfo d;
  d.cityName = item.officeName.value_or("");
  d.areaName = item.floorName.value_or("");
  d.castCode = item.tpCode.value_or("");
  d.meettingName = item.roomName.value_or("");
  d.deviceStatus = deviceStatusOfBox(item.boxStatus);
  return d;
}

}  // namespace cast_receiver
