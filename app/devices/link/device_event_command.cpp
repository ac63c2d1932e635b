/*
 * Builds the outgoing device-event command: the constructor takes protocol version, token head and
 * sequence number from the event, and the body is written from the event the command keeps.
 */
#include "app/devices/link/device_event_command.h"

namespace device_link {

// The base is initialised before the member, so event_.deviceType is read for the version before
// event_ is moved from.
DeviceEventCommand::DeviceEventCommand(CDeviceEventEntity event_)
    : BaseWrapperCommand("event", "device",
                         event_.deviceType == DeviceType::QE_TV_NEW ? "4.4" : "2.0"),
      event(std::move(event_)) {
  addCommandHead("auth_token", event.authToken.value_or(""));
  seq = event.funcSeq;
}

std::optional<std::string> DeviceEventCommand::createCommandBody() {
  xmlBuilder.element("device", [this] {
    xmlBuilder.attribute("type", std::to_string(deviceTypeCode(event.deviceType)));
    xmlBuilder.attribute("func_id", std::to_string(event.funcId));
    xmlBuilder.attribute("func_type", std::to_string(event.funcType));
    // Without a sequence number the attribute is still written, as an empty text, unlike data and
    // func_fromuid, which are left out.
    xmlBuilder.attribute("func_seq", event.funcSeq ? std::to_string(*event.funcSeq) : "");
    if (!event.data.empty()) xmlBuilder.attribute("data", event.data);
    if (event.fromUid > 0) xmlBuilder.attribute("func_fromuid", std::to_string(event.fromUid));
  });
  return xmlBuilder.buildDocument();
}

std::string DeviceEventCommand::createCommandNotifyKey() const { return key() + "_notify"; }

}  // namespace device_link
