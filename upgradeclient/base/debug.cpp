/*
 * Keeps one process-wide log sink behind a reader-writer lock and hands formatted messages to its
 * callback. Logging and the existence check share the lock, while replacing, destroying or
 * reconfiguring the sink takes it exclusively. A new sink has no callback, so messages are dropped
 * until set_callback follows create. The callback runs under the shared lock and therefore must
 * not call create, destroy or set_callback.
 */
#include "upgradeclient/base/debug.h"

#include <cstdio>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <string>

namespace rodezi_tekl {
namespace comm_base {

namespace {
// The current sink. Log calls hold the lock shared, so a sink is never destroyed while a
// thread is still delivering through it.
std::shared_mutex g_debug_mutex;
CDebug* g_debug_instance = nullptr;
}  // namespace

CDebug* CDebug::create(LogLevel level, const char*, const char*, const char*, bool) {
  if (level < 0) level = 0;
  if (level > 5) level = 5;
  CDebug* sink = new (std::nothrow) CDebug(level);
  // A failed allocation returns before the lock is taken, so the former sink stays current.
  if (sink == nullptr) return nullptr;
  std::unique_lock<std::shared_mutex> guard(g_debug_mutex);
  delete g_debug_instance;
  g_debug_instance = sink;
  return sink;
}

void CDebug::destroy() {
  std::unique_lock<std::shared_mutex> guard(g_debug_mutex);
  delete g_debug_instance;
  g_debug_instance = nullptr;
}

bool CDebug::exists() {
  std::shared_lock<std::shared_mutex> guard(g_debug_mutex);
  return g_debug_instance != nullptr;
}

bool CDebug::set_callback(LogCallback callback, void* user_data) {
  std::unique_lock<std::shared_mutex> guard(g_debug_mutex);
  if (g_debug_instance == nullptr) return false;
  g_debug_instance->callback_ = callback;
  g_debug_instance->user_data_ = user_data;
  return true;
}

void CDebug::log_v(int level, const char* tag, const char* format, va_list arguments) {
  std::shared_lock<std::shared_mutex> guard(g_debug_mutex);
  if (g_debug_instance != nullptr) g_debug_instance->debug_msg_v(level, tag, format, arguments);
}

void CDebug::debug_msg_v(int level, const char* tag, const char* format, va_list arguments) {
  // A sink at level 0 is silent: without this test, a message of level 0 or below would pass the
  // comparison further down.
  if (tag == nullptr || format == nullptr || level_ < 1) return;
  if (level > 5) level = 5;
  if (level > level_ || callback_ == nullptr) return;
  char message[kMaxText + 1];
  std::vsnprintf(message, sizeof message, format, arguments);
  std::string text = "[";
  text += tag;
  text += "]:";
  text += message;
  // The message alone may fill the limit, so the prefix can push the text past it. With tag "Tag"
  // the six characters of "[Tag]:" leave 2040 for the message.
  if (text.size() > static_cast<size_t>(kMaxText)) text.resize(kMaxText);
  callback_(level, tag, text.c_str(), user_data_);
}

}  // namespace comm_base
}  // namespace rodezi_tekl
