/*
 * Converts a meeting room between JSON and the struct. The text fields come through RoomInfo and
 * the device list is read here, so that an absent or null list stays distinct from an empty one.
 */
#include "app/devices/meeting_room.h"

#include <stdexcept>

#include "app/devices/room_info.h"

namespace {

using Json = nlohmann::ordered_json;

Json orNull(const std::optional<std::string>& value) { return value ? Json(*value) : Json(); }

}  // namespace

MeetingRoom MeetingRoom::fromJson(const Json& json) {
  // The same room as the room search lists it.
  const RoomInfo room = RoomInfo::fromJson(json);
  MeetingRoom m;
  m.address = room.address;
  m.capacity = room.capacity;
  m.id = room.id;
  m.model = room.model;
  m.serialNumber = room.serialNumber;
  m.title = room.title;
  m.video = room.video;
  if (!json.is_object()) return m;
  const auto list = json.find("deviceinfo");
  if (list == json.end() || list->is_null()) return m;
  if (!list->is_array()) throw std::invalid_argument("deviceinfo is no list");
  // Set before the loop, so an empty array is kept as an empty list and toJson writes the key
  // again.
  m.deviceinfo.emplace();
  for (const auto& item : *list) {
    if (!item.is_object()) throw std::invalid_argument("a deviceinfo entry is no map");
    m.deviceinfo->push_back(meeting_room::DeviceInfo::fromJson(item));
  }
  return m;
}

Json MeetingRoom::toJson() const {
  Json out = Json::object();
  // ordered_json keeps keys in insertion order, so the order of these statements is the key order
  // of the output.
  out["address"] = orNull(address);
  out["capacity"] = orNull(capacity);
  if (deviceinfo) {
    Json list = Json::array();
    for (const auto& d : *deviceinfo) list.push_back(d.toJson());
    out["deviceinfo"] = std::move(list);
  }
  out["id"] = orNull(id);
  out["model"] = orNull(model);
  out["serialNumber"] = orNull(serialNumber);
  out["title"] = orNull(title);
  out["video"] = orNull(video);
  return out;
}
