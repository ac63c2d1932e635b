/*
 * Turns room search entries into optional fields and back into JSON. Reading goes member by member
 * through ConvertUtils, and a room hands each entry of its device list to the device's own reader.
 * Writing skips empty fields, and since ordered_json keeps insertion order, the sequence of
 * putIfSet calls is the key order of the output.
 */
#include "app/devices/room_info.h"

#include "app/services/convert_utils.h"

namespace {

using Json = nlohmann::ordered_json;

template <typename T>
void putIfSet(Json& out, const char* key, const std::optional<T>& value) {
  // The key is created only here, so an empty value leaves no trace, not even a null.
  if (value) out[key] = *value;
}

}  // namespace

Deviceinfo Deviceinfo::fromJson(const Json& json) {
  using C = ConvertUtils;
  Deviceinfo d;
  d.deviceType = C::memberAsT<std::string>(json, "deviceType");
  d.deviceTypeId = C::memberAsT<int64_t>(json, "deviceTypeId");
  d.lyncNum = C::memberAsT<std::string>(json, "lyncNum");
  d.tel = C::memberAsT<std::string>(json, "tel");
  d.uid = C::memberAsT<int64_t>(json, "uid");
  return d;
}

Json Deviceinfo::toJson() const {
  Json out = Json::object();
  putIfSet(out, "deviceType", deviceType);
  putIfSet(out, "deviceTypeId", deviceTypeId);
  putIfSet(out, "lyncNum", lyncNum);
  putIfSet(out, "tel", tel);
  putIfSet(out, "uid", uid);
  return out;
}

RoomInfo RoomInfo::fromJson(const Json& json) {
  using C = ConvertUtils;
  RoomInfo r;
  r.id = C::memberAsT<std::string>(json, "id");
  r.serialNumber = C::memberAsT<std::string>(json, "serialNumber");
  r.address = C::memberAsT<std::string>(json, "address");
  r.video = C::memberAsT<std::string>(json, "video");
  r.title = C::memberAsT<std::string>(json, "title");
  r.capacity = C::memberAsT<std::string>(json, "capacity");
  r.model = C::memberAsT<std::string>(json, "model");
  if (json.is_object()) {
    if (auto list = json.find("deviceinfo"); list != json.end() && list->is_array()) {
      // Created before the loop so that an empty list stays distinct from an absent one: [] is
      // written back as [], not dropped.
      r.deviceinfo.emplace();
      for (const auto& item : *list) {
        // Nulls vanish while other non-objects keep a place: [{"uid":501},null,7] yields two
        // devices, the second empty.
        if (item.is_null()) continue;
        r.deviceinfo->push_back(Deviceinfo::fromJson(item.is_object() ? item : Json::object()));
      }
    }
  }
  return r;
}

Json RoomInfo::toJson() const {
  Json out = Json::object();
  putIfSet(out, "id", id);
  putIfSet(out, "serialNumber", serialNumber);
  putIfSet(out, "address", address);
  putIfSet(out, "video", video);
  putIfSet(out, "title", title);
  putIfSet(out, "capacity", capacity);
  putIfSet(out, "model", model);
  // Tests for presence, not for entries, so an empty list is still written.
  if (deviceinfo) {
    Json list = Json::array();
    for (const auto& d : *deviceinfo) list.push_back(d.toJson());
    out["deviceinfo"] = std::move(list);
  }
  return out;
}
