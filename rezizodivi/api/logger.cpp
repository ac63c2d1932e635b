#include "rezizodivi/api/logger.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <mutex>

namespace {

struct Sinks {
  std::mutex mutex;
  bool installed = false;
  rodezi::LogSink sinks[4] = {};  // debug, info, warning, error
};

Sinks& sinks() {
  static Sinks s;
  return s;
}

}  // namespace

void rodezi::set_rezizodivi_logger(LogSink debug, LogSink info, LogSink warning, LogSink error) {
  Sinks& s = sinks();
  std::lock_guard lock(s.mutex);
  s.sinks[0] = debug;
  s.sinks[1] = info;
  s.sinks[2] = warning;
  s.sinks[3] = error;
  s.installed = true;
}

namespace logger {

uint64_t thread_id() { return uint64_t(int64_t(int32_t(syscall(SYS_gettid)))); }

std::string current_time() {
  auto now = std::chrono::system_clock::now();
  std::time_t secs = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&secs, &local);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d:%d", local.tm_hour, local.tm_min, local.tm_sec, int(ms));
  return buf;
}

void logging(std::string&& line, int level) {
  if (level < 1 || level > 4) return;
  Sinks& s = sinks();
  std::lock_guard lock(s.mutex);
  if (!s.installed) return;
  // Level 1 (error) is the fourth sink, level 4 (debug) the first.
  rodezi::LogSink sink = s.sinks[4 - level];
  if (sink) sink(line.c_str());
}

void flush() {}

std::string detail::line(char letter, const std::string& message) {
  std::string out = "[rezizodivi] [";
  out += letter;
  out += "] [" + std::to_string(thread_id()) + "] [" + current_time() + "] " + message;
  return out;
}

}  // namespace logger
