#pragma once
// A device event on its way to the linked device: the command "device:event"
// whose body is one empty element "device" and whose head "auth_token"
// carries the link's token. Its answers come back as "device:event_notify".
//
//   <device type="3" func_id="7" func_type="1" func_seq="12"/>
//
// "data" is written only when there is a payload, "func_fromuid" only for a
// known user (above 0).
#include <optional>
#include <string>

#include "app/devices/link/device_event_entity.h"
#include "app/services/base_wrapper_command.h"

namespace device_link {

inline constexpr char kDeviceEventKey[] = "device:event";
inline constexpr char kDeviceEventNotifyKey[] = "device:event_notify";

class DeviceEventCommand : public BaseWrapperCommand {
 public:
  // Make it with BaseWrapperCommand::create, which writes the body. The
  // command's sequence number is the entity's funcSeq.
  explicit DeviceEventCommand(CDeviceEventEntity event);
  std::optional<std::string> createCommandBody() override;
  // "device:event_notify".
  std::string createCommandNotifyKey() const;

  const CDeviceEventEntity event;
};

}  // namespace device_link
