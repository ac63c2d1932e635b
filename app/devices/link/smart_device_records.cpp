#include "app/devices/link/smart_device_records.h"

#include "app/devices/link/link_errors.h"

namespace device_link {
namespace {

const Json& required(const Json& map, const char* key, bool (Json::*kind)() const noexcept) {
  auto it = map.find(key);
  if (it == map.end() || !((*it).*kind)())
    throw LinkRecordError(std::string("item without a valid \"") + key + "\"");
  return *it;
}

}  // namespace

MeetingItem MeetingItem::fromMap(const Json& map) {
  if (!map.is_object()) throw LinkRecordError("meeting item is not an object");
  MeetingItem item;
  item.subject = required(map, "subject", &Json::is_string).get<std::string>();
  item.code = required(map, "code", &Json::is_string).get<std::string>();
  item.isMultiPlaceMeeting = required(map, "is_multi_place_meeting", &Json::is_boolean).get<bool>();
  item.id = required(map, "id", &Json::is_string).get<std::string>();
  return item;
}

DeviceItem DeviceItem::fromMap(const Json& map) {
  if (!map.is_object()) throw LinkRecordError("device item is not an object");
  DeviceItem item;
  item.code = required(map, "code", &Json::is_string).get<std::string>();
  item.location = required(map, "location", &Json::is_string).get<std::string>();
  item.name = required(map, "name", &Json::is_string).get<std::string>();
  return item;
}

Json DeviceItem::toJson() const {
  return Json{{"code", code}, {"location", location}, {"name", name}};
}

Json MeetingItem::toJson() const {
  return Json{{"code", code},
              {"id", id},
              {"is_multi_place_meeting", isMultiPlaceMeeting},
              {"subject", subject}};
}

std::string TwoButtonConfirmArgument::toString() const {
  return "TwoButtonConfirmArgument{title: " + title + ", left: " + left + ", right: " + right + "}";
}

std::string MultiChoiceArgument::toString() const {
  std::string list = "[";
  for (size_t i = 0; i < contentList.size(); ++i) list += (i ? ", " : "") + contentList[i];
  return "MultiChoiceArgument{title: " + title + ", contentList: " + list + "]}";
}

}  // namespace device_link
