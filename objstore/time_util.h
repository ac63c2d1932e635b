#pragma once

#include <ctime>
#include <cstdint>
#include <string>

#include "objstore/export.h"

namespace tarvo::obx::cppsdk {

class OBX_API TimeUtil {
 public:
  static const char* const UTC_FORMAT;  // "%Y-%m-%dT%H:%M:%SZ"
  static constexpr int UTC_FORMAT_LENGTH = 20;
  static const char* const GMT_FORMAT;  // "%a, %d %b %Y %H:%M:%S GMT"

  // Seconds now. Tests replace the source so that signatures are reproducible;
  // null restores the system clock.
  static int64_t now();
  static void set_now_source(int64_t (*source)());
  static int64_t now_ms();
  static int64_t now_us();
  static struct tm now_tm();
  // Local time through strftime, at most 128 bytes.
  static std::string format(const char* format, int64_t seconds);
  static std::string now_utctime();
  static std::string timestamp_to_utctime(int64_t seconds);
  static std::string now_gmttime();
  static std::string timestamp_to_gmttime(int64_t seconds);
  // -1 when the text is not exactly a UTC_FORMAT time.
  static int64_t utctime_to_timestamp(const std::string& text);
  static int64_t gmttime_to_timestamp(const std::string& text);
};

class OBX_API DateUtil {
 public:
  static std::string format_iso8601_date(int64_t seconds);
  static std::string format_rfc822_date(int64_t seconds);
  // 0 for a text that does not match the format.
  static int64_t parse_iso8601_date(const std::string& text);
  static int64_t parse_rfc822_date(const std::string& text);
};

}  // namespace tarvo::obx::cppsdk
