#include "app/services/http_wrapper/log_util.h"

#include <cstdio>

namespace http_wrapper {

LogUtil& LogUtil::instance() {
  static LogUtil logger;
  return logger;
}

void LogUtil::d(const std::string& tag, const std::string& text) const noexcept {
  try {
    const std::string line = tag + "::" + text;
    if (logger_) {
      logger_(line);
    } else {
      std::printf("%s\n", line.c_str());
    }
  } catch (...) {
    // Logging never fails its caller, and says nothing of itself.
  }
}

}  // namespace http_wrapper
