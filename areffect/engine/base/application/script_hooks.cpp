/*
 * Keeps one table of function pointers and forwards each call through it, so that code below the
 * script layer can reach scripts; an empty slot turns the call into a no-op that gives false, null
 * or nothing.
 */
#include "areffect/engine/base/application/script_hooks.h"

namespace ae::script_hooks {
namespace {
// Installed and read on the engine's one thread.
Calls g_calls;
}  // namespace

void install(const Calls& calls) { g_calls = calls; }

bool execute_function_by_mapping_index(LuaHandler* handler, int index, const char* format, ...) {
  if (handler == nullptr || g_calls.execute_by_mapping_index == nullptr) return false;
  va_list args;
  va_start(args, format);
  // The result is held in a local because va_end must run before the function returns.
  const bool called = g_calls.execute_by_mapping_index(handler, index, format, args);
  va_end(args);
  return called;
}

bool process_handle(LuaHandler* handler, int index) {
  if (handler == nullptr || g_calls.process_handle == nullptr) return false;
  return g_calls.process_handle(handler, index);
}

LuaHandler* case_handler() { return g_calls.case_handler ? g_calls.case_handler() : nullptr; }

void cancel_all_delay_calls() {
  if (g_calls.cancel_all_delay_calls) g_calls.cancel_all_delay_calls();
}

}  // namespace ae::script_hooks
