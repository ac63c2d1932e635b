#pragma once

struct lua_State;

// The script module "ar_base": the engine's classes as effect scripts see
// them, in the global table `ae`. Opened into every engine Lua state.
namespace ae {

int tolua_ar_base_open(lua_State* state);

}  // namespace ae

// The standard module entry; nothing in the library calls it.
extern "C" int luaopen_ar_base(lua_State* state);
