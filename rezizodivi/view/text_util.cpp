/*
 * Cuts and escapes nicknames, replaces or extracts marked text, and reads the time of day. The
 * functions keep no state of their own. Nicknames are cut first and escaped afterwards, so an
 * escape such as &amp; can't be split by the cut.
 */
#include "rezizodivi/view/text_util.h"

#include <cstring>

#include "platform/gfx/core/sk_utf.h"
#include "platform/rtcbase/time_utils.h"
#include "rezizodivi/view/escape_xml.h"

namespace util {

std::string cutNickname(const std::string& name, int n, bool* cut) {
  const char* p = name.data();
  const char* end = p + name.size();
  int stepped = 0;
  // The body runs once before n is checked, so one code point is kept even for n of 0. An empty
  // name leaves the loop with p beyond end, which counts as not cut.
  do {
    const char* before = p;
    if (SkUTF::NextUTF8(&p, end) < 0 || p == before) p = before + 1;  // a stray byte counts as one
    ++stepped;
  } while (stepped < n && p < end);
  *cut = p < end;
  if (!*cut) return name;
  return name.substr(0, size_t(p - name.data())) + "...";
}

std::string markupNickname(const std::string& name, int n, bool* cut) {
  const std::string kept = cutNickname(name, n, cut);
  SkString out;
  EscapeXML::toEscapeMarkup(kept.data(), int(kept.size()), out);
  return std::string(out.c_str(), out.size());
}

bool substitute(std::string& text, const char* what, const char* by) {
  if (!what) return false;
  size_t at = text.find(what);
  if (at == std::string::npos) return false;
  text.replace(at, std::strlen(what), by ? by : "");
  return true;
}

// The search for the end marker starts behind the begin marker, so both may be the same text:
// "a|b|" with "|" twice gives "b".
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
