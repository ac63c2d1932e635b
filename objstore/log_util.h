#pragma once

// The SDK's own logger: process-wide level, stream, file name and rotation size.
// Statements test the level before they compose anything; `LogUtil::logging`
// itself writes unconditionally. Logging never fails the code that logs: a line
// that memory cannot build or write is dropped whole, never thrown nor cut.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include "objstore/export.h"

namespace tarvo::obx::cppsdk {

enum LogLevel : int32_t {
  LOG_FATAL = 0,
  LOG_ERROR = 1,
  LOG_WARN = 3,
  LOG_INFO = 7,
  LOG_DEBUG = 15,
};

class OBX_API LogUtil {
 public:
  static int32_t _s_log_level;
  static FILE* _s_log_stream;
  static std::string _s_log_filename;
  static int64_t _s_log_rotate_size;

  static bool enabled(int32_t level) { return _s_log_level >= level; }
  // Drops the line when memory cannot afford it.
  static void logging(int32_t level, const char* format, ...)
      __attribute__((format(printf, 2, 3)));
  static void check_and_rotate();
  static const char* level_to_string(int32_t level);
  // -1 for a name outside the table; any case is accepted.
  static int32_t string_to_level(const std::string& name);
};

// Collects one stream-style statement and writes it when destroyed; a statement
// whose stream failed (a failed allocation, which the stream takes silently) is
// dropped rather than written cut short.
class OBX_API LogStream {
 public:
  LogStream(int32_t level, const char* file, int line);
  ~LogStream();
  std::ostream& stream() { return _text; }

 private:
  int32_t _level;
  std::ostringstream _text;
};

// The most of a text a peer sent (a body, say) that one line holds, so that a line never asks
// memory in proportion to what the peer sent.
constexpr size_t kLogHeadBytes = 4096;

// Writes the text's first kLogHeadBytes bytes, and after a longer text's head
// "... (<size> bytes)".
struct LogHead {
  std::string_view text;
};
inline std::ostream& operator<<(std::ostream& out, const LogHead& head) {
  if (head.text.size() <= kLogHeadBytes) return out << head.text;
  return out << head.text.substr(0, kLogHeadBytes) << "... (" << head.text.size() << " bytes)";
}

OBX_API void sdk_set_log_level(int32_t level);
OBX_API void sdk_set_log_stream(FILE* stream);
OBX_API void sdk_set_log_filename(const char* path);
OBX_API void sdk_set_log_rotate_size(int32_t bytes);

}  // namespace tarvo::obx::cppsdk

#define OBX_LOG(level)                                         \
  if (!::tarvo::obx::cppsdk::LogUtil::enabled(level)) {        \
  } else                                                       \
    ::tarvo::obx::cppsdk::LogStream(level, __FILE__, __LINE__).stream()

#define OBX_LOGF(level, fmt, ...)                                                        \
  do {                                                                                   \
    if (::tarvo::obx::cppsdk::LogUtil::enabled(level))                                   \
      ::tarvo::obx::cppsdk::LogUtil::logging(level, "%s:%d " fmt, __FILE__, __LINE__,    \
                                             ##__VA_ARGS__);                             \
  } while (0)
