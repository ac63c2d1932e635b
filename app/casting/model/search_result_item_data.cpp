#include "app/casting/model/search_result_item_data.h"

#include "app/services/convert_utils.h"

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
