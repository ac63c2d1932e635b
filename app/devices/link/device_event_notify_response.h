#pragma once
// A device-event notify ("device:event_notify") read into its event: the
// head "auth_token" and the attributes of the body's element "device", with
// one DeviceFuncEntity per "func" child.
#include <vector>

#include "app/devices/link/device_event_entity.h"
#include "app/services/base_wrapper_response.h"

namespace device_link {

class DeviceEventNotifyResponse : public BaseWrapperNotifyResponse {
 public:
  // A body without a "device" element leaves the event's defaults. A number
  // attribute that is not a decimal integer, or a body that is no XML,
  // raises DeviceEventFormatError.
  explicit DeviceEventNotifyResponse(const BaseResponse& notify);

  CDeviceEventEntity eventEntity;
  const std::vector<DeviceFuncEntity>& funcEntityList() const { return eventEntity.funcEntityList; }
};

}  // namespace device_link
