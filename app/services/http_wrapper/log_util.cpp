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
    std::fprintf(stderr, "%s:: (logger failed)\n", tag.c_str());
  }
}

}  // namespace http_wrapper
