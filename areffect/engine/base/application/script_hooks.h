#pragma once

#include <cstdarg>

// What the applications and the key-value properties ask of the script
// layer, which sits above them: calls into stored script functions, the case
// script handler of the application controller, and the delayed calls. The
// script layer installs its answers when it is made; while a slot is empty
// nothing is called, as when no script is loaded.
namespace ae {

class LuaHandler;

namespace script_hooks {

struct Calls {
  // Calls the stored function of a mapping index with the arguments that
  // the rich format describes; false when nothing was called.
  bool (*execute_by_mapping_index)(LuaHandler* handler, int index, const char* format,
                                   va_list args) = nullptr;
  // Calls the global function recorded under a handle index, no arguments.
  bool (*process_handle)(LuaHandler* handler, int index) = nullptr;
  // The controller's case handler; null without a case script machine.
  LuaHandler* (*case_handler)() = nullptr;
  // Cancels every delayed script call still pending.
  void (*cancel_all_delay_calls)() = nullptr;
};

// Replaces every slot; a default-made Calls empties them.
void install(const Calls& calls);

// False (nothing called) with a null handler or an empty slot.
bool execute_function_by_mapping_index(LuaHandler* handler, int index, const char* format, ...);
bool process_handle(LuaHandler* handler, int index);
LuaHandler* case_handler();
void cancel_all_delay_calls();

}  // namespace script_hooks
}  // namespace ae
