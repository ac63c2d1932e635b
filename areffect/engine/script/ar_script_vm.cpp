/*
 * Ties one Lua state to its message handler and its utilities. The executor makes the state first,
 * the handler is then bound to it, and the machine is entered as a live handle only after that;
 * teardown takes the handle back before anything is freed.
 */
#include "areffect/engine/script/ar_script_vm.h"

#include <fstream>

#include "areffect/engine/base/application/resource_manager.h"
#include "areffect/engine/bridge/handle_registry.h"
#include "areffect/engine/script/lua_executor.h"
#include "areffect/engine/script/lua_handler.h"
#include "areffect/engine/script/lua_utils.h"

namespace ae {

ARScriptVM::ARScriptVM()
    : executor_(std::make_unique<LuaExecutor>()),
      handler_(std::make_unique<LuaHandler>()),
      utils_(std::make_unique<LuaUtils>()) {
  handler_->bind_lua_state(executor_->get_current_state());
  register_live_handle(HandleKind::script_vm, this);
}

ARScriptVM::~ARScriptVM() {
  unregister_live_handle(HandleKind::script_vm, this);
  // The handler leaves the bus before the state it calls into closes.
  handler_.reset();
  executor_.reset();
  utils_.reset();
}

void ARScriptVM::require_module(const std::string& name) {
  if (name.empty()) return;
  executor_->do_file(ResourceManager::get_instance()->get_data_path() + "/" + name);
}

void ARScriptVM::templete_require_module(const std::string& name) {
  if (name.empty()) return;
  // This line runs as the first statement of the chunk, so globals that the file sets land in
  // _TEMPLETE_ENV. It also moves line numbers in error messages by one.
  std::string text = "setfenv(1, _TEMPLETE_ENV)\n";
  std::ifstream file(ResourceManager::get_instance()->get_templete_data_path() + "/" + name);
  for (std::string line; std::getline(file, line);) {
    text += line;
    text += "\n";
  }
  executor_->do_string(text);
}

bool ARScriptVM::run_lua_script(const std::string& text) { return executor_->do_string(text); }

}  // namespace ae
