#pragma once
// The app's logging front end: every line goes to the host as "log_event";
// the host writes the log. Logging never fails and is never awaited.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// One log line for the host.
struct LogData {
  std::optional<std::string> logLevel;  // "i", "w" or "e"
  std::optional<std::string> msg;
  // "msg" first, then "log_level"; null values left out.
  nlohmann::ordered_json toJson() const;
};

class LogUtil {
 public:
  static void info(const std::string& tag, const std::string& text) noexcept;
  static void waring(const std::string& tag, const std::string& text) noexcept;
  static void error(const std::string& tag, const std::string& text) noexcept;
  // waring with the tag "from_front".
  static void w(const std::string& text) noexcept;
};
