// Feeds what the host hands the device window to its readers: the first byte
// picks the reader, the rest is its input. 'a': the parameters of an
// automatic link (and the members it carries); 'd': the map of a meeting the
// device's share hook sent, whose values of another kind fail the read with
// MeetingTypeError. Nothing else may escape the readers.
#include <cstdint>
#include <string>

#include "app/devices/models/smart_device_conn_view_model.h"
#include "app/meeting/model/data/meeting_detail_entity.h"
#include "platform/bounded_json/bounded_json.h"

using device_link::SmartDeviceConnViewModel;
using Json = nlohmann::ordered_json;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char kind = static_cast<char>(data[0]);
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Json parsed = bounded_json::parse<Json>(text);
  if (kind == 'a') {
    // The members are read whether or not the parameters link, as text.
    (void)SmartDeviceConnViewModel::readMembers(text);
    if (parsed.is_discarded()) return 0;
    if (const auto request = SmartDeviceConnViewModel::readAutoLink(parsed);
        request && request->members)
      (void)SmartDeviceConnViewModel::readMembers(*request->members);
  } else if (kind == 'd') {
    if (parsed.is_discarded()) return 0;
    try {
      (void)MeetingDetailEntity::fromJson(parsed).toJson();
    } catch (const MeetingTypeError&) {
      // A value of another kind fails the read.
    }
  }
  return 0;
}
