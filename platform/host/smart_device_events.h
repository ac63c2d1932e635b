#pragma once
// What the dev host answers the device window's "smart_device_event"
// messages: the suggested devices (the scripted room device) and meetings
// (none), the member picker (it picks the scripted world's first other
// user), and the pages the host would open (feedback, help, member detail,
// casting, meeting share), which are only logged here; and "page_change".
#include <string>

#include "platform/host/engine_id.h"

namespace service {
class ScenarioWorld;
}

namespace devhost {

class HostApiService;

class SmartDeviceEvents {
 public:
  static constexpr char kEvent[] = "smart_device_event";

  SmartDeviceEvents(HostApiService& api, service::ScenarioWorld* world);
  ~SmartDeviceEvents();

  // A "smart_device_event" of the host to the window: {"cmd", "data"}.
  static std::string hostEvent(const std::string& cmd, const std::string& dataJson);

 private:
  HostApiService& api_;
  service::ScenarioWorld* world_;
};

}  // namespace devhost
