#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "areffect/engine/base/application/script_hooks.h"
#include "areffect/engine/bridge/map_data.h"

// Stands in for the script layer: records every call into a stored script
// function, decoding its arguments the way the rich format lays them out
// (s text, i and b int, f double, m payload, <type> object pointer).
class ScriptCallRecorder {
 public:
  struct Call {
    int index = 0;
    std::string format;
    std::vector<std::string> args;  // texts of the decoded arguments
    std::vector<const void*> objects;
  };

  ScriptCallRecorder() {
    active_ = this;
    ae::script_hooks::Calls calls;
    calls.execute_by_mapping_index = &execute;
    calls.process_handle = &process;
    calls.case_handler = &handler;
    calls.cancel_all_delay_calls = &cancel;
    ae::script_hooks::install(calls);
  }
  ~ScriptCallRecorder() {
    ae::script_hooks::install({});
    active_ = nullptr;
  }

  // Any non-null address serves: the recorder never dereferences it.
  ae::LuaHandler* fake_handler() { return reinterpret_cast<ae::LuaHandler*>(&marker_); }
  void set_case_handler(bool present) { case_handler_present_ = present; }

  std::vector<Call> calls;
  std::vector<int> processed;
  int cancels = 0;

 private:
  static bool execute(ae::LuaHandler*, int index, const char* format, va_list args) {
    Call call;
    call.index = index;
    call.format = format ? format : "";
    for (const char* p = format; p && *p; ++p) {
      if (*p == '<') {
        while (*p && *p != '>') ++p;
        call.objects.push_back(va_arg(args, const void*));
        call.args.push_back("<obj>");
        if (!*p) break;
      } else if (*p == 's') {
        call.args.push_back(va_arg(args, const char*));
      } else if (*p == 'i' || *p == 'b') {
        call.args.push_back(std::to_string(va_arg(args, int)));
      } else if (*p == 'f') {
        call.args.push_back(std::to_string(va_arg(args, double)));
      } else if (*p == 'm') {
        const auto* payload = va_arg(args, const ae::MapData*);
        call.objects.push_back(payload);
        call.args.push_back("<map>");
      }
    }
    active_->calls.push_back(call);
    return true;
  }
  static bool process(ae::LuaHandler*, int index) {
    active_->processed.push_back(index);
    return true;
  }
  static ae::LuaHandler* handler() {
    return active_->case_handler_present_ ? active_->fake_handler() : nullptr;
  }
  static void cancel() { ++active_->cancels; }

  static inline ScriptCallRecorder* active_ = nullptr;
  int marker_ = 0;
  bool case_handler_present_ = true;
};
