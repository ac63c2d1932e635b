#pragma once
// A receiver of host messages owned by one of the app's modules (messaging
// panels, dynamic cards, work status, meeting, devices, casting).
#include "app/services/host_api/host_api_records.h"

class HostMessageReceiver {
 public:
  virtual ~HostMessageReceiver() = default;
  virtual void onReceiveMsg(const NA2FrontMessage& message) = 0;
};
