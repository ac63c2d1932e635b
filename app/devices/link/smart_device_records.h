#pragma once
// Small records of the device window: a suggested meeting and a suggested
// device as the host reports them, and one account of a batched employee-name request.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace device_link {

using Json = nlohmann::ordered_json;

struct MeetingItem {
  std::string subject;
  std::string code;  // the meeting number
  bool isMultiPlaceMeeting = false;
  std::string id;

  // All four keys are required and of their kind: LinkRecordError otherwise.
  static MeetingItem fromMap(const Json& map);
  // "code", "id", "is_multi_place_meeting", "subject".
  Json toJson() const;
};

// A room device the host suggests, as its casting records name it.
struct DeviceItem {
  std::string code;
  std::string location;
  std::string name;

  // All three keys are required texts: LinkRecordError otherwise.
  static DeviceItem fromMap(const Json& map);
  Json toJson() const;
};

struct EmployeeNameRequestEntity {
  int64_t uid = 0;
  Json toJson() const { return Json{{"uid", uid}}; }
};

}  // namespace device_link
