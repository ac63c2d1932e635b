/*
 * Runs Lua text in an ARScriptVM and reads the results back through Lua globals, while messages
 * the engine sends up the bus collect in a list. The constructor installs the script hooks and the
 * bus's top handler, and the destructor removes them. Both are shared by the whole process, so
 * only one fixture may be alive at a time.
 */
#pragma once

#include <lua.hpp>
#include <string>
#include <vector>

#include "areffect/engine/base/application/script_hooks.h"
#include "areffect/engine/bridge/ar_bridge.h"
#include "areffect/engine/script/ar_script_vm.h"
#include "areffect/engine/script/lua_executor.h"
#include "areffect/engine/script/lua_handler.h"

// A script machine whose handler stands in as the case handler, and a
// recorder of the messages the engine sends up the bus.
class ScriptFixture {
 public:
  struct Sent {
    int type;
    ae::MapData payload;
  };

  // The hook lambda captures nothing and finds the machine through current_, so that is set first.
  ScriptFixture() {
    current_ = this;
    ae::LuaHandler::install_script_hooks([] { return current_->vm.get_handler(); });
    ae::ArBridge::get_instance()->register_msg_to_top_handler(
        0,
        [this](int type, int, const ae::MapData& payload, int) {
          sent.push_back({type, payload});
        },
        0);
  }
  // The hooks go before current_ is cleared, as they would dereference it.
  ~ScriptFixture() {
    ae::ArBridge::get_instance()->remove_msg_to_top_handler();
    ae::script_hooks::install({});
    current_ = nullptr;
  }

  lua_State* state() const { return vm.get_executor()->get_current_state(); }
  ae::LuaHandler* handler() const { return vm.get_handler(); }
  bool run(const std::string& text) { return vm.run_lua_script(text); }
  std::string global_string(const char* name) {
    lua_getglobal(state(), name);
    // lua_isstring also accepts numbers, which then come back as text. The copy is made before the
    // pop, after which Lua may free the string.
    std::string out = lua_isstring(state(), -1) ? lua_tostring(state(), -1) : "<not a string>";
    lua_pop(state(), 1);
    return out;
  }
  double global_number(const char* name) {
    lua_getglobal(state(), name);
    // An unset global reads as 0 here.
    const double out = lua_tonumber(state(), -1);
    lua_pop(state(), 1);
    return out;
  }
  bool global_true(const char* name) {
    lua_getglobal(state(), name);
    const bool out = lua_toboolean(state(), -1) != 0;
    lua_pop(state(), 1);
    return out;
  }
  std::vector<Sent> sent_of(int type) const {
    std::vector<Sent> out;
    for (const Sent& s : sent) {
      if (s.type == type) out.push_back(s);
    }
    return out;
  }

  ae::ARScriptVM vm;
  std::vector<Sent> sent;

 private:
  static inline ScriptFixture* current_ = nullptr;
};
