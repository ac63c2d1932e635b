/*
 * Converts the booking services' records between JSON, the server's form and the host's form.
 * Device cast codes pass through twice: the host's request becomes a server request, and the
 * server's response becomes the host's response, with empty lists turned into absent ones on both
 * ways. Free cast codes are read strictly and throw, whereas the other answers are read leniently.
 * A booked meeting, a room and one of its devices are merged into a single entry for the host,
 * including a status worked out from the meeting's members.
 */
#include "app/casting/model/booking_records.h"

#include "app/casting/model/json_lists.h"
#include "app/meeting/model/data/search_highlight.h"
#include "app/services/convert_utils.h"

namespace {

using Json = nlohmann::ordered_json;
using C = ConvertUtils;
using casting_json::listOf;

template <typename T>
void putIf(Json& out, const char* key, const std::optional<T>& value) {
  if (value) out[key] = *value;
}

// An absent list and an empty one both come out as [], so a caller that needs null has to test for
// absence first.
Json devicesJson(const std::optional<std::vector<DeviceCastCodeInfo>>& list) {
  Json out = Json::array();
  if (list)
    for (const auto& d : *list) out.push_back(d.toJson());
  return out;
}

// The entries of a non-empty list, else absent.
std::optional<std::vector<DeviceCastCodeInfo>> nonEmpty(const std::optional<std::vector<DeviceCastCodeInfo>>& list) {
  if (!list || list->empty()) return std::nullopt;
  return list;
}

// An absent text stays absent.
std::optional<std::string> withoutHighlight(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return getClearStr(*text);
}

}  // namespace

DeviceCastCodeInfo DeviceCastCodeInfo::fromJson(const Json& json) {
  // Filled by position in the order of declaration. The three integers in the middle would swap
  // places without a compile error.
  return {C::memberAsT<std::string>(json, "deviceType"), C::memberAsT<int64_t>(json, "deviceTypeId"),
          C::memberAsT<int64_t>(json, "uid"), C::memberAsT<int64_t>(json, "mrId"),
          C::memberAsT<std::string>(json, "tel")};
}

Json DeviceCastCodeInfo::toJson() const {
  Json out = Json::object();
  putIf(out, "deviceType", deviceType);
  putIf(out, "deviceTypeId", deviceTypeId);
  putIf(out, "uid", uid);
  putIf(out, "mrId", mrId);
  putIf(out, "tel", tel);
  return out;
}

QueryDeviceCastCodeRequestParam QueryDeviceCastCodeRequestParam::fromJson(const Json& json) {
  return {listOf<DeviceCastCodeInfoParam>(json, "deviceList")};
}

QueryDeviceCastCodeRequest QueryDeviceCastCodeRequest::fromQueryDeviceCastCodeRequestParam(
    const QueryDeviceCastCodeRequestParam& param) {
  // Empty becomes absent here, but toJson writes either one as {"deviceList": []}.
  return {nonEmpty(param.deviceList)};
}

Json QueryDeviceCastCodeRequest::toJson() const { return {{"deviceList", devicesJson(deviceList)}}; }

QueryDeviceCastCodeResponse QueryDeviceCastCodeResponse::fromJson(const Json& json) {
  return {C::memberAsT<int64_t>(json, "code"), C::memberAsT<std::string>(json, "msg"),
          listOf<DeviceCastCodeInfo>(json, "data")};
}

QueryDeviceCastCodeResponseParam QueryDeviceCastCodeResponseParam::fromQueryDeviceCastCodeResponse(
    const QueryDeviceCastCodeResponse& reply) {
  return {reply.code, reply.msg, nonEmpty(reply.data)};
}

Json QueryDeviceCastCodeResponseParam::toJson() const {
  // The list is tested before devicesJson is called, because that helper would turn an absent list
  // into [] and the host is to get null.
  return {{"code", code ? Json(*code) : Json()},
          {"msg", msg ? Json(*msg) : Json()},
          {"data", data ? devicesJson(data) : Json()}};
}

QueryDevicesInMeetingResponse QueryDevicesInMeetingResponse::fromJson(const Json& json) {
  QueryDevicesInMeetingResponse r;
  r.code = C::memberAsT<int64_t>(json, "code");
  r.message = C::memberAsT<std::string>(json, "message");
  const auto data = C::memberAsT<Json>(json, "data");
  // Anything but an object is replaced by an empty object, so the page is always built by the same
  // reader.
  r.data = room_search::Data::fromJson(data && data->is_object() ? *data : Json::object());
  r.durationTime = C::memberAsT<int64_t>(json, "durationTime");
  r.qid = C::memberAsT<std::string>(json, "qid");
  r.query = C::memberAsT<std::string>(json, "query");
  return r;
}

Json QueryDevicesInMeetingResponse::toJson() const {
  auto orNull = [](const auto& value) { return value ? Json(*value) : Json(); };
  return {{"code", orNull(code)},   {"message", orNull(message)}, {"data", data.toJson()},
          {"durationTime", orNull(durationTime)}, {"qid", orNull(qid)},   {"query", orNull(query)}};
}

Json GetMeetingListItem::toJson() const {
  // The two absent texts differ on purpose in the output: a missing name is null, a missing cast
  // code is "".
  return {{"meetting_name", meetting_name ? Json(*meetting_name) : Json()},
          {"cast_code", cast_code.value_or("")},
          {"last_manual_cast", last_manual_cast}};
}

Json GetMeetingRoomListResponse::toJson() const {
  // A default Json is null, which is what gets written when there is no data; an empty list still
  // gives [].
  Json list;
  if (data) {
    list = Json::array();
    for (const auto& item : *data) list.push_back(item.toJson());
  }
  return {{"data", list}};
}

Json QueryFreeCastcodeRequest::getRequest() const {
  Json out = Json::array();
  if (locations)
    for (const auto& l : *locations)
      out.push_back({{"id", l.id.value_or(0)},
                     {"masterId", l.masterId.value_or(0)},
                     {"recurrenceId", l.recurrenceId.value_or(0)}});
  return out;
}

QueryFreeCastcodeResponse QueryFreeCastcodeResponse::fromJson(const Json& json) {
  // An answer that is no object takes the same path as one without the key, and ends in the same
  // error.
  const auto data = json.is_object() ? json.find("data") : json.end();
  if (data == json.end() || !data->is_object()) throw CalendarRecordError("the free cast codes' \"data\" is no object");
  const auto list = data->find("meetingInfo");
  if (list == data->end() || !list->is_array())
    throw CalendarRecordError("the free cast codes' \"meetingInfo\" is no list");
  QueryFreeCastcodeResponse r;
  // One invalid entry throws out of the loop, so the caller gets the complete list or none of it.
  for (const auto& item : *list) r.meetingInfo.push_back(FreeMeetingInfo::fromJson(item));
  return r;
}

int64_t bookedDeviceUiStatus(const Deviceinfo& device, const BookCalendarInfo& meeting) {
  // An absent bzStatus does not equal 1 and so goes on to the member search.
  if (meeting.bzStatus == 1 || !meeting.members || meeting.members->empty()) return 0;
  const auto uid = device.uid;
  // Needed before the loop: two absent optionals compare equal, so a device without a uid would
  // otherwise match a member without one.
  if (!uid) return 0;
  for (const auto& m : *meeting.members) {
    // The first member with the device's uid decides through the switch; later duplicates are not
    // looked at.
    if (m.uid != uid) continue;
    switch (m.status.value_or(-1)) {
      case 1: return 1;
      case 2: return 2;
      // Status 3 is split by reason: 3 with reason 4 gives 7, and 3 with another or no reason
      // gives 3. The numbers are not passed through in general, since member status 6 gives 5 and
      // member status 5 falls to 0.
      case 3: return m.reason == 4 ? 7 : 3;
      case 4: return 4;
      case 6: return 5;
      default: return 0;
    }
  }
  return 0;
}

BookingMeetingDeviceInfoBean BookingMeetingDeviceInfoBean::fromDeviceinfo(const Deviceinfo& device,
                                                                          const BookCalendarInfo& meeting,
                                                                          const RoomInfo& room) {
  BookingMeetingDeviceInfoBean b;
  b.cid = meeting.confId;
  b.invite_id = meeting.inviteId;
  b.pin = meeting.pin;
  b.subject = meeting.subject;
  // A room id that does not convert to an integer leaves room_id absent and does not fail the
  // entry.
  b.room_id = room.id ? C::asT<int64_t>(Json(*room.id)) : std::nullopt;
  b.display_name = withoutHighlight(room.title);
  b.location = withoutHighlight(room.address);
  if (device.uid) b.device_imid = std::to_string(*device.uid);
  b.deviceTypeId = device.deviceTypeId;
  b.phone = device.tel;
  // Set in every case, with 0 when nothing matches, so an entry built here always writes its
  // "status" key.
  b.status = bookedDeviceUiStatus(device, meeting);
  return b;
}

Json BookingMeetingDeviceInfoBean::toJson() const {
  Json out = Json::object();
  putIf(out, "cid", cid);
  putIf(out, "invite_id", invite_id);
  putIf(out, "pin", pin);
  putIf(out, "subject", subject);
  putIf(out, "room_id", room_id);
  putIf(out, "display_name", display_name);
  putIf(out, "location", location);
  putIf(out, "device_imid", device_imid);
  putIf(out, "deviceTypeId", deviceTypeId);
  putIf(out, "phone", phone);
  putIf(out, "status", status);
  return out;
}
