#include "objstore/time_util.h"

#include <sys/time.h>

#include <atomic>
#include <cstring>

namespace tarvo::obx::cppsdk {

const char* const TimeUtil::UTC_FORMAT = "%Y-%m-%dT%H:%M:%SZ";
const char* const TimeUtil::GMT_FORMAT = "%a, %d %b %Y %H:%M:%S GMT";

namespace {

std::atomic<int64_t (*)()> g_now_source{nullptr};

std::string format_utc(const char* format, int64_t seconds) {
  time_t t = time_t(seconds);
  struct tm parts {};
  gmtime_r(&t, &parts);
  char buffer[128];
  size_t n = strftime(buffer, sizeof buffer, format, &parts);
  return std::string(buffer, n);
}

// Parses with `format` as UTC; `consumed` gets how far the parse went, or null.
bool parse_utc(const std::string& text, const char* format, int64_t* seconds,
               const char** consumed) {
  struct tm parts;
  memset(&parts, 0, sizeof parts);
  const char* end = strptime(text.c_str(), format, &parts);
  if (end == nullptr) return false;
  if (consumed != nullptr) *consumed = end;
  *seconds = int64_t(timegm(&parts));
  return true;
}

}  // namespace

int64_t TimeUtil::now() {
  auto source = g_now_source.load();
  return source != nullptr ? source() : int64_t(time(nullptr));
}

void TimeUtil::set_now_source(int64_t (*source)()) { g_now_source = source; }

int64_t TimeUtil::now_ms() {
  struct timeval tv {};
  gettimeofday(&tv, nullptr);
  return int64_t(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

int64_t TimeUtil::now_us() {
  struct timeval tv {};
  gettimeofday(&tv, nullptr);
  return int64_t(tv.tv_sec) * 1000000 + tv.tv_usec;
}

struct tm TimeUtil::now_tm() {
  time_t t = time_t(now());
  struct tm parts {};
  gmtime_r(&t, &parts);
  return parts;
}

std::string TimeUtil::format(const char* format, int64_t seconds) {
  time_t t = time_t(seconds);
  struct tm parts {};
  localtime_r(&t, &parts);
  char buffer[128];
  size_t n = strftime(buffer, sizeof buffer, format, &parts);
  return std::string(buffer, n);
}

std::string TimeUtil::now_utctime() { return timestamp_to_utctime(now()); }
std::string TimeUtil::timestamp_to_utctime(int64_t seconds) { return format_utc(UTC_FORMAT, seconds); }
std::string TimeUtil::now_gmttime() { return timestamp_to_gmttime(now()); }
std::string TimeUtil::timestamp_to_gmttime(int64_t seconds) { return format_utc(GMT_FORMAT, seconds); }

int64_t TimeUtil::utctime_to_timestamp(const std::string& text) {
  int64_t seconds = 0;
  const char* end = nullptr;
  if (!parse_utc(text, UTC_FORMAT, &seconds, &end)) return -1;
  if (end != text.c_str() + UTC_FORMAT_LENGTH) return -1;
  return seconds;
}

int64_t TimeUtil::gmttime_to_timestamp(const std::string& text) {
  int64_t seconds = 0;
  if (!parse_utc(text, GMT_FORMAT, &seconds, nullptr)) return -1;
  return seconds;
}

std::string DateUtil::format_iso8601_date(int64_t seconds) {
  return format_utc("%Y-%m-%dT%H:%M:%SZ", seconds);
}

std::string DateUtil::format_rfc822_date(int64_t seconds) {
  return format_utc("%a, %d %b %Y %H:%M:%S %Z", seconds);
}

int64_t DateUtil::parse_iso8601_date(const std::string& text) {
  int64_t seconds = 0;
  return parse_utc(text, "%Y-%m-%dT%H:%M:%SZ", &seconds, nullptr) ? seconds : 0;
}

int64_t DateUtil::parse_rfc822_date(const std::string& text) {
  int64_t seconds = 0;
  return parse_utc(text, "%a, %d %b %Y %H:%M:%S %Z", &seconds, nullptr) ? seconds : 0;
}

}  // namespace tarvo::obx::cppsdk
