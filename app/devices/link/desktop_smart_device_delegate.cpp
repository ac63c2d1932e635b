/*
 * Turns requests of the device pages into calls on the desktop side by two routes: title-bar
 * colour, closing and the privacy page go to DesktopChannelManager, while the member card and
 * meeting sharing leave as SmartDeviceEvent commands with a JSON payload. The one delegate holds
 * no data, so its calls can come in any order.
 */
#include "app/devices/link/desktop_smart_device_delegate.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "app/devices/link/conference_member.h"
#include "app/devices/link/smart_device_event.h"
#include "app/meeting/model/data/meeting_detail_entity.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace device_link {
namespace {

using Json = nlohmann::ordered_json;

// User ids are whole numbers; the host reads them as integers.
Json userId(double imid) {
  // 42.0 goes out as 42, while 42.5 stays a double. The finite test comes first because casting
  // NaN or infinity to an integer is undefined in C++.
  if (std::isfinite(imid) && std::trunc(imid) == imid) return static_cast<int64_t>(imid);
  return imid;
}

}  // namespace

DesktopSmartDeviceDelegate& DesktopSmartDeviceDelegate::instance() {
  static DesktopSmartDeviceDelegate delegate;
  return delegate;
}

void DesktopSmartDeviceDelegate::changePageTitleBarColor(const std::string& page) {
  // The send is detached, so the caller goes on without waiting for its outcome.
  engine::detach(
      DesktopChannelManager::instance().sendMessage("page_change", Json{{"page", page}}));
}

void DesktopSmartDeviceDelegate::closeWindow() { DesktopChannelManager::instance().closeWindow(); }

std::string DesktopSmartDeviceDelegate::privacyPolicyUrl() {
  return std::string(kStaticContentHost) + "/velacord/privacy-policy.html?back=yes";
}

void DesktopSmartDeviceDelegate::openPrivacyPolicy() {
  engine::detach(DesktopChannelManager::instance().openURL(privacyPolicyUrl()));
}

void DesktopSmartDeviceDelegate::showMemberDetail(const ConferenceMember& member) {
  Json data;
  data["imid"] = userId(member.imid);
  // Absent texts go out as "", so the payload has the same five keys for every member.
  data["plat"] = member.plat.value_or("");
  data["phone"] = member.phoneNumber.value_or("");
  data["displayName"] = member.displayName.value_or("");
  data["roomId"] = member.roomIdXp.value_or("");
  SmartDeviceEvent::sendMessage(
      SmartDeviceEvent::fromCmd("show_member_detail").setData(std::move(data)));
}

void DesktopSmartDeviceDelegate::shareMeeting(const MeetingDetailEntity& detail) {
  SmartDeviceEvent::sendMessage(SmartDeviceEvent::fromCmd("share_conf").setData(detail.toJson()));
}

}  // namespace device_link
