/*
 * Moves values between a Lua stack and C++ and opens the ar_base module on a state. The arg_ and
 * object_of helpers read stack slots and turn a wrong type into a fallback value. Results go out
 * through push_ref, which lends an object, or through push_collected and push_manual, which also
 * mark it as script-owned in a registry table. release_script_object hands back marked objects
 * only and removes their marks, so that the collector and the closing state no longer free them.
 * tolua_ar_base_open has to register the type names and the owner table before class functions
 * run.
 */
#include "areffect/engine/script/ar_base_binding.h"

#include "areffect/engine/bridge/handle_registry.h"
#include "areffect/engine/script/binding_support.h"

namespace ae {
namespace binding {
namespace {

// Registry table of the objects that scripts made with `new`.
constexpr const char* kManualTable = "ar_base_script_owned";

// A class that this module opens or pushes has to be listed with exactly this text: push_ref gives
// nil for a type without a registry table.
const char* const kTypeNames[] = {
    "ae::LuaJsonParser",
    "ae::LuaHandler",
    "ae::ARVec4",
    "ae::MapData",
    "ae::ARVec2",
    "ae::ARMat44",
    "ae::ARVec3",
    "ae::SharedPreference",
    "ae::ARScene",
    "ARLuaTable",
    "ae::GestureEvent",
    "Singleton<ARApplicationController>",
    "ae::ARMat22",
    "ae::ARApplicationController",
    "ae::cJSON",
    "ae::ARMat33",
    "ae::ARFaceDataHandler",
    "ae::LandMark",
    "ae::ARApplication",
    "ae::LuaUtils",
    "ae::ARQuat",
    "ae::FilterManager",
    "ae::TouchEvent",
    "ae::ARScriptVM",
    "ae::KVC",
};

bool type_known(lua_State* state, const char* type) {
  lua_getfield(state, LUA_REGISTRYINDEX, type);
  const bool known = lua_istable(state, -1);
  lua_pop(state, 1);
  return known;
}

// registry[table][object] as a flag; `clear` removes it. True when it was set.
bool take_flag(lua_State* state, const char* table, void* object, bool clear) {
  lua_pushstring(state, table);
  lua_rawget(state, LUA_REGISTRYINDEX);
  if (!lua_istable(state, -1)) {
    lua_pop(state, 1);
    return false;
  }
  lua_pushlightuserdata(state, object);
  lua_rawget(state, -2);
  const bool set = !lua_isnil(state, -1);
  lua_pop(state, 1);
  if (set && clear) {
    lua_pushlightuserdata(state, object);
    lua_pushnil(state);
    lua_rawset(state, -3);
  }
  lua_pop(state, 1);
  return set;
}

// When the state closes: the objects scripts made with `new` and never
// deleted go with it.
int free_manual_objects(lua_State* state) {
  lua_pushstring(state, kManualTable);
  lua_rawget(state, LUA_REGISTRYINDEX);
  if (!lua_istable(state, -1)) return 0;
  lua_pushnil(state);
  while (lua_next(state, -2) != 0) {
    auto deleter = reinterpret_cast<void (*)(void*)>(lua_touserdata(state, -1));
    if (deleter != nullptr) deleter(lua_touserdata(state, -2));
    // Drops the deleter but leaves the key, from which lua_next finds the following entry.
    lua_pop(state, 1);
  }
  lua_pop(state, 1);
  return 0;
}

}  // namespace

// A number counts as a string here, so 12 arrives as "12". The length comes from Lua, so text with
// zero bytes is kept whole.
std::string arg_string(lua_State* state, int index) {
  if (lua_isstring(state, index) == 0) return {};
  size_t size = 0;
  const char* text = lua_tolstring(state, index, &size);
  return text == nullptr ? std::string() : std::string(text, size);
}

// The default stands in for a missing argument only. An explicit nil or a table gives 0, and the
// text "2.5" gives 2.5.
double arg_number(lua_State* state, int index, double def) {
  if (lua_isnone(state, index)) return def;
  return lua_isnumber(state, index) != 0 ? lua_tonumber(state, index) : 0.0;
}

// Clamps before the cast, because casting an out-of-range double to int is undefined. 3e9 becomes
// INT_MAX, NaN becomes 0, and -2.9 is cut to -2.
int arg_int(lua_State* state, int index, int def) {
  const double value = arg_number(state, index, def);
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

// Follows Lua truth: an explicit nil is false even when the default is true, and the number 0 is
// true.
bool arg_bool(lua_State* state, int index, bool def) {
  if (lua_isnone(state, index)) return def;
  return lua_toboolean(state, index) != 0;
}

bool is_box_of(lua_State* state, int index, const char* type) {
  if (lua_type(state, index) != LUA_TUSERDATA || !type_known(state, type)) return false;
  tolua_Error error;
  if (tolua_isusertype(state, index, type, 0, &error) != 0) return true;
  // tolua keeps const objects under a type name of their own, so a const box needs this second
  // test.
  const std::string const_type = std::string("const ") + type;
  return tolua_isusertype(state, index, const_type.c_str(), 0, &error) != 0;
}

void* object_of(lua_State* state, int index, const char* type) {
  if (!is_box_of(state, index, type)) return nullptr;
  return tolua_tousertype(state, index, nullptr);
}

void* live_object_of(lua_State* state, int index, const char* type, int kind) {
  void* object = object_of(state, index, type);
  // A box can outlive its engine object, so the address must also be a live handle of this kind.
  return is_live_handle(static_cast<HandleKind>(kind), object) ? object : nullptr;
}

void push_string(lua_State* state, const std::string& text) {
  lua_pushlstring(state, text.data(), text.size());
}

void push_ref(lua_State* state, const void* object, const char* type) {
  if (object == nullptr || !type_known(state, type)) {
    lua_pushnil(state);
    return;
  }
  tolua_pushusertype(state, const_cast<void*>(object), type);
}

void push_collected(lua_State* state, void* object, const char* type) {
  push_ref(state, object, type);
  // The mark goes into tolua_gc, where release_script_object looks for it.
  if (object != nullptr && !lua_isnil(state, -1)) tolua_register_gc(state, lua_gettop(state));
}

void push_manual(lua_State* state, void* object, const char* type, void (*deleter)(void*)) {
  push_ref(state, object, type);
  if (object == nullptr || lua_isnil(state, -1)) return;
  lua_pushstring(state, kManualTable);
  lua_rawget(state, LUA_REGISTRYINDEX);
  // The address is the key and the deleter the value, the pair that free_manual_objects walks at
  // close.
  lua_pushlightuserdata(state, object);
  lua_pushlightuserdata(state, reinterpret_cast<void*>(deleter));
  lua_rawset(state, -3);
  lua_pop(state, 1);
}

void* release_script_object(lua_State* state, int index, const char* type) {
  void* object = object_of(state, index, type);
  if (object == nullptr) return nullptr;
  // Both marks are taken before the test, so neither the collector nor free_manual_objects frees
  // the object later. An object without a mark, such as one only lent by push_ref, yields null.
  const bool manual = take_flag(state, kManualTable, object, true);
  const bool collected = take_flag(state, "tolua_gc", object, true);
  if (!manual && !collected) return nullptr;
  // The box and the runtime's box cache must not lead to freed memory.
  if (lua_getmetatable(state, index) != 0) {
    lua_pushstring(state, "tolua_ubox");
    lua_rawget(state, -2);
    if (lua_istable(state, -1)) {
      lua_pushlightuserdata(state, object);
      lua_pushnil(state);
      lua_rawset(state, -3);
    }
    lua_pop(state, 2);
  }
  *static_cast<void**>(lua_touserdata(state, index)) = nullptr;
  return object;
}

}  // namespace binding

int tolua_ar_base_open(lua_State* state) {
  tolua_open(state);
  for (const char* type : binding::kTypeNames) tolua_usertype(state, type);
  lua_pushstring(state, binding::kManualTable);
  lua_newtable(state);
  lua_rawset(state, LUA_REGISTRYINDEX);
  lua_newuserdata(state, 1);  // a sentinel whose finalizer runs at close
  lua_newtable(state);
  lua_pushcfunction(state, binding::free_manual_objects);
  lua_setfield(state, -2, "__gc");
  lua_setmetatable(state, -2);
  // Held in the registry so that it is not collected before the state closes.
  lua_setfield(state, LUA_REGISTRYINDEX, "ar_base_script_owned_sentinel");

  tolua_module(state, nullptr, 0);
  tolua_beginmodule(state, nullptr);
  tolua_module(state, "ae", 0);
  tolua_beginmodule(state, "ae");
  tolua_constant(state, "SOURCE_TYPE_TEXTURE", 0);
  tolua_constant(state, "SOURCE_TYPE_CAMERA", 1);
  tolua_constant(state, "NO_ROTATION", 0);
  tolua_constant(state, "ROTATE_LEFT", 1);
  tolua_constant(state, "ROTATE_RIGHT", 2);
  tolua_constant(state, "FLIP_VERTICAL", 3);
  tolua_constant(state, "FLIP_HORIZONTAL", 4);
  tolua_constant(state, "ROTATE_RIGHT_FLIP_VERTICAL", 5);
  tolua_constant(state, "ROTATE_RIGHT_FLIP_HORIZONTAL", 6);
  tolua_constant(state, "ROTATE_180", 7);
  binding::open_math_classes(state);
  binding::open_engine_classes(state);
  binding::open_application_classes(state);
  tolua_endmodule(state);
  tolua_endmodule(state);
  return 1;
}

}  // namespace ae

extern "C" int luaopen_ar_base(lua_State* state) {
  ae::tolua_ar_base_open(state);
  return 1;
}
