/*
 * Appends code points, floats and printf-style text to an SkString. The variadic functions share
 * appendVAList, which measures the output before writing it.
 */
#include "platform/gfx/core/sk_string.h"

#include <charconv>
#include <cstdio>

#include "platform/gfx/core/sk_utf.h"

void SkString::appendUnichar(int32_t uni) {
  char buf[4];
  // An invalid code point yields 0 bytes, so nothing is appended.
  size_t n = SkUTF::ToUTF8(uni, buf);
  s_.append(buf, n);
}

void SkString::appendScalar(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  s_.append(buf, r.ptr);
}

void SkString::appendVAList(const char* format, va_list args) {
  va_list copy;
  // Measuring uses up a va_list, so it works on a copy and leaves args for the second pass.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return;
  size_t at = s_.size();
  // The extra byte holds vsnprintf's NUL and is trimmed below.
  s_.resize(at + size_t(n) + 1);
  std::vsnprintf(s_.data() + at, size_t(n) + 1, format, args);
  s_.resize(at + size_t(n));
}

void SkString::appendf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  appendVAList(format, args);
  va_end(args);
}

void SkString::printf(const char* format, ...) {
  s_.clear();
  va_list args;
  va_start(args, format);
  appendVAList(format, args);
  va_end(args);
}

SkString SkStringPrintf(const char* format, ...) {
  SkString s;
  va_list args;
  va_start(args, format);
  s.appendVAList(format, args);
  va_end(args);
  return s;
}
