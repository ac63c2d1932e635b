#pragma once

#include <memory>
#include <string>

// One script machine: the Lua state with its handler and delayed-call
// utilities. The application controller keeps one for the template and one
// for the loaded case.
namespace ae {

class LuaExecutor;
class LuaHandler;
class LuaUtils;

class ARScriptVM {
 public:
  ARScriptVM();
  ~ARScriptVM();
  ARScriptVM(const ARScriptVM&) = delete;
  ARScriptVM& operator=(const ARScriptVM&) = delete;

  // Runs data folder + "/" + name; nothing for an empty name.
  void require_module(const std::string& name);
  // Runs template folder + "/" + name inside the global table _TEMPLETE_ENV,
  // which must exist; nothing for an empty name.
  void templete_require_module(const std::string& name);
  bool run_lua_script(const std::string& text);

  LuaExecutor* get_executor() const { return executor_.get(); }
  LuaHandler* get_handler() const { return handler_.get(); }
  LuaUtils* get_utils() const { return utils_.get(); }

 private:
  std::unique_ptr<LuaExecutor> executor_;
  std::unique_ptr<LuaHandler> handler_;
  std::unique_ptr<LuaUtils> utils_;
};

}  // namespace ae
