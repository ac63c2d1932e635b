// The casting records read JSON from the plugin, the host and the calendar
// and booking services: any text reads
// without a crash, and what is read writes back.
#include <cstddef>
#include <cstdint>

#include "app/casting/model/book_calendar_info.h"
#include "app/casting/model/booking_records.h"
#include "app/casting/model/calendar_records.h"
#include "app/casting/model/casting_host_records.h"
#include "app/casting/model/launch_wireless_main_page_param.h"
#include "app/casting/model/search_result_entity.h"
#include "platform/bounded_json/bounded_json.h"

// One parsed value is passed to the records in turn, so a single input exercises many readers. The
// reads inside a try block may refuse the input with the exception named there. An exception of
// another kind, or one from a read outside a try block, escapes and ends the run as a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto json = bounded_json::parse<nlohmann::ordered_json>(
      std::string_view(reinterpret_cast<const char*>(data), size));
  // Text that is no JSON comes back as a discarded value, not as an exception, and there is
  // nothing to read from it.
  if (json.is_discarded()) return 0;
  // By default dump throws on a string that is not valid UTF-8. With replace it writes a
  // substitute character instead, so odd bytes in the input do not count as a failure.
  const auto replace = nlohmann::ordered_json::error_handler_t::replace;
  (void)SearchResultEntity::fromJson(json).toJson().dump(-1, ' ', false, replace);
  // Kept in a variable because it is written out in two ways: directly, and as the biz map of the
  // parameters made from it.
  const auto launch = LaunchWireLessMainPageParam::fromJson(json);
  (void)launch.toJson().dump(-1, ' ', false, replace);
  (void)launch.trans2InitParam().toBizMap().dump(-1, ' ', false, replace);
  (void)AddDeviceRequest::fromJson(json).toJson();
  (void)QueryWirelessConfig::fromJson(json).toJson();
  try {
    (void)QeCalLocationListResult::fromJson(json).toJson().dump(-1, ' ', false, replace);
  } catch (const CalendarRecordError&) {
  }
  (void)AppointmentBindMeetingRoomResponse::fromJson(json).toJson();
  (void)QueryBookCalendarListResult::fromJson(json).toJson().dump(-1, ' ', false, replace);
  try {
    (void)DeviceItem::fromMap(json).toJson();
  } catch (const DeviceItemFormatError&) {
  }
  try {
    (void)FreeMeetingInfo::fromJson(json);
  } catch (const CalendarRecordError&) {
  }
  try {
    (void)QueryFreeCastcodeResponse::fromJson(json);
  } catch (const CalendarRecordError&) {
  }
  // The reply is read once and then converted into its Param form, so the conversion runs on
  // whatever members the input left absent.
  const auto codes = QueryDeviceCastCodeResponse::fromJson(json);
  (void)QueryDeviceCastCodeResponseParam::fromQueryDeviceCastCodeResponse(codes).toJson().dump(-1, ' ', false, replace);
  (void)QueryDeviceCastCodeRequest::fromQueryDeviceCastCodeRequestParam(QueryDeviceCastCodeRequestParam::fromJson(json))
      .toJson()
      .dump(-1, ' ', false, replace);
  const auto calendar = BookCalendarInfo::fromJson(json);
  try {
    const auto rooms = QueryDevicesInMeetingResponse::fromJson(json);
    (void)rooms.toJson().dump(-1, ' ', false, replace);
    // An absent list becomes an empty vector and the loop makes no pass. The range-for keeps the
    // temporary vector alive, so room and device stay valid references.
    for (const auto& room : rooms.data.items.value_or(std::vector<RoomInfo>{}))
      for (const auto& device : room.deviceinfo.value_or(std::vector<Deviceinfo>{}))
        (void)BookingMeetingDeviceInfoBean::fromDeviceinfo(device, calendar, room).toJson().dump(-1, ' ', false, replace);
  } catch (const std::invalid_argument&) {
    // A device entry of the wrong kind fails the room's read.
  }
  return 0;
}
