#include "app/services/vuduvizu_plugin/log_util.h"

#include <cstdio>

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
    std::fprintf(stderr, "%s:: (logger failed)\n", tag.c_str());
  }
}

}  // namespace vuduvizu_plugin
