#pragma once
// Collects the base library's log lines for as long as it lives, so tests can check texts;
// threads may log while a test reads.
#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtcbase/logging.h"

namespace livenet_test {

class LogCapture : public rtc::LogSink {
 public:
  LogCapture() { rtc::LogMessage::AddLogToStream(this, rtc::LS_VERBOSE); }
  ~LogCapture() override { rtc::LogMessage::RemoveLogToStream(this); }

  void OnLogMessage(const std::string& message, rtc::LoggingSeverity severity) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines.emplace_back(severity, message);
  }
  // True when a line of `severity` contains `part`.
  bool has(rtc::LoggingSeverity severity, const std::string& part) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(lines.begin(), lines.end(), [&](const auto& line) {
      return line.first == severity && line.second.find(part) != std::string::npos;
    });
  }
  size_t count(const std::string& part) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::count_if(lines.begin(), lines.end(), [&](const auto& line) {
      return line.second.find(part) != std::string::npos;
    });
  }

  std::vector<std::pair<rtc::LoggingSeverity, std::string>> lines;

 private:
  mutable std::mutex mutex_;
};

}  // namespace livenet_test
