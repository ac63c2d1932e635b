#pragma once
// Small records of the device window: a suggested meeting and a suggested
// device as the host reports them, one account of a batched employee-name
// request, and the arguments of the two confirmation pages.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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

// The question and the two button texts of "/TwoButtonConfirmPage".
struct TwoButtonConfirmArgument {
  std::string title;
  std::string left;
  std::string right;
  std::string toString() const;
};

// The title and the choices of "/MultiChoicePage".
struct MultiChoiceArgument {
  std::string title;
  std::vector<std::string> contentList;
  // The choices as a list: "[a, b]".
  std::string toString() const;
};

}  // namespace device_link
