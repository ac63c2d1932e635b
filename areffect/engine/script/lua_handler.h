#pragma once

#include <cstdarg>
#include <map>
#include <memory>
#include <mutex>
#include <string>

struct lua_State;

// Calls between the engine and the running scripts: global functions by
// name or by a registered handle, script functions the scripts handed over
// (stored in the registry table USER_DEFINED_LUA_FUNCTION_ACHE_TABLE), and
// the conversions between payloads and script tables. It also links the
// scripts to the bus: message 2001 runs script text, 1902 reaches the
// scripts' bridge and native handlers, script messages go up as 1901 and
// failed named calls as 1903 {"function_name"}.
//
// Simple formats ("d" double, "i" int, "s" text) serve calls by name or
// handle; rich formats serve the rest: "<type>" an engine object of that
// script type (not owned by the script), "[...]" an int, "a" ArrayData*,
// "b" bool as int, "c"/"h"/"i"/"l" int, "d"/"f" double, "m" MapData*,
// "p" light pointer, "s" text. Every call leaves the stack as it found it.
namespace ae {

class MapData;
class ArrayData;

class LuaHandler {
 public:
  LuaHandler();
  ~LuaHandler();
  LuaHandler(const LuaHandler&) = delete;
  LuaHandler& operator=(const LuaHandler&) = delete;

  void bind_lua_state(lua_State* state) { state_ = state; }
  lua_State* get_lua_state() const { return state_; }

  // -1 for an empty name; otherwise the new handle (1, 2, ...).
  int register_handle(const std::string& function_name);
  // Empties the handle table; handles go on counting. Returns 0.
  int destroy_handle_message();

  void process_handle(int handle);
  void process_handle(int handle, const char* format, ...);
  void call_function_with_name(const std::string& name);
  void call_function_with_name(const std::string& name, const char* format, ...);

  // True when the call ran without error.
  bool execute_function(const std::string& name, const char* format, ...);
  bool execute_function(int handle, const char* format, ...);
  // False for a negative index or one that holds no function.
  bool execute_function_by_mapping_index(int index, const char* format, ...);
  bool execute_function_by_mapping_index_v(int index, const char* format, va_list args);
  // Calls the function on top of the stack with the formatted arguments;
  // on success its `results` results stay on the stack. A payload deeper
  // than the stack can take fails the call ("Too many arguments.").
  bool push_params_to_stack_and_call(int results, const char* format, va_list args);

  // The index under which the function at `index` is now stored; -1 when
  // the value there is not a function.
  static int push_function_to_stack(lua_State* state, int index);

  void register_lua_sdk_bridge(const std::string& name) { sdk_bridge_name_ = name; }
  const std::string& sdk_bridge_name() const { return sdk_bridge_name_; }
  void invoke_handle_sdk_msg_method(const MapData& payload);
  void send_message_tosdk(const MapData& payload);
  void set_native_message_function_index(int index) { native_message_index_ = index; }
  int native_message_function_index() const { return native_message_index_; }

  void handle_message(int type, int msg_id, const MapData& payload);
  // Runs the text as the chunk "script-block"; errors are dropped. True when
  // it ran through.
  bool run_script(const std::string& text);

  // The conversions into tables raise the script error "Too many
  // arguments." when the stack cannot grow for an entry, as a script's own
  // call would: a script calling in sees the error, and native code calls
  // them inside a protected call.
  void create_lua_table_and_put_it_on_top(const MapData& payload);
  void create_lua_table_and_put_it_on_top(const ArrayData& payload);
  // Pushes a new table holding the payload's entries.
  static void mapdata_to_lua_table(lua_State* state, const MapData& payload);
  // Fill the table on top of the stack. Vectors and matrices become script
  // objects bound to the payload's own storage, valid while it lives.
  static void convert_map_data_to_lua_table_recursive(lua_State* state, const MapData& payload);
  static void convert_array_data_to_lua_table_recursive(lua_State* state, const ArrayData& payload);
  // A new payload from the table at the absolute index; null when the value
  // there is not a table.
  static std::unique_ptr<MapData> lua_table_to_mapdata(lua_State* state, int index);

  size_t handle_count() const { return handles_.size(); }

  // Gives the applications and properties their way into the scripts;
  // `case_handler` answers the application controller's case handler.
  static void install_script_hooks(LuaHandler* (*case_handler)());

  static std::recursive_mutex _s_mutex;

 private:
  bool name_of(int handle, std::string* name) const;
  void call_named(const std::string& name, const char* format, va_list args);

  lua_State* state_ = nullptr;
  std::map<int, std::string> handles_;
  int next_handle_ = 1;
  int sdk_msg_callback_id_ = 0;
  int script_callback_id_ = 0;
  std::string sdk_bridge_name_;
  int native_message_index_ = -1;
};

}  // namespace ae
