// Feeds what a linked device and the device service send to the link
// module's readers: the first byte picks the reader, the rest is its input.
// Only the module's own reading errors (and malformed JSON) may come out, and
// what was read must write back.
#include <cstdint>
#include <string>

#include "app/devices/link/device_event_notify_response.h"
#include "app/devices/link/device_link_info.h"
#include "app/devices/link/link_errors.h"
#include "app/devices/link/linkage_records.h"
#include "app/devices/link/member_entity.h"
#include "app/devices/link/query_booking_meeting_response_data.h"
#include "app/devices/link/smart_device_records.h"
#include "platform/bounded_json/bounded_json.h"

using namespace device_link;

namespace {

void readNotify(const std::string& body) {
  BaseResponse r;
  r.type = "N";
  r.superCommand = "device";
  r.command = "event_notify";
  HeadMap heads;
  heads.set("auth_token", "t");
  r.responseHead = heads;
  r.commandBody = body;
  r.code = 200;
  try {
    const DeviceEventNotifyResponse notify(r);
    (void)notify.eventEntity.toString();
  } catch (const DeviceEventFormatError&) {
  }
}

void readJson(char kind, const std::string& text) {
  const Json j = bounded_json::parse<Json>(text);
  if (j.is_discarded()) return;
  try {
    switch (kind) {
      case 'b':
        (void)BaseJsonBean::fromJson(j).toJson().dump();
        break;
      case 'q':
        (void)QueryBookingMeetingResponseData::fromJson(j).toJson().dump();
        break;
      case 'd':
        (void)SmartDeviceInfoBean::fromMap(j).toJson().dump();
        break;
      case 'a':
        (void)AuthDeviceInfo::fromJson(j).toJson().dump();
        break;
      case 'm':
        (void)MemberEntity::fromJson(j).toJson().dump();
        break;
      case 'i':
        (void)MeetingItem::fromMap(j).toJson().dump();
        break;
      default:
        break;
    }
  } catch (const LinkRecordError&) {
  } catch (const LinkAnswerTypeError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const char kind = static_cast<char>(data[0]);
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (kind == 'n')
    readNotify(rest);
  else
    readJson(kind, rest);
  return 0;
}
