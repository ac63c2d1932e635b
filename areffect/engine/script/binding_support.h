#pragma once

// Shared by the sources of the "ar_base" module only: argument reading as
// the module defines it (missing or wrong kinds read as "", 0 or the
// default, never an error), checked object boxes, and the three ownership
// kinds of pushed objects.
#include <tolua++.h>

#include <climits>
#include <cmath>
#include <string>

namespace ae::binding {

std::string arg_string(lua_State* state, int index);
double arg_number(lua_State* state, int index, double def = 0);
// Truncated toward zero; NaN reads 0 and values beyond int saturate.
int arg_int(lua_State* state, int index, int def = 0);
bool arg_bool(lua_State* state, int index, bool def = false);
// The object of a box tagged with the type (a derived or const form too);
// null for nil, other values and boxes of other types.
void* object_of(lua_State* state, int index, const char* type);
template <class T>
T* arg_object(lua_State* state, int index, const char* type) {
  return static_cast<T*>(object_of(state, index, type));
}
// The same for engine objects that the engine may have destroyed since the
// script got them: null unless the object of that kind still lives.
void* live_object_of(lua_State* state, int index, const char* type, int kind);
bool is_box_of(lua_State* state, int index, const char* type);

void push_string(lua_State* state, const std::string& text);
// An engine-owned reference; nil for null.
void push_ref(lua_State* state, const void* object, const char* type);
// A script-owned object freed when Lua collects its box.
void push_collected(lua_State* state, void* object, const char* type);
// A script-owned object made by `new`, freed by `delete`, or with the
// deleter when the state closes.
void push_manual(lua_State* state, void* object, const char* type, void (*deleter)(void*));
template <class T>
void delete_as(void* object) {
  delete static_cast<T*>(object);
}
template <class T>
void push_manual(lua_State* state, T* object, const char* type) {
  push_manual(state, object, type, &delete_as<T>);
}
// Takes the box's object back from the script when the script owns it
// (made by new, new_local or as a copy) and leaves the box empty; null for
// engine-owned references, which `delete` must not free.
void* release_script_object(lua_State* state, int index, const char* type);

template <class T>
T* new_collected_copy(const T& value) {
  return new T(value);
}
template <class T>
void push_copy(lua_State* state, const T& value, const char* type) {
  push_collected(state, new_collected_copy(value), type);
}

template <class T>
int collect(lua_State* state) {
  delete static_cast<T*>(tolua_tousertype(state, 1, nullptr));
  return 0;
}
template <class T>
int delete_object(lua_State* state, const char* type) {
  delete static_cast<T*>(release_script_object(state, 1, type));
  return 0;
}

// Registration of the class groups, inside the module `ae`.
void open_math_classes(lua_State* state);
void open_engine_classes(lua_State* state);
void open_application_classes(lua_State* state);

}  // namespace ae::binding
