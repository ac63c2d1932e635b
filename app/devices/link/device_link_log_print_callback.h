#pragma once
// The link module's log sink: its lines go to the application's log (the
// host's) at their level; LogUtils drops debug lines once it is installed.
#include <string>

#include "app/services/log_utils.h"

namespace device_link {

class DeviceLinkLogPrintCallback {
 public:
  void operator()(LogUtils::Level level, const std::string& tag, const std::string& text) const;
  // Makes this the sink of LogUtils.
  static void install();
};

}  // namespace device_link
