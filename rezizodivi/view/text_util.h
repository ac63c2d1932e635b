#pragma once
// Small text and time helpers of the rezizodivi.
#include <cstdint>
#include <string>

namespace util {
// Replaces the first occurrence of what by by; false, leaving text unchanged, when there is
// none. An empty what matches at the start.
bool substitute(std::string& text, const char* what, const char* by);
// The text between the begin marker and the next end marker after it, each kept or not;
// empty when either marker is missing.
std::string extract(const char* text, const char* begin, bool keepBegin, const char* end, bool keepEnd);
// The name cut to at most n code points (at least one), "..." marking the cut, which sets *cut.
// A byte that is no UTF-8 counts as one code point.
std::string cutNickname(const std::string& name, int n, bool* cut);
// The name as user records hold it: cut as above, then escaped as XML markup, so that the
// escapes do not count against the limit.
std::string markupNickname(const std::string& name, int n, bool* cut);
int64_t unix_time_ms();
int64_t unix_time_s();
}  // namespace util
