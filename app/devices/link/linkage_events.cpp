/*
 * Builds the debug text of the bus events and the JSON form of a cast code. Events about a notify
 * go through NotifyEvent::text, which prints the notify as JSON ahead of their own fields. The
 * others join their fields directly, with small helpers that print absent values as null and flags
 * as true or false. The two list events share one template that prints each item as JSON.
 */
#include "app/devices/link/linkage_events.h"

#include "app/devices/link/link_json.h"
#include "app/services/base_wrapper_command.h"
#include "platform/bounded_json/bounded_json.h"

namespace device_link {
namespace {

std::string flag(bool value) { return value ? "true" : "false"; }
// Unlike link_json::orNull, these overloads give the word null as text, for a log line and not for
// JSON. An absent text and the text "null" therefore print alike.
std::string orNull(const std::optional<std::string>& v) { return v ? *v : "null"; }
std::string orNull(const std::optional<int64_t>& v) { return v ? std::to_string(*v) : "null"; }
std::string orNull(const std::optional<double>& v) { return v ? realText(*v) : "null"; }

// An absent list prints as null and an empty one as [], so a log tells them apart. Two members a
// and b give [a, b].
std::string membersText(const std::optional<std::vector<MemberEntity>>& members) {
  if (!members) return "null";
  std::string out = "[";
  for (size_t i = 0; i < members->size(); ++i) {
    if (i > 0) out += ", ";
    out += (*members)[i].toString();
  }
  return out + "]";
}

}  // namespace

// `more` has to bring its own leading comma and space. Left empty, it gives a line such as
// CreateEvent{notify: {...}}.
std::string NotifyEvent::text(const char* name, const std::string& more) const {
  return std::string(name) + "{notify: " + bounded_json::dump(notify.toJson()) + more + "}";
}

std::string MuteEvent::toString() const {
  return text("MuteEvent", ", mute: " + std::to_string(mute));
}
std::string CameraMuteEvent::toString() const {
  return text("CameraMuteEvent", ", mute: " + std::to_string(mute));
}
std::string TransAdminEvent::toString() const {
  return "TransAdminEvent{adminImid: " + orNull(adminImid) + "}";
}
std::string LockChangeEvent::toString() const {
  return "LockChangeEvent{mute: " + flag(mute) + "}";
}
std::string AllDingEvent::toString() const {
  return "AllDingEvent{memberSet: " + membersText(memberSet) + ", allDing: " + flag(allDing) + "}";
}
std::string DingEvent::toString() const {
  return "DingEvent{memberSet: " + membersText(memberSet) + ", ding: " + flag(ding) + "}";
}
std::string ShowDingEvent::toString() const {
  return "ShowDingEvent{memberSet: " + membersText(memberSet) + ", allDing: " + flag(allDing) + "}";
}
std::string ShareScreenEvent::toString() const {
  return text("ShareScreenEvent", ", shareStarted: " + flag(shareStarted));
}
std::string VolumeChangeEvent::toString() const {
  return "VolumeChangeEvent{size: " + orNull(size) + "}";
}
// An absent action prints as null, whereas absent page numbers were already turned into -1 and
// print as that number.
std::string ModeChangeEvent::toString() const {
  return "ModeChangeEvent{action: " + orNull(action) + ", pageIndex: " + std::to_string(pageIndex) +
         ", pageNum: " + std::to_string(pageNum) + "}";
}
std::string PageSetEvent::toString() const {
  return "PageSetEvent{pageIndex: " + std::to_string(pageIndex) +
         ", pageNum: " + std::to_string(pageNum) + "}";
}
std::string LabEnableChangeEvent::toString() const {
  return "LabEnableChangeEvent{action: " + action + ", enable: " + std::to_string(enable) + "}";
}
std::string LocalCameraMuteChangeEvent::toString() const {
  return text("LocalCameraMuteChangeEvent", ", cameraOpen: " + flag(cameraOpen));
}
std::string MicChangeEvent::toString() const {
  return text("MicChangeEvent", ", microOpen: " + flag(microOpen));
}
std::string HideInfoBarEvent::toString() const {
  return "HideInfoBarEvent{enable: " + orNull(enable) + "}";
}
std::string AllConfInfoChangeEvent::toString() const {
  return "AllConfInfoChangeEvent{allConfInfo: " + bounded_json::dump(allConfInfo.toJson()) + "}";
}

// Starting from an object, not a null, makes an event with no values give {}. With only the cast
// code ABC123 set, the result is {"cast_code":"ABC123"}.
Json CastCodeEvent::toJson() const {
  Json out = Json::object();
  link_json::putIfSet(out, "cast_code", castCode);
  link_json::putIfSet(out, "agent_id", agentId);
  link_json::putIfSet(out, "url", url);
  return out;
}
std::string CastCodeEvent::toString() const {
  return "CastCodeEvent{castCode: " + orNull(castCode) + ", agentId: " + orNull(agentId) +
         ", url: " + orNull(url) + "}";
}
std::string QeTvDeviceEventResult::toString() const {
  return "QeTvDeviceEventResult{entity: " + entity.toString() + "}";
}
namespace {
// Works for any item type with a toJson. An empty list still prints its brackets, as in
// DeviceListEvent{list: []}.
template <typename Item>
std::string listText(const char* name, const std::vector<Item>& list) {
  std::string out = std::string(name) + "{list: [";
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ", ";
    out += bounded_json::dump(list[i].toJson());
  }
  return out + "]}";
}
}  // namespace

std::string DeviceListEvent::toString() const { return listText("DeviceListEvent", list); }

std::string MeetingListEvent::toString() const { return listText("MeetingListEvent", list); }

}  // namespace device_link
