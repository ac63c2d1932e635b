/*
 * Carries calls and data between the engine's message bus and one Lua state. Bus messages enter
 * through handle_message, which runs the script text they hold or passes the payload to script
 * functions. Engine calls reach a script by global name, by a handle that stands for a name, or by
 * an index into the registry table of stored functions, with a format string describing the
 * variadic arguments. Payloads become Lua tables on the way in, and lua_table_to_mapdata turns a
 * table back into a payload. Until a state is bound, calls into scripts do nothing.
 */
#include "areffect/engine/script/lua_handler.h"

#include <tolua++.h>

#include <climits>
#include <cmath>
#include <unordered_set>

#include "areffect/engine/base/application/script_hooks.h"
#include "areffect/engine/bridge/ar_bridge.h"
#include "areffect/engine/bridge/handle_registry.h"
#include "areffect/engine/bridge/map_data.h"
#include "areffect/engine/script/lua_executor.h"
#include "areffect/engine/script/lua_utils.h"

namespace ae {

// One lock for all handlers, held while an SDK message is handed to scripts. Being recursive, it
// lets the same thread enter again if a script sets off another such message meanwhile.
std::recursive_mutex LuaHandler::_s_mutex;

namespace {

// Message types on the bus. 2001 brings script text and 1902 a payload for script functions; 1901
// and 1903 are sent from here, the latter when a call made by call_named fails.
constexpr int kScriptMessage = 2001;
constexpr int kSdkMessage = 1902;
constexpr int kToSdkMessage = 1901;
constexpr int kCallFailedMessage = 1903;

// Room for a key, its value and what binding a value to its script type
// pushes on the way.
constexpr int kEntrySlots = 3;

// Raises the script error of a stack that cannot grow by `slots`; callers
// outside a script run inside protected_call.
void grow_or_raise(lua_State* state, int slots) {
  if (lua_checkstack(state, slots) != 0) return;
  lua_pushliteral(state, "Too many arguments.");
  lua_error(state);
}

// Calls the function on top of the stack with the arguments that `push`
// leaves above it (it answers their count, or -1 to abandon the call), the
// pushing and the call inside one protected call: an argument the stack
// cannot take fails the call with its error instead of ending the process.
// True when the call ran; its `results` results then stay on the stack,
// else the stack is as it was below the function.
template <class Push>
bool protected_call(lua_State* state, int results, Push push) {
  // Reaches the closure as a light userdata pointer. It lives in this frame, which is enough
  // because lua_pcall returns before the frame ends.
  struct Job {
    Push& push;
    int results;
    bool abandoned = false;
  } job{push, results};
  // The stack height just below the function, so cutting back to it on failure removes the
  // function as well.
  const int base = lua_gettop(state) - 1;
  // The closure and its upvalue: without room for them no call is made,
  // as raising here, outside any protected call, would end the process.
  if (lua_checkstack(state, 2) == 0) {
    lua_settop(state, base);
    return false;
  }
  lua_pushlightuserdata(state, &job);
  lua_pushcclosure(
      state,
      [](lua_State* s) -> int {
        auto* j = static_cast<Job*>(lua_touserdata(s, lua_upvalueindex(1)));
        const int count = j->push(s);
        if (count < 0) {
          j->abandoned = true;
          return 0;
        }
        // The function arrives as the closure's only argument, at index 1, with the pushed
        // arguments above it. The call consumes them all, so whatever is on the stack afterwards
        // is the results.
        lua_call(s, count, j->results);
        return lua_gettop(s);
      },
      1);
  // Slides the closure under the function, which thereby becomes the closure's argument.
  lua_insert(state, -2);
  // An abandoned call ends without a Lua error, and lua_pcall fills the expected results with nil.
  // Only the flag tells it from a call that ran.
  if (lua_pcall(state, 1, results, 0) != 0 || job.abandoned) {
    lua_settop(state, base);
    return false;
  }
  return true;
}

// tolua++ keeps a class's metatable in the registry under the type name, so a table there means
// that this state knows the class.
bool type_registered(lua_State* state, const char* type) {
  lua_getfield(state, LUA_REGISTRYINDEX, type);
  const bool registered = lua_istable(state, -1);
  lua_pop(state, 1);
  return registered;
}

// Always pushes exactly one value: the bound object, or nil for a null
// pointer or a type the state does not know.
void push_bound_object(lua_State* state, void* object, const char* type) {
  if (object == nullptr || !type_registered(state, type)) {
    lua_pushnil(state);
    return;
  }
  // The box only refers to the object: Lua does not free it, and the box does not keep it alive.
  tolua_pushusertype(state, object, type);
}

// The cast is unchecked, so T must be the type that cell.type stands for; the switch in push_cell
// keeps the two in step.
template <class T>
T* cell_value(const MapDataWrapper& cell) {
  return static_cast<T*>(cell.value.get());
}

// Pushes one cell's value; false when the kind is one scripts do not get.
bool push_cell(lua_State* state, const MapDataWrapper& cell) {
  switch (cell.type) {
    case MAP_DATA_MAP:
      // The table has to be on top before the conversion starts, as set_field writes into the
      // table it finds there. Nested maps and arrays recurse through set_field back into this
      // function.
      lua_newtable(state);
      LuaHandler::convert_map_data_to_lua_table_recursive(state, *cell_value<MapData>(cell));
      return true;
    case MAP_DATA_INT:
      lua_pushinteger(state, *cell_value<int>(cell));
      return true;
    case MAP_DATA_FLOAT:
      lua_pushnumber(state, *cell_value<float>(cell));
      return true;
    case MAP_DATA_STRING: {
      const std::string& text = *cell_value<std::string>(cell);
      // Pushed with its length, so zero bytes inside the text survive.
      lua_pushlstring(state, text.data(), text.size());
      return true;
    }
    case MAP_DATA_VEC3:
      // Vectors and matrices are not copied here. The box points at the cell's own value, so a
      // script may use it only while that value exists.
      push_bound_object(state, cell.value.get(), "ae::ARVec3");
      return true;
    case MAP_DATA_VEC4:
      push_bound_object(state, cell.value.get(), "ae::ARVec4");
      return true;
    case MAP_DATA_MAT44:
      push_bound_object(state, cell.value.get(), "ae::ARMat44");
      return true;
    case MAP_DATA_ARRAY:
      lua_newtable(state);
      LuaHandler::convert_array_data_to_lua_table_recursive(state, *cell_value<ArrayData>(cell));
      return true;
    // Nothing is pushed for these kinds. set_field relies on that when it pops the key alone.
    case MAP_DATA_FLOAT_ARRAY:
    case MAP_DATA_VEC2:
    case MAP_DATA_NONE:
      break;
  }
  return false;
}

// Stores the cell under the key that push_key pushes into the table on top
// of the stack; kinds scripts do not get are left out.
template <class PushKey>
void set_field(lua_State* state, const MapDataWrapper& cell, PushKey push_key) {
  // Room is asked for entry by entry, because each open level of nesting keeps its table and key
  // on the stack while the inner entries are written.
  grow_or_raise(state, kEntrySlots);
  push_key();
  if (!push_cell(state, cell)) {
    lua_pop(state, 1);
    return;
  }
  // Key and value now lie above the table, which puts it at -3; lua_settable pops both and leaves
  // the table on top for the next entry.
  lua_settable(state, -3);
}

// The object of a box of that script type (or its const form); null otherwise.
void* box_of(lua_State* state, int index, const char* type) {
  if (!type_registered(state, type)) return nullptr;
  tolua_Error error;
  const std::string const_type = std::string("const ") + type;
  if (!tolua_isusertype(state, index, type, 0, &error) &&
      !tolua_isusertype(state, index, const_type.c_str(), 0, &error)) {
    return nullptr;
  }
  // tolua_tousertype unwraps a box without looking at its type, so the checks above must come
  // first.
  return tolua_tousertype(state, index, nullptr);
}

// `index` must be absolute, since the pushes below would shift a relative one. `path` holds the
// tables being walked, from the root down to this one. Each is erased when its walk ends, so a
// table found under two keys is converted both times and only one that contains itself is cut off.
void table_to_mapdata(lua_State* state, int index, MapData& out,
                      std::unordered_set<const void*>& path) {
  path.insert(lua_topointer(state, index));
  lua_pushnil(state);
  while (lua_next(state, index) != 0) {
    // key at -2, value at -1
    std::string key;
    const int key_type = lua_type(state, -2);
    if (key_type == LUA_TSTRING) {
      size_t size = 0;
      const char* text = lua_tolstring(state, -2, &size);
      key.assign(text, size);
    } else if (key_type == LUA_TNUMBER) {
      // On a copy: converting the key itself would confuse the traversal.
      lua_pushvalue(state, -2);
      // A number key takes the text form Lua gives it: 1 becomes "1" and 1.5 becomes "1.5". The
      // keys 1 and "1" therefore end under the same name.
      key = lua_tostring(state, -1);
      lua_pop(state, 1);
    } else {
      // A key of another kind, such as a boolean, ends the walk of this table. Both slots are
      // popped because no further lua_next call will consume the key.
      lua_pop(state, 2);
      break;
    }
    // An absolute index, which stays right while box_of and the nested walk push more values.
    const int value = lua_gettop(state);
    const int value_type = lua_type(state, value);
    // lua_isnumber accepts text that reads as a number, so the string "12" is stored as the float
    // 12 and not as a string.
    if (value_type == LUA_TNUMBER ||
        (value_type == LUA_TSTRING && lua_isnumber(state, value) != 0)) {
      const float f = static_cast<float>(lua_tonumber(state, value));
      out.put_float(key, f);
      const double rounded = std::round(static_cast<double>(f));
      // A whole number is also stored as an int: 12 gives both, while 2.5 rounds to 3, is 0.5 away
      // and stays a float only. The test works on the float, so 16777217 is stored as 16777216 in
      // both forms. NaN and infinity fail the first comparison, and the range check comes before
      // the cast because converting a value beyond int is undefined.
      if (std::fabs(static_cast<double>(f) - rounded) < 1e-6 && rounded >= INT_MIN &&
          rounded <= INT_MAX) {
        out.put_extra_int(key, static_cast<int>(rounded));
      }
    } else if (value_type == LUA_TSTRING) {
      size_t size = 0;
      const char* text = lua_tolstring(state, value, &size);
      out.put_string(key, std::string(text, size));
    } else if (value_type == LUA_TUSERDATA) {
      if (auto* v2 = static_cast<ARVec2*>(box_of(state, value, "ae::ARVec2"))) {
        out.put_vec2(key, *v2);
      } else if (auto* v3 = static_cast<ARVec3*>(box_of(state, value, "ae::ARVec3"))) {
        out.put_vec3(key, *v3);
      } else if (auto* v4 = static_cast<ARVec4*>(box_of(state, value, "ae::ARVec4"))) {
        out.put_vec4(key, *v4);
      } else if (auto* m = static_cast<ARMat44*>(box_of(state, value, "ae::ARMat44"))) {
        out.put_mat44(key, *m);
      }
    } else if (value_type == LUA_TTABLE) {
      // A table that holds itself would recurse without end; a nesting
      // deeper than the script stack can grow to is left out.
      const bool on_path = path.count(lua_topointer(state, value)) != 0;
      if (!on_path && lua_checkstack(state, 3) != 0) {
        MapData nested;
        table_to_mapdata(state, value, nested, path);
        out.put_map_data(key, nested);
      }
    }
    // Booleans, functions and boxes of other types have stored nothing by now. Only the value is
    // popped, as lua_next needs the key to find the next entry.
    lua_pop(state, 1);
  }
  path.erase(lua_topointer(state, index));
}

}  // namespace

LuaHandler::LuaHandler() {
  register_live_handle(HandleKind::lua_handler, this);
  ArBridge* bridge = ArBridge::get_instance();
  // The callback carries a raw `this`, which is why the destructor must remove both registrations.
  auto deliver = [this](int type, int msg_id, const MapData& payload) {
    handle_message(type, msg_id, payload);
  };
  sdk_msg_callback_id_ = bridge->register_msg_handler(kSdkMessage, deliver);
  script_callback_id_ = bridge->register_msg_handler(kScriptMessage, deliver);
}

LuaHandler::~LuaHandler() {
  unregister_live_handle(HandleKind::lua_handler, this);
  handles_.clear();
  ArBridge* bridge = ArBridge::get_instance();
  bridge->remove_msg_handler(sdk_msg_callback_id_);
  bridge->remove_msg_handler(script_callback_id_);
}

// A handle stands for a name and not for a function: the global is looked up at each call, so a
// script may redefine it in between. Registering a name twice gives two handles, and an empty name
// gives -1.
int LuaHandler::register_handle(const std::string& function_name) {
  if (function_name.empty()) return -1;
  const int handle = next_handle_++;
  handles_[handle] = function_name;
  return handle;
}

int LuaHandler::destroy_handle_message() {
  // next_handle_ is not set back, so a handle given out earlier finds nothing afterwards instead
  // of a name registered later.
  handles_.clear();
  return 0;
}

bool LuaHandler::name_of(int handle, std::string* name) const {
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return false;
  *name = it->second;
  return true;
}

// Takes the letters d (double), i (int) and s (C string). A "%" is skipped, so "%d%s" and "ds"
// mean the same, and d must be given a double, unlike in printf. A global that is not a function
// ends the call without a message on the bus.
void LuaHandler::call_named(const std::string& name, const char* format, va_list args) {
  lua_State* state = state_;
  if (state == nullptr) return;
  const int top = lua_gettop(state);
  lua_getglobal(state, name.c_str());
  if (!lua_isfunction(state, -1)) {
    lua_settop(state, top);
    return;
  }
  int count = 0;
  for (const char* f = format == nullptr ? "" : format; *f != '\0'; ++f) {
    if (*f == '%') continue;
    if (lua_checkstack(state, 1) == 0) {
      lua_settop(state, top);
      return;
    }
    switch (*f) {
      case 'd':
        lua_pushnumber(state, va_arg(args, double));
        break;
      case 'i':
        lua_pushinteger(state, va_arg(args, int));
        break;
      case 's':
        lua_pushstring(state, va_arg(args, const char*));
        break;
      default:  // an argument of unknown kind cannot be read
        lua_settop(state, top);
        return;
    }
    ++count;
  }
  // The bus learns only the function's name; the Lua error text is dropped when the stack is cut
  // back below.
  if (lua_pcall(state, count, 0, 0) != 0) {
    MapData payload;
    payload.put_string("function_name", name);
    ArBridge::get_instance()->send_message(kCallFailedMessage, payload);
  }
  lua_settop(state, top);
}

void LuaHandler::process_handle(int handle) { process_handle(handle, ""); }

void LuaHandler::process_handle(int handle, const char* format, ...) {
  std::string name;
  if (state_ == nullptr || !name_of(handle, &name)) return;
  va_list args;
  va_start(args, format);
  call_named(name, format, args);
  va_end(args);
}

void LuaHandler::call_function_with_name(const std::string& name) {
  call_function_with_name(name, "");
}

void LuaHandler::call_function_with_name(const std::string& name, const char* format, ...) {
  va_list args;
  va_start(args, format);
  call_named(name, format, args);
  va_end(args);
}

bool LuaHandler::execute_function(const std::string& name, const char* format, ...) {
  if (state_ == nullptr) return false;
  // Whatever the global holds, even nil, is left on top. push_params_to_stack_and_call pops it and
  // answers false unless it is a function.
  lua_getglobal(state_, name.c_str());
  va_list args;
  va_start(args, format);
  const bool ok = push_params_to_stack_and_call(0, format, args);
  va_end(args);
  return ok;
}

bool LuaHandler::execute_function(int handle, const char* format, ...) {
  std::string name;
  if (state_ == nullptr || !name_of(handle, &name)) return false;
  lua_getglobal(state_, name.c_str());
  va_list args;
  va_start(args, format);
  const bool ok = push_params_to_stack_and_call(0, format, args);
  va_end(args);
  return ok;
}

bool LuaHandler::execute_function_by_mapping_index(int index, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const bool ok = execute_function_by_mapping_index_v(index, format, args);
  va_end(args);
  return ok;
}

bool LuaHandler::execute_function_by_mapping_index_v(int index, const char* format, va_list args) {
  if (index < 0 || state_ == nullptr) return false;
  lua_getfield(state_, LUA_REGISTRYINDEX, USER_DEFINED_LUA_FUNCTION_ACHE_TABLE);
  if (!lua_istable(state_, -1)) {
    lua_pop(state_, 1);
    return false;
  }
  // An index with no stored function yields nil, which the callee rejects. The table is then
  // removed from underneath, so that the value stands alone on top as the callee expects.
  lua_rawgeti(state_, -1, index);
  lua_remove(state_, -2);
  return push_params_to_stack_and_call(0, format, args);
}

void LuaHandler::install_script_hooks(LuaHandler* (*case_handler)()) {
  script_hooks::Calls calls;
  calls.execute_by_mapping_index = [](LuaHandler* handler, int index, const char* format,
                                      va_list args) {
    return handler->execute_function_by_mapping_index_v(index, format, args);
  };
  calls.process_handle = [](LuaHandler* handler, int index) {
    handler->process_handle(index);
    // process_handle gives no result, so true says only that the call was passed on, not that a
    // script function ran.
    return true;
  };
  calls.case_handler = case_handler;
  calls.cancel_all_delay_calls = &LuaUtils::cancel_all_delay_call;
  script_hooks::install(calls);
}

// Expects the function on top of the stack and takes it off in every case. Each letter uses up one
// variadic argument, and a bracketed name counts as one letter: "<ae::ARVec3>if" reads a pointer,
// an int and a double and calls with three arguments. A "%" is not skipped here but abandons the
// call.
bool LuaHandler::push_params_to_stack_and_call(int results, const char* format, va_list args) {
  lua_State* state = state_;
  if (state == nullptr) return false;
  if (!lua_isfunction(state, -1)) {
    lua_pop(state, 1);
    return false;
  }
  va_list list;
  va_copy(list, args);
  const bool ok = protected_call(state, results, [&](lua_State* s) {
    int count = 0;
    for (const char* f = format == nullptr ? "" : format; *f != '\0'; ++count) {
      grow_or_raise(s, kEntrySlots);
      const char letter = *f++;
      switch (letter) {
        case '<': {
          const char* end = f;
          while (*end != '\0' && *end != '>') ++end;
          const std::string type(f, end);
          // Steps past the closing bracket, or stays on the terminating zero when there is none,
          // so the outer loop still ends.
          f = *end == '>' ? end + 1 : end;
          void* object = va_arg(list, void*);
          // A type unknown to this state abandons the call, whereas a null object of a known type
          // is passed as nil.
          if (!type_registered(s, type.c_str())) return -1;
          push_bound_object(s, object, type.c_str());
          break;
        }
        // The text between the brackets is skipped without being used; the argument is read as an
        // int and reaches the script as a number.
        case '[': {
          while (*f != '\0' && *f != ']') ++f;
          if (*f == ']') ++f;
          lua_pushnumber(s, va_arg(list, int));
          break;
        }
        case 'a': {
          auto* array = va_arg(list, ArrayData*);
          // A null pointer becomes nil, so the script can tell a missing array from an empty one.
          // The letter m does the same for maps.
          if (array == nullptr) {
            lua_pushnil(s);
          } else {
            lua_newtable(s);
            convert_array_data_to_lua_table_recursive(s, *array);
          }
          break;
        }
        case 'b':
          lua_pushboolean(s, va_arg(list, int) != 0);
          break;
        // char and short arrive as int through the variadic promotions. The letter l is read as an
        // int as well, so callers must pass an int for it, not a long.
        case 'c':
        case 'h':
        case 'i':
        case 'l':
          lua_pushinteger(s, va_arg(list, int));
          break;
        // A float argument is promoted to double, so both letters read a double.
        case 'd':
        case 'f':
          lua_pushnumber(s, va_arg(list, double));
          break;
        case 'm': {
          auto* payload = va_arg(list, MapData*);
          if (payload == nullptr) {
            lua_pushnil(s);
          } else {
            lua_newtable(s);
            convert_map_data_to_lua_table_recursive(s, *payload);
          }
          break;
        }
        case 'p':
          lua_pushlightuserdata(s, va_arg(list, void*));
          break;
        case 's':
          lua_pushstring(s, va_arg(list, const char*));
          break;
        default:  // an argument of unknown kind cannot be read
          return -1;
      }
    }
    return count;
  });
  // Reached after a script error too, because protected_call reports failure by returning; the
  // copied list is therefore ended on each path.
  va_end(list);
  return ok;
}

// Stores the function at `index` in the registry table, which keeps it from being collected, and
// answers the number that execute_function_by_mapping_index takes. The stack is left as it was; -1
// means that there was no function.
int LuaHandler::push_function_to_stack(lua_State* state, int index) {
  if (state == nullptr || !lua_isfunction(state, index)) return -1;
  // Makes a relative index absolute before the pushes below shift it: with three values on the
  // stack, -1 becomes 3 - 1 + 1 = 3. Pseudo-indices do not move and are left alone.
  if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(state) + index + 1;
  lua_getfield(state, LUA_REGISTRYINDEX, USER_DEFINED_LUA_FUNCTION_ACHE_TABLE);
  if (!lua_istable(state, -1)) {
    lua_pop(state, 1);
    lua_newtable(state);
    lua_pushvalue(state, -1);
    lua_setfield(state, LUA_REGISTRYINDEX, USER_DEFINED_LUA_FUNCTION_ACHE_TABLE);
  }
  // Counted up before use, so the first index after a restart is 1.
  const int stored = ++LUA_FUNCTION_MAPPING_INDEX;
  lua_pushvalue(state, index);
  lua_rawseti(state, -2, stored);
  lua_pop(state, 1);
  return stored;
}

void LuaHandler::invoke_handle_sdk_msg_method(const MapData& payload) {
  if (state_ == nullptr || sdk_bridge_name_.empty()) return;
  const int top = lua_gettop(state_);
  lua_getglobal(state_, sdk_bridge_name_.c_str());
  if (lua_isfunction(state_, -1)) {
    // The conversion can raise when the stack cannot grow, so it runs inside the protected call
    // together with the function.
    protected_call(state_, 0, [&](lua_State* s) {
      mapdata_to_lua_table(s, payload);
      return 1;
    });
  }
  lua_settop(state_, top);
}

void LuaHandler::send_message_tosdk(const MapData& payload) {
  ArBridge::get_instance()->send_message(kToSdkMessage, payload);
}

void LuaHandler::handle_message(int type, int, const MapData& payload) {
  if (type == kScriptMessage) {
    const std::string script = payload.get_string("script");
    if (!script.empty()) run_script(script);
  } else if (type == kSdkMessage) {
    std::lock_guard<std::recursive_mutex> lock(_s_mutex);
    // The named bridge function gets the payload first, then the stored function if one is set; -1
    // marks none. An error in the first does not keep the second from running.
    invoke_handle_sdk_msg_method(payload);
    if (native_message_index_ != -1) {
      // The script reads the payload through the table; vector boxes alias it.
      execute_function_by_mapping_index(native_message_index_, "m", const_cast<MapData*>(&payload));
    }
  }
}

bool LuaHandler::run_script(const std::string& text) {
  if (text.empty() || state_ == nullptr) return false;
  const int top = lua_gettop(state_);
  // A failed load skips the run. Either failure leaves a message, which the cut back to `top`
  // removes.
  const bool ok = load_script_text(state_, text.data(), text.size(), "script-block") == 0 &&
                  lua_pcall(state_, 0, 0, 0) == 0;
  lua_settop(state_, top);
  return ok;
}

void LuaHandler::create_lua_table_and_put_it_on_top(const MapData& payload) {
  if (state_ == nullptr) return;
  lua_newtable(state_);
  convert_map_data_to_lua_table_recursive(state_, payload);
}

void LuaHandler::create_lua_table_and_put_it_on_top(const ArrayData& payload) {
  if (state_ == nullptr) return;
  lua_newtable(state_);
  convert_array_data_to_lua_table_recursive(state_, payload);
}

// Leaves the new table on top of the stack. It may raise a Lua error when the stack cannot grow,
// so outside a script it belongs in a protected call.
void LuaHandler::mapdata_to_lua_table(lua_State* state, const MapData& payload) {
  lua_newtable(state);
  convert_map_data_to_lua_table_recursive(state, payload);
}

void LuaHandler::convert_map_data_to_lua_table_recursive(lua_State* state, const MapData& payload) {
  for (const auto& entry : payload.entries()) {
    const std::string& key = entry.first;
    set_field(state, entry.second, [&] { lua_pushlstring(state, key.data(), key.size()); });
  }
}

void LuaHandler::convert_array_data_to_lua_table_recursive(lua_State* state,
                                                           const ArrayData& payload) {
  const auto& cells = payload.cells();
  for (size_t i = 0; i < cells.size(); ++i) {
    // Cells keep their zero-based positions: three cells fill t[0], t[1] and t[2], and ipairs,
    // which starts at 1, passes over the first. A cell of a kind that scripts do not get leaves
    // its index empty without shifting the others.
    set_field(state, cells[i], [&] { lua_pushinteger(state, static_cast<lua_Integer>(i)); });
  }
}

std::unique_ptr<MapData> LuaHandler::lua_table_to_mapdata(lua_State* state, int index) {
  if (state == nullptr || !lua_istable(state, index)) return nullptr;
  // The walk pushes keys and values, so a relative index has to become absolute first.
  if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(state) + index + 1;
  auto payload = std::make_unique<MapData>();
  const int top = lua_gettop(state);
  // Without room for the walk the payload stays empty but is still returned; null is kept for a
  // null state or a value that is not a table.
  if (lua_checkstack(state, 4) != 0) {
    std::unordered_set<const void*> path;
    table_to_mapdata(state, index, *payload, path);
  }
  lua_settop(state, top);
  return payload;
}

}  // namespace ae
