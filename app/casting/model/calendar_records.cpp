/*
 * Reads and writes the calendar service's records, with two degrees of strictness. Codes and
 * messages are read leniently, while a location list's data of the wrong kind or a malformed free
 * meeting throws CalendarRecordError. Requests leave absent members out, and answers keep their
 * keys with null.
 */
#include "app/casting/model/calendar_records.h"

#include "app/services/convert_utils.h"

namespace {

using Json = nlohmann::ordered_json;

template <typename T>
void putIf(Json& out, const char* key, const std::optional<T>& value) {
  if (value) out[key] = *value;
}

template <typename T>
Json orNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

QeCalLocationListResult QeCalLocationListResult::fromJson(const Json& json) {
  QeCalLocationListResult r;
  r.code = ConvertUtils::memberAsT<int64_t>(json, "code");
  r.msg = ConvertUtils::memberAsT<std::string>(json, "msg");
  // A missing key, a null and an answer that is no object all lead to empty data; only a present
  // value of another kind is an error.
  const auto data = json.is_object() ? json.find("data") : json.end();
  if (data == json.end() || data->is_null()) {
    r.data = calendar::Data::fromJson(Json::object());
  } else {
    if (!data->is_object()) throw CalendarRecordError("the location list's \"data\" is no object");
    r.data = calendar::Data::fromJson(*data);
  }
  return r;
}

Json QeCalLocationListResult::toJson() const {
  return {{"code", orNull(code)}, {"msg", orNull(msg)}, {"data", data.toJson()}};
}

Json AppointmentBindMeetingRoomRequest::toJson() const {
  Json out = Json::object();
  putIf(out, "id", id);
  putIf(out, "masterId", masterId);
  putIf(out, "recurrenceId", recurrenceId);
  putIf(out, "projectorCode", projectorCode);
  putIf(out, "expiredTime", expiredTime);
  putIf(out, "location", location);
  return out;
}

AppointmentBindMeetingRoomResponse AppointmentBindMeetingRoomResponse::fromJson(const Json& json) {
  return {ConvertUtils::memberAsT<int64_t>(json, "code"), ConvertUtils::memberAsT<std::string>(json, "msg")};
}

Json AppointmentBindMeetingRoomResponse::toJson() const {
  return {{"code", orNull(code)}, {"msg", orNull(msg)}, {"data", Json::object()}};
}

FreeMeetingInfo FreeMeetingInfo::fromJson(const Json& json) {
  if (!json.is_object()) throw CalendarRecordError("a free meeting is no object");
  // These four are checked but not stored. Nothing is converted: 12 passes, while "12" and 12.0
  // both throw.
  for (const char* key : {"id", "masterId", "recurrenceId", "expiredTime"})
    if (auto it = json.find(key); it != json.end() && !it->is_null() && !it->is_number_integer())
      throw CalendarRecordError(std::string("a free meeting's \"") + key + "\" is no integer");
  FreeMeetingInfo info;
  // Each key is paired with a pointer to the field it fills, so both texts go through the same
  // checks. Absent or null leaves the field unset.
  for (auto [key, field] : {std::pair{"location", &info.location}, {"projectorCode", &info.projectorCode}}) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null()) continue;
    if (!it->is_string()) throw CalendarRecordError(std::string("a free meeting's \"") + key + "\" is no text");
    *field = it->get<std::string>();
  }
  return info;
}
