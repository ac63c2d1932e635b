/*
 * Passes printf-style lines to the shared CDebug logger and installs or removes the sink behind
 * it.
 */
#include "mqzclient/mqz_log.h"

#include <cstdarg>

#include "mqzclient/mqz_alloc.h"
#include "upgradeclient/base/debug.h"

namespace mqz_client {
namespace {

using rodezi_tekl::comm_base::CDebug;

void Log(int level, const char* tag, const char* format, va_list arguments) {
  CDebug::log_v(level, tag, format, arguments);
}

}  // namespace

// One variadic function per level; the arguments go on as a va_list because an ellipsis cannot be
// forwarded directly.
#define MQZ_DEFINE_LOG(name, level)                     \
  void name(const char* tag, const char* format, ...) { \
    va_list arguments;                                  \
    va_start(arguments, format);                        \
    Log(level, tag, format, arguments);                 \
    va_end(arguments);                                  \
  }
MQZ_DEFINE_LOG(LOGE, 1)
MQZ_DEFINE_LOG(LOGW, 2)
MQZ_DEFINE_LOG(LOGI, 3)
MQZ_DEFINE_LOG(LOGD, 4)
#undef MQZ_DEFINE_LOG

int32_t SetLogSink(mqz_log_callback_t callback, int32_t level, void* user_data) {
  // The old sink goes first, so a null callback just ends logging, and a failed creation below
  // leaves no sink.
  CDebug::destroy();
  if (callback == nullptr) return MQZ_OK;
  // Levels are clamped to 0 to 5: -3 becomes 0 and 9 becomes 5.
  const int clamped = level < 0 ? 0 : (level > 5 ? 5 : level);
  if (AllocationFails() || CDebug::create(clamped, nullptr, nullptr, nullptr, false) == nullptr) {
    return MQZ_ERR_LOG_SINK;
  }
  CDebug::set_callback(callback, user_data);
  return MQZ_OK;
}

}  // namespace mqz_client
