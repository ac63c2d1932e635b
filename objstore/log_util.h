#pragma once

// The SDK's own logger: process-wide level, stream, file name and rotation size.
// Statements test the level before they compose anything; `LogUtil::logging`
// itself writes unconditionally.

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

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
  static void logging(int32_t level, const char* format, ...)
      __attribute__((format(printf, 2, 3)));
  static void check_and_rotate();
  static const char* level_to_string(int32_t level);
  // -1 for a name outside the table; any case is accepted.
  static int32_t string_to_level(const std::string& name);
};

// Collects one stream-style statement and writes it when destroyed.
class OBX_API LogStream {
 public:
  LogStream(int32_t level, const char* file, int line);
  ~LogStream();
  std::ostream& stream() { return _text; }

 private:
  int32_t _level;
  std::ostringstream _text;
};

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
