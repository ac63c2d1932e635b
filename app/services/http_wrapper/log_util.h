#pragma once
// The HTTP wrapper package's own logger: to the installed callback, else to
// the console.
#include <functional>
#include <string>

namespace http_wrapper {

class LogUtil {
 public:
  using Logger = std::function<void(const std::string&)>;
  static LogUtil& instance();
  void initLogger(Logger logger) { logger_ = std::move(logger); }
  // tag + "::" + text.
  void d(const std::string& tag, const std::string& text) const noexcept;

 private:
  Logger logger_;
};

}  // namespace http_wrapper
