#include "rezizodivi/view/text_util.h"

#include <cstring>

#include "platform/rtcbase/time_utils.h"

namespace util {

bool substitute(std::string& text, const char* what, const char* by) {
  if (!what) return false;
  size_t at = text.find(what);
  if (at == std::string::npos) return false;
  text.replace(at, std::strlen(what), by ? by : "");
  return true;
}

std::string extract(const char* text, const char* begin, bool keepBegin, const char* end, bool keepEnd) {
  if (!text || !begin || !end) return std::string();
  std::string_view s(text);
  size_t b = s.find(begin);
  if (b == std::string_view::npos) return std::string();
  size_t afterBegin = b + std::strlen(begin);
  size_t e = s.find(end, afterBegin);
  if (e == std::string_view::npos) return std::string();
  size_t from = keepBegin ? b : afterBegin;
  size_t to = keepEnd ? e + std::strlen(end) : e;
  return std::string(s.substr(from, to - from));
}

// The time of day, through the real-time clock that tests can move.
int64_t unix_time_ms() { return rtc::TimeUTCMicros() / 1000; }
int64_t unix_time_s() { return rtc::TimeUTCMicros() / 1000000; }

}  // namespace util
