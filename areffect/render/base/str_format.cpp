#include "areffect/render/base/str_format.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace ae {

std::string str_format(const char* format, ...) {
  if (format == nullptr) return {};
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n >= 0) {
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    if (std::vsnprintf(buf.data(), buf.size(), format, args) == n) out.assign(buf.data(), n);
  }
  va_end(args);
  return out;
}

void Log(const char*, const char* format, ...) {
  static char buffer[1024];
  if (format == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
}

}  // namespace ae
