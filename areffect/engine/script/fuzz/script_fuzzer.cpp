// Script text as the host sends it (message 2001), run in a fresh script
// machine under an instruction budget and a memory ceiling, then the
// script's table `t` through the payload conversions both ways.
#include <cstddef>
#include <cstdint>
#include <lua.hpp>
#include <string>

#include "areffect/engine/base/application/ar_application_controller.h"
#include "areffect/engine/base/utils/simple_timer.h"
#include "areffect/engine/bridge/map_data.h"
#include "areffect/engine/script/ar_script_vm.h"
#include "areffect/engine/script/lua_executor.h"
#include "areffect/engine/script/lua_handler.h"

namespace {

constexpr int kInstructionBudget = 2000000;
int g_instructions = 0;

void budget_hook(lua_State* state, lua_Debug*) {
  g_instructions += 1000;
  if (g_instructions > kInstructionBudget) luaL_error(state, "instruction budget spent");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ae::LuaExecutor::set_memory_limit(64u << 20);
  {
    ae::ARScriptVM vm;
    lua_State* state = vm.get_executor()->get_current_state();
    // The filter graph needs the GL context of a running engine.
    vm.run_lua_script("ae.FilterManager = nil");
    g_instructions = 0;
    lua_sethook(state, budget_hook, LUA_MASKCOUNT, 1000);

    ae::MapData message;
    message.put_string("script", std::string(reinterpret_cast<const char*>(data), size));
    vm.get_handler()->handle_message(2001, 1, message);

    g_instructions = 0;
    lua_getglobal(state, "t");
    auto payload = ae::LuaHandler::lua_table_to_mapdata(state, lua_gettop(state));
    lua_pop(state, 1);
    if (payload != nullptr) {
      // Outside a script the conversion runs protected, as the engine's own calls do.
      lua_pushcfunction(state, [](lua_State* s) {
        ae::LuaHandler::mapdata_to_lua_table(s, *static_cast<ae::MapData*>(lua_touserdata(s, 1)));
        return 1;
      });
      lua_pushlightuserdata(state, payload.get());
      if (lua_pcall(state, 1, 1, 0) == 0) {
        lua_setglobal(state, "back");
      } else {
        lua_pop(state, 1);
      }
      g_instructions = 0;
      vm.get_handler()->execute_function("f", "m", payload.get());
    }
  }
  // Whatever the script left in the process goes with it.
  ae::Singleton<ae::ARApplicationController>::destroy_instance();
  ae::Singleton<ae::TimerManager>::destroy_instance();
  return 0;
}
