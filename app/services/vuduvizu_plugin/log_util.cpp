#include "app/services/vuduvizu_plugin/log_util.h"

namespace vuduvizu_plugin {

LogUtil& LogUtil::instance() {
  static LogUtil logger;
  return logger;
}

void LogUtil::d(const std::string& tag, const std::string& text) const noexcept {
  if (!logger_) return;
  try {
    logger_(tag + "::" + text);
  } catch (...) {
    // Logging never fails its caller, and says nothing of itself.
  }
}

}  // namespace vuduvizu_plugin
