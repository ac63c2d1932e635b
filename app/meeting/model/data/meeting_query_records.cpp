#include "app/meeting/model/data/meeting_query_records.h"

using namespace model_json;

namespace {

// The service writes some ids as numbers and some as texts.
std::optional<int64_t> intOrDecimal(const Json& map, const std::string& key) {
  const Json* v = setValue(map, key);
  if (!v) return std::nullopt;
  if (v->is_number_integer()) return v->get<int64_t>();
  const std::string& text = asString(*v, key);
  if (text.empty()) return std::nullopt;
  try {
    size_t used = 0;
    const int64_t n = std::stoll(text, &used);
    if (used == text.size()) return n;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// "0" audio, "2" video, anything else unknown; numbers count by their text.
ConfEntryMediaType entryMediaTypeOf(const Json& map) {
  const Json* v = setValue(map, "actual_media_type");
  if (!v) return ConfEntryMediaType::unknown;
  const std::string text = v->is_string() ? v->get<std::string>() : textForm(*v);
  if (text == "0") return ConfEntryMediaType::audio;
  if (text == "2") return ConfEntryMediaType::video;
  return ConfEntryMediaType::unknown;
}

bool isLockedOrFull(const MeetingQueryInfo& info, std::optional<int64_t> mark) {
  if (!info.confId || *info.confId <= 0) return false;
  if (!info.confStatus || *info.confStatus == 0 || *info.confStatus == 8) return false;
  return mark == 1;
}

}  // namespace

MeetingQueryInfo MeetingQueryInfo::fromJson(const Json& map) {
  asMap(map, "data");
  MeetingQueryInfo info;
  info.confId = intOrDecimal(map, "conf_id");
  info.confClass = optInt(map, "conf_class");
  info.status = optInt(map, "status");
  info.uriSign = optString(map, "uri_sign");
  info.subject = optString(map, "subject");
  info.flag = optInt(map, "flag");
  info.confStatus = optInt(map, "conf_status");
  info.confFlag = optInt(map, "conf_flag");
  info.confFull = optInt(map, "conf_full");
  info.appointmentId = optInt(map, "appointment_id");
  info.eventId = optString(map, "event_id");
  info.recurrenceId = optString(map, "recurrence_id");
  info.id = optString(map, "id");
  info.uuid = optString(map, "uuid");
  info.invitationUrl = optString(map, "invitation_url");
  info.bookingStartTime = intOrDecimal(map, "booking_start_time");
  info.bookingEndTime = intOrDecimal(map, "booking_end_time");
  info.confType = optInt(map, "conf_type");
  info.linkEncrypt = optInt(map, "link_encrypt");
  info.pin = optString(map, "pin");
  info.location = optString(map, "location");
  info.body = optString(map, "body");
  info.bodyType = optString(map, "body_type");
  if (const Json* numbers = setValue(map, "invitation_pstn")) {
    for (const Json& number : asList(*numbers, "invitation_pstn"))
      info.invitationPstn.push_back(asString(number, "invitation_pstn"));
  }
  info.entryMediaType = entryMediaTypeOf(map);
  return info;
}

Json MeetingQueryInfo::toJson() const {
  Json j = Json::object();
  j["conf_id"] = confId ? Json(std::to_string(*confId)) : Json();
  j["conf_class"] = intOrNull(confClass);
  j["status"] = intOrNull(status);
  j["uri_sign"] = stringOrNull(uriSign);
  j["subject"] = stringOrNull(subject);
  j["flag"] = intOrNull(flag);
  j["conf_status"] = intOrNull(confStatus);
  j["conf_flag"] = intOrNull(confFlag);
  j["conf_full"] = intOrNull(confFull);
  j["appointment_id"] = intOrNull(appointmentId);
  j["event_id"] = stringOrNull(eventId);
  j["recurrence_id"] = stringOrNull(recurrenceId);
  j["id"] = stringOrNull(id);
  j["uuid"] = stringOrNull(uuid);
  j["invitation_url"] = stringOrNull(invitationUrl);
  j["actual_media_type"] = entryMediaType == ConfEntryMediaType::unknown
                               ? Json()
                               : Json(entryMediaType == ConfEntryMediaType::audio ? "0" : "2");
  // Written only when known, so records read before the key existed keep their form.
  if (bookingStartTime) j["booking_start_time"] = *bookingStartTime;
  if (bookingEndTime) j["booking_end_time"] = *bookingEndTime;
  if (confType) j["conf_type"] = *confType;
  if (linkEncrypt) j["link_encrypt"] = *linkEncrypt;
  if (pin) j["pin"] = *pin;
  if (location) j["location"] = *location;
  if (body) j["body"] = *body;
  if (bodyType) j["body_type"] = *bodyType;
  if (!invitationPstn.empty()) j["invitation_pstn"] = invitationPstn;
  return j;
}

bool MeetingQueryInfo::isConfLocked() const { return isLockedOrFull(*this, confFlag); }
bool MeetingQueryInfo::isConfFull() const { return isLockedOrFull(*this, confFull); }

MeetingQueryResponse MeetingQueryResponse::fromJson(const Json& map) {
  asMap(map, "response");
  MeetingQueryResponse r;
  r.code = optInt(map, "code");
  r.msg = optString(map, "msg");
  if (const Json* d = setValue(map, "data")) r.data = MeetingQueryInfo::fromJson(*d);
  return r;
}

Json MeetingQueryResponse::toJson() const {
  Json j = Json::object();
  j["code"] = intOrNull(code);
  j["msg"] = stringOrNull(msg);
  if (data) j["data"] = data->toJson();
  return j;
}
