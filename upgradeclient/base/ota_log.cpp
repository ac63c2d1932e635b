/*
 * Passes printf-style messages to the process log sink, each function with its own fixed level. A
 * sink drops levels above its own, so errors at level 1 are the last to vanish, at sink level 0.
 */
#include "upgradeclient/base/ota_log.h"

#include <cstdarg>

#include "upgradeclient/base/debug.h"

namespace upgrade_client {

using rodezi_tekl::comm_base::CDebug;

void LOGE(const char* tag, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  CDebug::log_v(1, tag, format, arguments);
  va_end(arguments);
}

void LOGW(const char* tag, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  CDebug::log_v(2, tag, format, arguments);
  va_end(arguments);
}

void LOGI(const char* tag, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  CDebug::log_v(3, tag, format, arguments);
  va_end(arguments);
}

}  // namespace upgrade_client
