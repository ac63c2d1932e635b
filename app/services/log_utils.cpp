#include "app/services/log_utils.h"

#include <cstdio>

namespace {

LogUtils::PrintCallback& printCallback() {
  static LogUtils::PrintCallback callback;
  return callback;
}

}  // namespace

void LogUtils::setPrintCallback(PrintCallback callback) { printCallback() = std::move(callback); }

void LogUtils::e(const std::string& tag, const std::string& text) noexcept {
  try {
    if (printCallback()) {
      printCallback()("from_front:" + tag, text);
      return;
    }
    std::fprintf(stderr, "[from_front:%s]--%s\n", tag.c_str(), text.c_str());
  } catch (...) {
    std::fprintf(stderr, "[from_front:%s]-- (print callback failed)\n", tag.c_str());
  }
}
