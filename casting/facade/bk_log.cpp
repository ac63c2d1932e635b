#include "casting/facade/bk_log.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/rotating_file_sink.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace casting {
namespace {

constexpr size_t kFileBytes = 5 * 1024 * 1024;
constexpr size_t kKeptFiles = 3;

struct Facility {
  std::mutex mutex;  // guards the two fields while the file logger is added
  std::shared_ptr<spdlog::logger> file;
  std::filesystem::path path;
};

Facility& facility() {
  static auto* f = new Facility();
  return *f;
}

std::shared_ptr<spdlog::logger> fileLogger() {
  Facility& f = facility();
  std::lock_guard guard(f.mutex);
  return f.file;
}

}  // namespace

void BKLog::info(const std::string& line) {
  if (auto logger = fileLogger()) logger->info(line);
}

void BKLog::error(const std::string& line) {
  if (auto logger = fileLogger()) logger->error(line);
}

void BKLog::system(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

std::optional<std::filesystem::path> BKLog::addFileLogger(const std::filesystem::path& file) {
  Facility& f = facility();
  std::lock_guard guard(f.mutex);
  if (f.file) return f.path;
  try {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(file.string(), kFileBytes,
                                                                       kKeptFiles);
    auto logger = std::make_shared<spdlog::logger>("BeamKitCast", std::move(sink));
    logger->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] [%t] %v");
    logger->set_level(spdlog::level::info);
    // Each line is in the file once the call returns: a crash loses none.
    logger->flush_on(spdlog::level::info);
    f.file = std::move(logger);
    f.path = file;
    return f.path;
  } catch (const spdlog::spdlog_ex& e) {
    system(std::string("BeamKitCast: cannot open the log file: ") + e.what());
    return std::nullopt;
  }
}

std::filesystem::path BKLog::defaultFile() {
  const char* state = std::getenv("XDG_STATE_HOME");
  std::filesystem::path base;
  if (state && *state) {
    base = state;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home && *home ? home : "/tmp") / ".local/state";
  }
  return base / "velacord" / "BeamKitCast.log";
}

}  // namespace casting
