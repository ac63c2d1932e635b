#pragma once
// Collects the share log's line texts while a test runs.
#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qemedia/core/share_log.h"

namespace qemedia::testing {

class LogCapture {
 public:
  LogCapture() {
    ShareLog::instance().setObserver([this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    });
  }
  ~LogCapture() { ShareLog::instance().setObserver(nullptr); }

  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }
  // How many lines carry this format's hash (with any arguments).
  size_t count(std::string_view format) const {
    const std::string hash = std::to_string(shareLogHash(format));
    std::lock_guard lock(mutex_);
    return std::count_if(lines_.begin(), lines_.end(), [&](const std::string& l) {
      return l == hash || l.rfind(hash + ",", 0) == 0;
    });
  }
  // For lines written after the event a test waits for.
  bool waitCount(std::string_view format, size_t n,
                 std::chrono::milliseconds timeout = std::chrono::seconds(2)) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (count(format) < n && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return count(format) >= n;
  }
  template <typename... Args>
  bool has(std::string_view format, const Args&... args) const {
    const std::string line = shareLogLine(format, args...);
    std::lock_guard lock(mutex_);
    return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace qemedia::testing
