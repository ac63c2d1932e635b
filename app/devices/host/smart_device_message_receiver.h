#pragma once
// The host's "smart_device_event" messages to the device window: the
// answers of the host's member picker, the feedback survey, the suggested
// devices and meetings, and the host letting the window go.
#include <string>
#include <vector>

#include "app/devices/link/smart_device_records.h"
#include "app/services/event_bus.h"
#include "app/services/host_message_receiver.h"

class Api2FrontImpl;

namespace device_link {

class SmartDeviceMessageReceiver : public HostMessageReceiver {
 public:
  static constexpr char kTag[] = "SmartDeviceMessageReceiver";

  explicit SmartDeviceMessageReceiver(EventBus& eventBus) : eventBus_(eventBus) {}

  void onReceiveMsg(const NA2FrontMessage& message) override;
  // {"cmd", "data"}. Text that is no JSON object is ignored; data of the
  // wrong kind for its command raises LinkRecordError.
  void receiveMessage(const std::string& message);
  // {"survey", "upload", "trace_id"}: the survey goes to the device, unless
  // the trace id is empty.
  void uploadSurvey(const Json& data);

  // A JSON list of {"code", "location", "name"} texts; "" is no device.
  static std::vector<DeviceItem> parseDeviceInfo(const std::string& text);
  static std::vector<MeetingItem> parseMeetingInfo(const std::string& text);

 private:
  EventBus& eventBus_;
};

}  // namespace device_link
