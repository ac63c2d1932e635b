/*
 * Sets up and shuts down the transcoder's log on top of spdlog, through one shared Logger. init
 * builds a dated file logger and swaps it into file_ under mutex_; an empty folder skips that and
 * only sets levels and flushing. destroy flushes the file and then shuts spdlog down for the whole
 * process.
 */
#include "mediautil/transcoder/slog.h"

#include <spdlog/sinks/basic_file_sink.h>

#include <chrono>
#include <ctime>

namespace slog {

namespace {
constexpr char kLoggerName[] = "mtx_transcode";
constexpr char kPattern[] = "[%n] [%Y-%m-%d %H:%M:%S.%e] [%l] [%t] %v";
}  // namespace

std::string get_log_name(const std::string& folder) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16];
  std::strftime(date, sizeof date, "%Y%m%d", &local);
  return folder + "/mtx_trans_" + date + ".log";
}

Logger& Logger::getInstance() {
  static Logger logger;
  return logger;
}

void Logger::init(const std::string& folder) {
  if (!folder.empty()) {
    try {
      // The library refuses a second logger of one name.
      spdlog::drop(kLoggerName);
      // The false means append, so a second init on the same day continues the file.
      auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(get_log_name(folder), false);
      auto logger = std::make_shared<spdlog::logger>(kLoggerName, std::move(sink));
      spdlog::register_logger(logger);
      logger->set_pattern(kPattern);
      logger->flush_on(spdlog::level::warn);
      logger->set_level(spdlog::level::info);
      std::lock_guard<std::mutex> lock(mutex_);
      file_ = std::move(logger);
    } catch (const spdlog::spdlog_ex&) {
      // The library goes on without a file, not on the file of an earlier init.
      {
        std::lock_guard<std::mutex> lock(mutex_);
        file_.reset();
      }
      if (spdlog::logger* console = spdlog::default_logger_raw())
        console->error("create log file failed.");
    }
  }
  spdlog::set_level(spdlog::level::info);
  spdlog::flush_on(spdlog::level::warn);
  // Info lines do not trigger a flush, so this timer writes them out about every five seconds. It
  // reaches registered loggers only.
  spdlog::flush_every(std::chrono::seconds(5));
}

void Logger::destroy() {
  // The default logger is null once spdlog has been shut down, as on a second destroy.
  if (spdlog::logger* console = spdlog::default_logger_raw()) console->info("mtx_trans_destroy");
  if (const auto f = file()) f->flush();
  spdlog::shutdown();
}

}  // namespace slog
