/*
 * Forwards the link module's log lines to LogUtil by level, once install has registered the sink.
 */
#include "app/devices/link/device_link_log_print_callback.h"

#include "app/services/log_util.h"

namespace device_link {

void DeviceLinkLogPrintCallback::operator()(LogUtils::Level level, const std::string& tag,
                                            const std::string& text) const {
  switch (level) {
    case LogUtils::Level::debug:
      // Debug lines end here, so they do not reach LogUtil even if LogUtils hands them over.
      return;
    case LogUtils::Level::info:
      return LogUtil::info(tag, text);
    case LogUtils::Level::warning:
      return LogUtil::waring(tag, text);
    case LogUtils::Level::error:
      return LogUtil::error(tag, text);
  }
}

void DeviceLinkLogPrintCallback::install() {
  LogUtils::setPrintCallback(DeviceLinkLogPrintCallback());
}

}  // namespace device_link
