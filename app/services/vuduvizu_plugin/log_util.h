#pragma once
// The casting plugin's app-side logger: to the callback the casting module
// installs; nothing is written before that.
#include <functional>
#include <string>

namespace vuduvizu_plugin {

class LogUtil {
 public:
  using Logger = std::function<void(const std::string&)>;
  static LogUtil& instance();
  void initLogger(Logger logger) { logger_ = std::move(logger); }
  // tag + "::" + text.
  void d(const std::string& tag, const std::string& text) const noexcept;
  // d with the tag "QZVuduvizuPlugin-F".
  void e(const std::string& text) const noexcept { d("QZVuduvizuPlugin-F", text); }

 private:
  Logger logger_;
};

}  // namespace vuduvizu_plugin
