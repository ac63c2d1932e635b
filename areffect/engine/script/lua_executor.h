#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

struct lua_State;

// The engine's Lua 5.1 state. Effect scripts may compute, keep time and load
// other scripts, but not run programs, touch files other than by reading
// scripts, or load native code or bytecode: "os" keeps only its clock
// functions, "package" only its preload searcher and a Lua searcher that
// takes text only, and neither "io" nor "debug" is opened ("io" is a table
// whose one function, write, discards its text). Every chunk loaded, by the
// engine, by require or by the base library's dofile, loadfile, load and
// loadstring, is refused when it is precompiled: Lua 5.1 runs bytecode
// unverified, and crafted bytecode escapes the VM.
namespace ae {

// Registry key of the table of script functions handed to the engine.
inline constexpr const char* USER_DEFINED_LUA_FUNCTION_ACHE_TABLE =
    "ar_user_define_lua_function_table";
// The last index given to a stored script function; a new executor restarts it.
extern int LUA_FUNCTION_MAPPING_INDEX;

// io.write: takes its first argument as text and drops it.
int lua_write_log(lua_State* state);

// luaL_loadbuffer for script text only: a precompiled chunk is refused with
// LUA_ERRSYNTAX and a message on the stack.
int load_script_text(lua_State* state, const char* data, size_t size, const char* chunk_name);
// The same for a file, whose first line is skipped when it starts with "#";
// LUA_ERRFILE when it cannot be read.
int load_script_file(lua_State* state, const std::string& path);
// The same for the text a stream holds, under the chunk name given.
int load_script_stream(lua_State* state, std::istream& in, const std::string& chunk_name);

class LuaExecutor {
 public:
  LuaExecutor();
  ~LuaExecutor();
  LuaExecutor(const LuaExecutor&) = delete;
  LuaExecutor& operator=(const LuaExecutor&) = delete;

  // Both run the chunk in protected mode; false (the error text dropped, the
  // stack as before) for an empty path, a load or a run error.
  bool do_file(const std::string& path);
  bool do_string(const std::string& text);
  // Drops the error text on top of the stack.
  static void print_error(lua_State* state);
  lua_State* get_current_state() const { return state_; }
  void register_additional_environment();

  // A ceiling on the memory of states made from now on, in bytes; 0 (the
  // default) sets none. A script that goes over it fails with a memory error.
  static void set_memory_limit(size_t bytes);

 private:
  lua_State* state_ = nullptr;
  void* allocation_ = nullptr;  // the state's memory account
};

}  // namespace ae
