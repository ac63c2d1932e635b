#pragma once

// The transcoder's log, one per process: the lines of every task go to a file
// of the day of initialisation in the host's folder (appended, flushed at once
// from warn up, else at least every 5 s) and to the console logger. Debug
// lines are not written. Logging never fails its caller.

#include <spdlog/spdlog.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace slog {

// folder + "/mtx_trans_" + the local date as %Y%m%d + ".log".
std::string get_log_name(const std::string& folder);

class Logger {
 public:
  static Logger& getInstance();

  // With a folder: the file logger of today, replacing an earlier one (the
  // folder is made when missing). Always: levels, flush levels and the
  // periodic flush of every logger.
  void init(const std::string& folder);
  // Shuts the logging library down (the console logger goes); the file
  // logger stays held, so later lines still reach the file.
  void destroy();

  template <class... Args>
  void debug(spdlog::format_string_t<Args...> fmt, Args&&... args) {
    log(spdlog::level::debug, fmt, std::forward<Args>(args)...);
  }
  template <class... Args>
  void info(spdlog::format_string_t<Args...> fmt, Args&&... args) {
    log(spdlog::level::info, fmt, std::forward<Args>(args)...);
  }
  template <class... Args>
  void warn(spdlog::format_string_t<Args...> fmt, Args&&... args) {
    log(spdlog::level::warn, fmt, std::forward<Args>(args)...);
  }
  template <class... Args>
  void error(spdlog::format_string_t<Args...> fmt, Args&&... args) {
    log(spdlog::level::err, fmt, std::forward<Args>(args)...);
  }

 private:
  Logger() = default;
  std::shared_ptr<spdlog::logger> file() {
    std::lock_guard<std::mutex> lock(mutex_);
    return file_;
  }
  template <class... Args>
  void log(spdlog::level::level_enum level, spdlog::format_string_t<Args...> fmt,
           Args&&... args) {
    try {
      if (const auto f = file()) f->log(level, fmt, std::forward<Args>(args)...);
      if (spdlog::logger* console = spdlog::default_logger_raw())
        console->log(level, fmt, std::forward<Args>(args)...);
    } catch (...) {
      // A line that cannot be written is lost; the caller goes on.
    }
  }

  std::mutex mutex_;
  std::shared_ptr<spdlog::logger> file_;
};

}  // namespace slog
