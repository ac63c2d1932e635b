#pragma once
// The device module's small error logger: to a print callback when one is
// registered, else to the console.
#include <functional>
#include <string>

class LogUtils {
 public:
  using PrintCallback = std::function<void(const std::string& tag, const std::string& text)>;
  static void setPrintCallback(PrintCallback callback);
  // Never fails.
  static void e(const std::string& tag, const std::string& text) noexcept;
};
