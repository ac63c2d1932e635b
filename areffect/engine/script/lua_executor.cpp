#include "areffect/engine/script/lua_executor.h"

#include <atomic>
#include <cstdlib>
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

// What of "os" would let a script run programs, change files, end the
// process or read the environment.
const char* const kOsRemoved[] = {"execute", "exit",      "getenv", "remove",
                                  "rename",  "setlocale", "tmpname"};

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
      // Entries 1 and 2 are the preload and Lua searchers.
      for (int i = static_cast<int>(lua_objlen(state, -1)); i > 2; --i) {
        lua_pushnil(state);
        lua_rawseti(state, -2, i);
      }
    }
    lua_pop(state, 1);
  }
  lua_pop(state, 1);
}

struct Allocation {
  size_t limit = 0;
  size_t used = 0;
};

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

void LuaExecutor::set_memory_limit(size_t bytes) { g_memory_limit.store(bytes); }

LuaExecutor::LuaExecutor() {
  LUA_FUNCTION_MAPPING_INDEX = 0;
  allocation_ = new Allocation{g_memory_limit.load(), 0};
  state_ = lua_newstate(limited_alloc, allocation_);
  if (state_ == nullptr) return;
  for (const LuaLibrary& library : lualibs) {
    lua_pushcfunction(state_, library.open);
    lua_pushstring(state_, library.name);
    lua_call(state_, 1, 0);
  }
  restrict_os(state_);
  restrict_package(state_);
  luaL_register(state_, "io", lua_io_reg);
  lua_pop(state_, 1);
  register_additional_environment();
  tolua_ar_base_open(state_);
  (void)ar_engine3d_lua_open(state_);
  lua_settop(state_, 0);
}

LuaExecutor::~LuaExecutor() {
  if (state_ != nullptr) lua_close(state_);
  state_ = nullptr;
  delete static_cast<Allocation*>(allocation_);
}

void LuaExecutor::register_additional_environment() {
  if (state_ == nullptr) return;
  lua_newtable(state_);
  lua_setfield(state_, LUA_REGISTRYINDEX, USER_DEFINED_LUA_FUNCTION_ACHE_TABLE);
}

void LuaExecutor::print_error(lua_State* state) { lua_pop(state, 1); }

bool LuaExecutor::do_file(const std::string& path) {
  if (path.empty() || state_ == nullptr) return false;
  const int top = lua_gettop(state_);
  if (luaL_loadfile(state_, path.c_str()) != 0 || lua_pcall(state_, 0, 0, 0) != 0) {
    print_error(state_);
    lua_settop(state_, top);
    return false;
  }
  return true;
}

bool LuaExecutor::do_string(const std::string& text) {
  if (state_ == nullptr) return false;
  const int top = lua_gettop(state_);
  if (luaL_loadbuffer(state_, text.data(), text.size(), text.c_str()) != 0 ||
      lua_pcall(state_, 0, 0, 0) != 0) {
    print_error(state_);
    lua_settop(state_, top);
    return false;
  }
  return true;
}

}  // namespace ae
