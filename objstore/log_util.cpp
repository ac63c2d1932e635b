/*
 * Builds timestamped log lines, writes them to one process-wide stdio stream and rotates the named
 * file once it grows past a limit. A LogStream gathers text and hands it to `LogUtil::logging`
 * when destroyed, which writes and flushes under the settings mutex, then calls
 * `check_and_rotate`. The stream and name setters take the same mutex and swap streams through
 * `replace_stream`, which tracks whether the logger must close the old one.
 */
#include "objstore/log_util.h"

#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>

namespace tarvo::obx::cppsdk {

int32_t LogUtil::_s_log_level = LOG_DEBUG;
FILE* LogUtil::_s_log_stream = stderr;
std::string LogUtil::_s_log_filename;
// 1073741824 bytes is 1024 * 1024 * 1024, so a named log rotates at 1 GiB unless the size is
// changed.
int64_t LogUtil::_s_log_rotate_size = 1073741824;

namespace {

// Guards the stream and file name against a rotation or a settings change on
// another thread; writes themselves are serialised by stdio.
std::mutex& settings_mutex() {
  static std::mutex m;
  return m;
}

// The stream this logger opened itself (by file name or by rotating), which it
// closes when it replaces it; a caller's stream is the caller's to close.
FILE* g_own_stream = nullptr;

// Call with the settings mutex held. The comparison with `next` keeps a stream that is being
// installed again from being closed first.
void replace_stream(FILE* next, bool own) {
  if (g_own_stream != nullptr && g_own_stream != next) fclose(g_own_stream);
  g_own_stream = own ? next : nullptr;
  LogUtil::_s_log_stream = next;
}

std::string local_time_text(time_t seconds, const char* format) {
  struct tm parts {};
  localtime_r(&seconds, &parts);
  char buffer[64];
  size_t n = strftime(buffer, sizeof buffer, format, &parts);
  return std::string(buffer, n);
}

}  // namespace

void LogUtil::logging(int32_t level, const char* format, ...) {
  // A rotation that memory cannot afford waits for a later line.
  try {
    struct timeval now {};
    gettimeofday(&now, nullptr);
    int64_t millis = int64_t(now.tv_sec) * 1000 + now.tv_usec / 1000;
    std::string line = "[";
    line += level_to_string(level);
    line += "] ";
    line += local_time_text(now.tv_sec, "%Y%m%d %H:%M:%S.");
    line += std::to_string(millis % 1000);
    line += " ";
    line += format;
    line += "\n";
    {
      std::lock_guard<std::mutex> lock(settings_mutex());
      FILE* out = _s_log_stream;
      if (out == nullptr) return;
      va_list args;
      va_start(args, format);
      // The prefix holds no percent sign, so the caller's arguments still match the conversions in
      // its own format.
      vfprintf(out, line.c_str(), args);
      va_end(args);
      fflush(out);
    }
    // Runs after the block above has released the mutex: `check_and_rotate` locks it again, and a
    // std::mutex locked twice by one thread would deadlock.
    check_and_rotate();
  } catch (const std::bad_alloc&) {
  }
}

void LogUtil::check_and_rotate() {
  std::lock_guard<std::mutex> lock(settings_mutex());
  if (_s_log_filename.empty() || _s_log_stream == nullptr) return;
  // ftell gives -1 on a pipe or terminal, which therefore never rotates.
  long position = ftell(_s_log_stream);
  if (position < 0 || position < _s_log_rotate_size) return;
  std::string moved = _s_log_filename + "." + local_time_text(time(nullptr), "%Y%m%d%H%M%S");
  // A failed rename leaves logging on the current file. If the reopen below fails instead, the old
  // stream stays in place and lines keep going into the moved file.
  if (rename(_s_log_filename.c_str(), moved.c_str()) != 0) return;
  FILE* fresh = fopen(_s_log_filename.c_str(), "a");
  if (fresh != nullptr) replace_stream(fresh, true);
}

const char* LogUtil::level_to_string(int32_t level) {
  switch (level) {
    case LOG_FATAL: return "FATAL";
    case LOG_ERROR: return "ERROR";
    case LOG_WARN: return "WARN";
    case LOG_INFO: return "INFO";
    default: return "DEBUG";
  }
}

int32_t LogUtil::string_to_level(const std::string& name) {
  std::string lower;
  // The cast matters because tolower is undefined for a negative char other than EOF.
  for (char c : name) lower += char(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "fatal") return LOG_FATAL;
  if (lower == "error") return LOG_ERROR;
  if (lower == "warn") return LOG_WARN;
  if (lower == "info") return LOG_INFO;
  if (lower == "debug") return LOG_DEBUG;
  return -1;
}

LogStream::LogStream(int32_t level, const char* file, int line) : _level(level) {
  _text << file << ":" << line << " ";
}

LogStream::~LogStream() {
  if (!_text) return;
  // Written from the stream's own buffer: a copy is what memory might not afford.
  const std::string_view text = _text.view();
  // The text travels as an argument of "%.*s", so a percent sign inside it is printed, not read as
  // a conversion.
  LogUtil::logging(_level, "%.*s", int(std::min<size_t>(text.size(), INT_MAX)), text.data());
}

void sdk_set_log_level(int32_t level) { LogUtil::_s_log_level = level; }

void sdk_set_log_stream(FILE* stream) {
  std::lock_guard<std::mutex> lock(settings_mutex());
  replace_stream(stream, false);
  if (stream == nullptr) return;
  int fd = fileno(stream);
  if (fd < 0) return;
  char buffer[1024];
  // The file behind the descriptor gives the name that rotation needs. readlink adds no
  // terminator, hence the explicit length, and a result that fills the buffer may be cut, so it is
  // not used.
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
  if (n > 0 && size_t(n) < sizeof buffer) LogUtil::_s_log_filename.assign(buffer, size_t(n));
}

void sdk_set_log_filename(const char* path) {
  if (path == nullptr) return;
  // Opened before anything is replaced, so a path that cannot be opened leaves the current stream
  // and name as they were.
  FILE* file = fopen(path, "a");
  if (file == nullptr) return;
  std::lock_guard<std::mutex> lock(settings_mutex());
  replace_stream(file, true);
  LogUtil::_s_log_filename = path;
}

void sdk_set_log_rotate_size(int32_t bytes) { LogUtil::_s_log_rotate_size = bytes; }

}  // namespace tarvo::obx::cppsdk
