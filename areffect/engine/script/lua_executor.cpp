/*
 * Builds a Lua state whose memory is counted and decides what scripts in it can reach. The
 * constructor opens the chosen libraries, then overwrites the base loaders and strips "os" and
 * "package", and adds the engine's bindings last. Loads of files, streams, strings and required
 * modules all end in load_script_text, which turns precompiled chunks away before Lua parses them.
 * Failures inside do_file and do_string stay there and come back as false.
 */
#include "areffect/engine/script/lua_executor.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <lua.hpp>

#include "areffect/engine/script/ar_base_binding.h"
#include "areffect/engine/script/scene_hooks.h"

namespace ae {

int LUA_FUNCTION_MAPPING_INDEX = 0;

namespace {

std::atomic<size_t> g_memory_limit{0};

struct LuaLibrary {
  const char* name;
  lua_CFunction open;
};

// In the order they are opened; base under the empty name.
const LuaLibrary lualibs[] = {
    {"", luaopen_base},
    {LUA_LOADLIBNAME, luaopen_package},
    {LUA_TABLIBNAME, luaopen_table},
    {LUA_OSLIBNAME, luaopen_os},
    {LUA_STRLIBNAME, luaopen_string},
    {LUA_MATHLIBNAME, luaopen_math},
};

const luaL_Reg lua_io_reg[] = {{"write", lua_write_log}, {nullptr, nullptr}};

// Lua itself tells a precompiled chunk from text by this first byte, so one byte decides. The size
// test keeps an empty buffer from being read.
bool precompiled(const char* data, size_t size) { return size > 0 && data[0] == LUA_SIGNATURE[0]; }

// The Lua searcher of require over load_script_file: package.path's
// templates, "?" replaced by the module name with its dots as "/".
int text_searcher(lua_State* state) {
  const char* name = luaL_checkstring(state, 1);
  lua_getfield(state, lua_upvalueindex(1), "path");
  const char* path = lua_tostring(state, -1);
  if (path == nullptr) return luaL_error(state, "'package.path' must be a string");
  // luaL_gsub leaves its result on the stack. The pop below drops it once it is copied, while the
  // path string stays underneath and keeps `path` valid. For the module "a.b" the template
  // "./?.lua" becomes "./a/b.lua".
  const std::string file_name = luaL_gsub(state, name, ".", LUA_DIRSEP);
  lua_pop(state, 1);
  std::string tried;
  const std::string templates = path;
  size_t start = 0;
  while (start <= templates.size()) {
    size_t end = templates.find(*LUA_PATHSEP, start);
    if (end == std::string::npos) end = templates.size();
    std::string candidate = templates.substr(start, end - start);
    start = end + 1;
    if (candidate.empty()) continue;
    for (size_t at = candidate.find(*LUA_PATH_MARK); at != std::string::npos;
         at = candidate.find(*LUA_PATH_MARK, at + file_name.size())) {
      candidate.replace(at, 1, file_name);
    }
    // A missing file only moves the search to the next template. A file that opens but fails to
    // load ends it with an error, so a broken module is not hidden by a later one of the same
    // name.
    if (!std::ifstream(candidate).is_open()) {
      tried += "\n\tno file '" + candidate + "'";
      continue;
    }
    if (load_script_file(state, candidate) != 0) {
      return luaL_error(state, "error loading module '%s' from file '%s':\n\t%s",
                        lua_tostring(state, 1), candidate.c_str(), lua_tostring(state, -1));
    }
    return 1;
  }
  // A searcher that finds nothing returns a string, which require adds to its "module not found"
  // message.
  lua_pushstring(state, tried.c_str());
  return 1;
}

// What of "os" would let a script run programs, change files, end the
// process or read the environment.
const char* const kOsRemoved[] = {"execute", "exit",      "getenv", "remove",
                                  "rename",  "setlocale", "tmpname"};

// Clears the fields in the library table itself, so package.loaded.os, which is the same table,
// loses them too.
void restrict_os(lua_State* state) {
  lua_getglobal(state, LUA_OSLIBNAME);
  if (lua_istable(state, -1)) {
    for (const char* name : kOsRemoved) {
      lua_pushnil(state);
      lua_setfield(state, -2, name);
    }
  }
  lua_pop(state, 1);
}

// Keeps require for Lua files and preloaded modules; loadlib and the two C
// searchers would load native code.
void restrict_package(lua_State* state) {
  lua_getglobal(state, LUA_LOADLIBNAME);
  if (lua_istable(state, -1)) {
    lua_pushnil(state);
    lua_setfield(state, -2, "loadlib");
    lua_pushnil(state);
    lua_setfield(state, -2, "cpath");
    lua_getfield(state, -1, "loaders");
    if (lua_istable(state, -1)) {
      // Entries 1 and 2 are the preload and Lua searchers; the Lua one is
      // replaced by one that refuses precompiled files.
      for (int i = static_cast<int>(lua_objlen(state, -1)); i > 2; --i) {
        // Going from the last index down keeps the list free of holes while it shrinks: of Lua
        // 5.1's four stock entries, 4 goes first and then 3.
        lua_pushnil(state);
        lua_rawseti(state, -2, i);
      }
      lua_pushvalue(state, -2);  // the package table, for package.path
      // The closure holds the package table and not the path string, so a script's later change to
      // package.path takes effect at its next require.
      lua_pushcclosure(state, text_searcher, 1);
      lua_rawseti(state, -2, 2);
    }
    lua_pop(state, 1);
  }
  lua_pop(state, 1);
}

// The memory account of one state, handed to Lua as the allocator's user data. `used` counts the
// bytes the state holds now; a `limit` of 0 means no ceiling.
struct Allocation {
  size_t limit = 0;
  size_t used = 0;
};

// Only growth is held against the limit, because Lua relies on shrinking a block to succeed. With
// a limit of 100 and 90 in use, growing a block from 20 to 40 would give 90 - 20 + 40 = 110 and is
// refused; the old block and the account then stay as they were.
void* limited_alloc(void* ud, void* ptr, size_t old_size, size_t new_size) {
  auto* account = static_cast<Allocation*>(ud);
  if (new_size == 0) {
    std::free(ptr);
    account->used -= old_size;
    return nullptr;
  }
  if (account->limit != 0 && new_size > old_size &&
      account->used - old_size + new_size > account->limit) {
    return nullptr;  // Lua raises a memory error in the script
  }
  void* grown = std::realloc(ptr, new_size);
  if (grown != nullptr) account->used = account->used - old_size + new_size;
  return grown;
}

}  // namespace

int lua_write_log(lua_State* state) {
  (void)lua_tostring(state, 1);
  return 0;
}

int load_script_text(lua_State* state, const char* data, size_t size, const char* chunk_name) {
  if (precompiled(data, size)) {
    lua_pushfstring(state, "%s: precompiled chunks are not loaded", chunk_name);
    return LUA_ERRSYNTAX;
  }
  return luaL_loadbuffer(state, data, size, chunk_name);
}

int load_script_stream(lua_State* state, std::istream& in, const std::string& chunk_name) {
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A first line starting with "#" is skipped, as Lua does; its line end
  // stays so that error lines keep their numbers.
  if (!text.empty() && text[0] == '#') {
    const size_t end = text.find('\n');
    text.erase(0, end == std::string::npos ? text.size() : end);
  }
  return load_script_text(state, text.data(), text.size(), chunk_name.c_str());
}

int load_script_file(lua_State* state, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    lua_pushfstring(state, "cannot open %s", path.c_str());
    return LUA_ERRFILE;
  }
  // The "@" tells Lua that the rest is a file name, which messages then show as such.
  return load_script_stream(state, in, "@" + path);
}

namespace {

// nil and the message on top, or the loaded chunk.
int load_result(lua_State* state, int status) {
  // Answers how many values the calling C function returns: 1 for the chunk alone, or 2 for nil
  // placed under the message.
  if (status == 0) return 1;
  lua_pushnil(state);
  lua_insert(state, -2);
  return 2;
}

int load_script_from(lua_State* state, const char* path) {
  return path == nullptr ? load_script_stream(state, std::cin, "=stdin")
                         : load_script_file(state, path);
}

// The base library's loaders, as scripts know them, over the text-only
// loads: every chunk they take may be a script's choosing.
int text_loadstring(lua_State* state) {
  size_t size = 0;
  const char* text = luaL_checklstring(state, 1, &size);
  const char* chunk_name = luaL_optstring(state, 2, text);
  return load_result(state, load_script_text(state, text, size, chunk_name));
}

int text_load(lua_State* state) {
  luaL_checktype(state, 1, LUA_TFUNCTION);
  const char* chunk_name = luaL_optstring(state, 2, "=(load)");
  // Fixes the stack at two slots, whatever number of arguments came, so that the collected text
  // sits at index 3.
  lua_settop(state, 2);
  lua_pushliteral(state, "");  // the pieces so far
  for (;;) {
    lua_pushvalue(state, 1);
    // An error in the reader function becomes nil and its message for the caller of load instead
    // of passing through it.
    if (lua_pcall(state, 0, 1, 0) != 0) return load_result(state, LUA_ERRRUN);
    // Nil or an empty string ends the text. A number passes lua_isstring and is joined in its text
    // form.
    if (lua_isnil(state, -1) || (lua_isstring(state, -1) && lua_objlen(state, -1) == 0)) {
      lua_pop(state, 1);
      break;
    }
    if (!lua_isstring(state, -1)) {
      lua_pop(state, 1);
      lua_pushliteral(state, "reader function must return a string");
      return load_result(state, LUA_ERRRUN);
    }
    // Joins the new piece to the text so far, leaving one string at index 3 again. Nothing is
    // loaded until all pieces are joined, so the check for precompiled chunks sees the whole text.
    lua_concat(state, 2);
  }
  size_t size = 0;
  const char* text = lua_tolstring(state, 3, &size);
  return load_result(state, load_script_text(state, text, size, chunk_name));
}

int text_loadfile(lua_State* state) {
  return load_result(state, load_script_from(state, luaL_optstring(state, 1, nullptr)));
}

int text_dofile(lua_State* state) {
  const char* path = luaL_optstring(state, 1, nullptr);
  const int top = lua_gettop(state);
  // A failed load has left its message on top, and lua_error raises just that value, so dofile
  // throws where loadfile returns nil and a message.
  if (load_script_from(state, path) != 0) return lua_error(state);
  lua_call(state, 0, LUA_MULTRET);
  // The call has replaced the chunk with its results, so the difference is their count: with one
  // argument and a chunk returning two values, 3 - 1 = 2.
  return lua_gettop(state) - top;
}

const luaL_Reg text_loaders[] = {{"dofile", text_dofile},
                                 {"load", text_load},
                                 {"loadfile", text_loadfile},
                                 {"loadstring", text_loadstring}};

void install_text_loaders(lua_State* state) {
  for (const luaL_Reg& loader : text_loaders) {
    lua_pushcfunction(state, loader.func);
    lua_setglobal(state, loader.name);
  }
}

}  // namespace

void LuaExecutor::set_memory_limit(size_t bytes) { g_memory_limit.store(bytes); }

LuaExecutor::LuaExecutor() {
  LUA_FUNCTION_MAPPING_INDEX = 0;
  allocation_ = new Allocation{g_memory_limit.load(), 0};
  state_ = lua_newstate(limited_alloc, allocation_);
  // lua_newstate gives null when the memory for a state cannot be had. The object then lives
  // without one, and do_file and do_string answer false.
  if (state_ == nullptr) return;
  for (const LuaLibrary& library : lualibs) {
    // The openers are C functions that must be called through Lua, with the library name as their
    // argument, and not directly from C++.
    lua_pushcfunction(state_, library.open);
    lua_pushstring(state_, library.name);
    lua_call(state_, 1, 0);
  }
  // These three steps must follow the openers, as they overwrite or clear entries that the openers
  // have just set.
  install_text_loaders(state_);
  restrict_os(state_);
  restrict_package(state_);
  luaL_register(state_, "io", lua_io_reg);
  lua_pop(state_, 1);
  register_additional_environment();
  tolua_ar_base_open(state_);
  (void)ar_engine3d_lua_open(state_);
  // Drops whatever opening the bindings left, so the first caller starts with an empty stack.
  lua_settop(state_, 0);
}

LuaExecutor::~LuaExecutor() {
  if (state_ != nullptr) lua_close(state_);
  state_ = nullptr;
  // The account goes last because lua_close still frees each block through limited_alloc, which
  // writes to it.
  delete static_cast<Allocation*>(allocation_);
}

// Puts a new, empty table under the registry key. Calling it again on a live state drops the
// functions stored there before.
void LuaExecutor::register_additional_environment() {
  if (state_ == nullptr) return;
  lua_newtable(state_);
  lua_setfield(state_, LUA_REGISTRYINDEX, USER_DEFINED_LUA_FUNCTION_ACHE_TABLE);
}

void LuaExecutor::print_error(lua_State* state) { lua_pop(state, 1); }

bool LuaExecutor::do_file(const std::string& path) {
  if (path.empty() || state_ == nullptr) return false;
  const int top = lua_gettop(state_);
  // A failed load and a failed run each leave one message on top, which print_error pops. The `||`
  // keeps lua_pcall from running when no chunk was loaded.
  if (load_script_file(state_, path) != 0 || lua_pcall(state_, 0, 0, 0) != 0) {
    print_error(state_);
    lua_settop(state_, top);
    return false;
  }
  return true;
}

bool LuaExecutor::do_string(const std::string& text) {
  if (state_ == nullptr) return false;
  const int top = lua_gettop(state_);
  // The text serves as its own chunk name, so error messages quote its beginning.
  if (load_script_text(state_, text.data(), text.size(), text.c_str()) != 0 ||
      lua_pcall(state_, 0, 0, 0) != 0) {
    print_error(state_);
    lua_settop(state_, top);
    return false;
  }
  return true;
}

}  // namespace ae
