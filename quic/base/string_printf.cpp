#include "quic/base/string_printf.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "quic/base/logging.h"

namespace base {

void StringAppendV(std::string* dst, const char* format, va_list ap) {
  ScopedClearErrno clear_errno;
  char stack_buf[1024];
  va_list ap_copy;
  va_copy(ap_copy, ap);
  int result = vsnprintf(stack_buf, sizeof(stack_buf), format, ap_copy);
  va_end(ap_copy);
  if (result >= 0 && result < static_cast<int>(sizeof(stack_buf))) {
    dst->append(stack_buf, static_cast<size_t>(result));
    return;
  }
  size_t mem_length = sizeof(stack_buf);
  for (;;) {
    if (result < 0) {
      if (errno != 0 && errno != EOVERFLOW) return;
      mem_length *= 2;
    } else {
      mem_length = static_cast<size_t>(result) + 1;
    }
    if (mem_length > 32 * 1024 * 1024) {
      QUIC_LOG(WARNING) << "Unable to printf the requested string due to size.";
      return;
    }
    std::vector<char> mem_buf(mem_length);
    va_copy(ap_copy, ap);
    result = vsnprintf(&mem_buf[0], mem_length, format, ap_copy);
    va_end(ap_copy);
    if (result >= 0 && static_cast<size_t>(result) < mem_length) {
      dst->append(&mem_buf[0], static_cast<size_t>(result));
      return;
    }
  }
}

std::string StringPrintf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string result;
  StringAppendV(&result, format, ap);
  va_end(ap);
  return result;
}

std::string StringPrintV(const char* format, va_list ap) {
  std::string result;
  StringAppendV(&result, format, ap);
  return result;
}

const std::string& SStringPrintf(std::string* dst, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  dst->clear();
  StringAppendV(dst, format, ap);
  va_end(ap);
  return *dst;
}

void StringAppendF(std::string* dst, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  StringAppendV(dst, format, ap);
  va_end(ap);
}

}  // namespace base
