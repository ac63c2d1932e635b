#pragma once
// The device module's small logger: to a print callback when one is
// registered (debug lines are then dropped), else every line to the console.
#include <functional>
#include <string>

class LogUtils {
 public:
  enum class Level { debug, info, warning, error };
  // Receives the tag with the "from_front:" prefix.
  using PrintCallback =
      std::function<void(Level level, const std::string& tag, const std::string& text)>;
  static void setPrintCallback(PrintCallback callback);
  static bool hasPrintCallback();

  // None of them fails.
  static void d(const std::string& tag, const std::string& text) noexcept;
  static void i(const std::string& tag, const std::string& text) noexcept;
  static void w(const std::string& tag, const std::string& text) noexcept;
  static void e(const std::string& tag, const std::string& text) noexcept;
};
