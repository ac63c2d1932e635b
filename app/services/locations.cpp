#include "app/services/locations.h"

#include <algorithm>
#include <stdexcept>

#include "app/services/convert_utils.h"
#include "app/services/log_util.h"

namespace {

using Json = nlohmann::ordered_json;

const Json& member(const Json& json, const char* key) {
  static const Json none;
  if (!json.is_object()) return none;
  auto it = json.find(key);
  return it == json.end() ? none : *it;
}

template <typename T>
Json orNull(const std::optional<T>& v) {
  return v ? Json(*v) : Json();
}

template <typename T>
void strict(const Json& json, const char* key, std::optional<T>& field) {
  const Json& v = member(json, key);
  if (v.is_null()) return;
  const bool ok = std::is_same_v<T, std::string> ? v.is_string() : v.is_number_integer();
  if (!ok) throw std::invalid_argument(std::string(key) + " has the wrong type");
  field = v.get<T>();
}

}  // namespace

Locations Locations::fromJson(const Json& json) {
  Locations l;
  l.id = ConvertUtils::asT<int64_t>(member(json, "id"));
  l.masterId = ConvertUtils::asT<int64_t>(member(json, "master_id"));
  l.recurrenceId = ConvertUtils::asT<int64_t>(member(json, "recurrence_id"));
  l.subject = ConvertUtils::asT<std::string>(member(json, "subject"));
  l.startTime = ConvertUtils::asT<int64_t>(member(json, "start_time"));
  l.endTime = ConvertUtils::asT<int64_t>(member(json, "end_time"));
  if (const Json& rooms = member(json, "location"); rooms.is_array()) {
    l.location.emplace();
    for (const auto& room : rooms)
      if (!room.is_null()) l.location->push_back(ConvertUtils::textForm(room));
  }
  return l;
}

Json Locations::toJson() const {
  return {{"id", orNull(id)},           {"master_id", orNull(masterId)},
          {"recurrence_id", orNull(recurrenceId)}, {"subject", orNull(subject)},
          {"start_time", orNull(startTime)}, {"end_time", orNull(endTime)},
          {"location", orNull(location)}};
}

int64_t Locations::compareTo(const Locations& other) const {
  // Wraps like the calendar's 64-bit numbers instead of overflowing.
  return static_cast<int64_t>(static_cast<uint64_t>(startTime.value_or(0)) -
                              static_cast<uint64_t>(other.startTime.value_or(0)));
}

namespace calendar {

Data Data::fromJson(const Json& json) {
  Data d;
  d.total = ConvertUtils::asT<int64_t>(member(json, "total"));
  if (const Json& list = member(json, "locations"); list.is_array()) {
    d.locations.emplace();
    for (const auto& item : list)
      if (!item.is_null()) d.locations->push_back(Locations::fromJson(item.is_object() ? item : Json::object()));
  }
  return d;
}

Json Data::toJson() const {
  Json list;
  if (locations) {
    list = Json::array();
    for (const auto& l : *locations) list.push_back(l.toJson());
  }
  return {{"total", orNull(total)}, {"locations", list}};
}

std::optional<std::vector<std::string>> Data::fetchSortMeetingRoom() {
  if (!locations || locations->empty()) return std::nullopt;
  // The start times themselves are compared: a wrapped difference of far-apart
  // times would make the order inconsistent, and the sort read past the list.
  std::stable_sort(locations->begin(), locations->end(), [](const Locations& a, const Locations& b) {
    return a.startTime.value_or(0) < b.startTime.value_or(0);
  });
  std::vector<std::string> rooms;
  for (const auto& booking : *locations) {
    if (!booking.location) continue;
    for (const auto& room : *booking.location)
      if (!room.empty() && std::find(rooms.begin(), rooms.end(), room) == rooms.end())
        rooms.push_back(room);
  }
  return rooms;
}

}  // namespace calendar

namespace meeting_room {

DeviceInfo DeviceInfo::fromJson(const Json& json) {
  DeviceInfo d;
  strict(json, "deviceType", d.deviceType);
  strict(json, "deviceTypeId", d.deviceTypeId);
  strict(json, "tel", d.tel);
  strict(json, "uid", d.uid);
  strict(json, "lyncNum", d.lyncNum);
  return d;
}

Json DeviceInfo::toJson() const {
  return {{"deviceType", orNull(deviceType)}, {"deviceTypeId", orNull(deviceTypeId)},
          {"tel", orNull(tel)}, {"uid", orNull(uid)}, {"lyncNum", orNull(lyncNum)}};
}

}  // namespace meeting_room

namespace report_body {

Data Data::fromJson(const Json& json) {
  Data d;
  d.repId = ConvertUtils::asT<std::string>(member(json, "rep_id"));
  d.repType = ConvertUtils::asT<std::string>(member(json, "rep_type"));
  const Json& params = member(json, "rep_params");
  if (params.is_object()) {
    for (auto it = params.begin(); it != params.end(); ++it) {
      if (it->is_null()) {
        LogUtil::error("parse data", "Error converting value for key " + it.key() +
                                         ": the value is null");
        continue;
      }
      d.repParams[it.key()] = *it;
    }
  }
  return d;
}

Json Data::toJson() const {
  return {{"rep_id", orNull(repId)}, {"rep_type", orNull(repType)}, {"rep_params", repParams}};
}

}  // namespace report_body
