#include "app/services/log_utils.h"

#include <cstdio>

namespace {

LogUtils::PrintCallback& printCallback() {
  static LogUtils::PrintCallback callback;
  return callback;
}

void print(LogUtils::Level level, const std::string& tag, const std::string& text) noexcept {
  try {
    if (printCallback()) {
      if (level == LogUtils::Level::debug) return;
      printCallback()(level, "from_front:" + tag, text);
      return;
    }
    std::fprintf(stderr, "[from_front:%s]--%s\n", tag.c_str(), text.c_str());
  } catch (...) {
    std::fprintf(stderr, "[from_front:%s]-- (print callback failed)\n", tag.c_str());
  }
}

}  // namespace

void LogUtils::setPrintCallback(PrintCallback callback) { printCallback() = std::move(callback); }

bool LogUtils::hasPrintCallback() { return static_cast<bool>(printCallback()); }

void LogUtils::d(const std::string& tag, const std::string& text) noexcept {
  print(Level::debug, tag, text);
}
void LogUtils::i(const std::string& tag, const std::string& text) noexcept {
  print(Level::info, tag, text);
}
void LogUtils::w(const std::string& tag, const std::string& text) noexcept {
  print(Level::warning, tag, text);
}
void LogUtils::e(const std::string& tag, const std::string& text) noexcept {
  print(Level::error, tag, text);
}
