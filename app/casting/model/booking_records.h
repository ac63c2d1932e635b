#pragma once
// The booking services' records behind the host-drawn casting window: device
// cast codes, the room search's answer, the free cast codes of calendar
// entries, and one entry of the booked-meeting list.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/casting/model/book_calendar_info.h"
#include "app/casting/model/calendar_records.h"
#include "app/casting/model/room_search_data.h"

// A device whose cast code is asked for. The host's form and the server's are
// the same; both write absent values as left out.
struct DeviceCastCodeInfo {
  std::optional<std::string> deviceType;
  std::optional<int64_t> deviceTypeId;
  std::optional<int64_t> uid;   // the device's user id
  std::optional<int64_t> mrId;  // its meeting room
  std::optional<std::string> tel;
  static DeviceCastCodeInfo fromJson(const nlohmann::ordered_json& json);
  nlohmann::ordered_json toJson() const;
};
using DeviceCastCodeInfoParam = DeviceCastCodeInfo;

// The host's request.
struct QueryDeviceCastCodeRequestParam {
  std::optional<std::vector<DeviceCastCodeInfoParam>> deviceList;
  static QueryDeviceCastCodeRequestParam fromJson(const nlohmann::ordered_json& json);
};

// What goes to the server; an empty host list stays absent.
struct QueryDeviceCastCodeRequest {
  std::optional<std::vector<DeviceCastCodeInfo>> deviceList;
  static QueryDeviceCastCodeRequest fromQueryDeviceCastCodeRequestParam(const QueryDeviceCastCodeRequestParam& param);
  // {"deviceList": [...]}, an absent list as an empty one.
  nlohmann::ordered_json toJson() const;
};

struct QueryDeviceCastCodeResponse {
  std::optional<int64_t> code;
  std::optional<std::string> msg;
  std::optional<std::vector<DeviceCastCodeInfo>> data;
  static QueryDeviceCastCodeResponse fromJson(const nlohmann::ordered_json& json);
};

// The server's answer as the host gets it; an empty device list stays absent.
// Its JSON has all three keys, null for an absent value.
struct QueryDeviceCastCodeResponseParam {
  std::optional<int64_t> code;
  std::optional<std::string> msg;
  std::optional<std::vector<DeviceCastCodeInfoParam>> data;
  static QueryDeviceCastCodeResponseParam fromQueryDeviceCastCodeResponse(const QueryDeviceCastCodeResponse& reply);
  nlohmann::ordered_json toJson() const;
};

// The room search's answer; a missing "data" reads as an empty page.
struct QueryDevicesInMeetingResponse {
  std::optional<int64_t> code;
  std::optional<std::string> message;
  room_search::Data data;
  std::optional<int64_t> durationTime;
  std::optional<std::string> qid;
  std::optional<std::string> query;
  static QueryDevicesInMeetingResponse fromJson(const nlohmann::ordered_json& json);
  // The same keys; values that are absent as null.
  nlohmann::ordered_json toJson() const;
};

// The calendar entries whose free cast codes are asked for.
struct QueryFreeCastcodeRequest {
  std::optional<std::vector<Locations>> locations;
  // One {"id", "masterId", "recurrenceId"} per entry, absent values as 0.
  nlohmann::ordered_json getRequest() const;
};

// Strict: CalendarRecordError unless "data" is an object whose "meetingInfo"
// is a list of valid free meetings.
struct QueryFreeCastcodeResponse {
  std::vector<FreeMeetingInfo> meetingInfo;
  static QueryFreeCastcodeResponse fromJson(const nlohmann::ordered_json& json);
};

// A meeting room of the host's room list: one with a free cast code, or a
// booked room without one.
struct GetMeetingListItem {
  std::optional<std::string> meetting_name;
  std::optional<std::string> cast_code;
  bool last_manual_cast = false;
  // {"meetting_name", "cast_code" ("" when none), "last_manual_cast"}.
  nlohmann::ordered_json toJson() const;
};

// {"data": [...]}, or {"data": null} after a failure.
struct GetMeetingRoomListResponse {
  std::optional<std::vector<GetMeetingListItem>> data;
  nlohmann::ordered_json toJson() const;
};

// The booked-meeting view's status of a room device for a meeting: 0 unless
// the device is an invited member, then by the member's status.
int64_t bookedDeviceUiStatus(const Deviceinfo& device, const BookCalendarInfo& meeting);

// One room device of a booked meeting, as the host lists it.
struct BookingMeetingDeviceInfoBean {
  std::optional<int64_t> cid;
  std::optional<std::string> invite_id;
  std::optional<std::string> pin;
  std::optional<std::string> subject;
  std::optional<int64_t> room_id;
  std::optional<std::string> display_name;
  std::optional<std::string> location;
  std::optional<std::string> device_imid;
  std::optional<int64_t> deviceTypeId;
  std::optional<std::string> phone;
  std::optional<int64_t> status;
  // The room's title and address without the search's "<em>" marks.
  static BookingMeetingDeviceInfoBean fromDeviceinfo(const Deviceinfo& device,
                                                     const BookCalendarInfo& meeting, const RoomInfo& room);
  // Absent values left out.
  nlohmann::ordered_json toJson() const;
};
