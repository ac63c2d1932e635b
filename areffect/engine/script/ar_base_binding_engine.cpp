// The engine services for scripts: the filter graph, payloads, script
// handlers, delayed calls, JSON documents, module loading, input events and
// the preference store.
#include <cjson/cJSON.h>
#include <sys/time.h>

#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>
#include <unordered_map>

#include "areffect/engine/base/config/shared_preference.h"
#include "areffect/engine/base/event/gesture_event.h"
#include "areffect/engine/bridge/handle_registry.h"
#include "areffect/engine/bridge/map_data.h"
#include "areffect/engine/script/ar_script_vm.h"
#include "areffect/engine/script/binding_support.h"
#include "areffect/engine/script/lua_handler.h"
#include "areffect/engine/script/lua_json_parser.h"
#include "areffect/engine/script/lua_utils.h"
#include "areffect/render/manager/filter_manager.h"

namespace ae::binding {
namespace {

// --- FilterManager ---

constexpr const char* kFilterManager = "ae::FilterManager";

// A colon call puts the manager in argument 1, so in the bindings below the real arguments start
// at 2. When this yields null the callers return 0 results, and a script that assigns the call
// then gets nil rather than false.
FilterManager* manager_of(lua_State* state) {
  return arg_object<FilterManager>(state, 1, kFilterManager);
}

// Reads no arguments, so dot and colon calls behave alike. The manager is pushed as a reference,
// and its class is opened with a null collector, so dropping the script's handle does not free the
// manager.
int fm_get_instance(lua_State* state) {
  push_ref(state, FilterManager::get_instance(), kFilterManager);
  return 1;
}
// Works on the shared instance rather than on a receiver, so it takes effect for everyone who uses
// that instance, not just the calling script. Handles fetched earlier should be fetched again
// through get_instance.
int fm_release_instance(lua_State*) {
  FilterManager::release_instance();
  return 0;
}
// Stack arguments are read in full before push_string is entered, since C++ evaluates a call's
// arguments first. The pushed result therefore cannot disturb the positions being read. The other
// filter bindings rely on the same order.
int fm_create_filter(lua_State* state) {
  FilterManager* fm = manager_of(state);
  if (fm == nullptr) return 0;
  push_string(state,
              fm->create_filter(arg_string(state, 2), arg_string(state, 3), arg_bool(state, 4)));
  return 1;
}
int fm_create_filter_by_fragment_shader(lua_State* state) {
  FilterManager* fm = manager_of(state);
  if (fm == nullptr) return 0;
  push_string(state, fm->create_filter_by_fragment_shader(
                         arg_string(state, 2), arg_string(state, 3), arg_string(state, 4),
                         arg_int(state, 5, 1), arg_bool(state, 6)));
  return 1;
}
int fm_create_filter_by_shader(lua_State* state) {
  FilterManager* fm = manager_of(state);
  if (fm == nullptr) return 0;
  push_string(state, fm->create_filter_by_shader(arg_string(state, 2), arg_string(state, 3),
                                                 arg_string(state, 4), arg_string(state, 5),
                                                 arg_bool(state, 6)));
  return 1;
}
// Gives back five results: the string returned by the manager, then the four string arguments in
// the order they came. A script that wants just the first must cut the list itself, for example
// with parentheses around the call.
int fm_create_filter_by_internal_filter(lua_State* state) {
  FilterManager* fm = manager_of(state);
  if (fm == nullptr) return 0;
  // The strings are held in locals because they are used twice, once for the call and once for the
  // echo below.
  const std::string a = arg_string(state, 2), b = arg_string(state, 3);
  const std::string c = arg_string(state, 4), d = arg_string(state, 5);
  push_string(state, fm->create_filter_by_internal_filter(a, b, c, d, arg_bool(state, 6)));
  for (const std::string* s : {&a, &b, &c, &d}) push_string(state, *s);
  return 5;
}

// The member function is a template argument, not a run-time one, because a Lua C function
// receives nothing but the state. Each instantiation is thus a separate plain function that can be
// registered by name.
template <bool (FilterManager::*Register)(const std::string&, const std::string&, int,
                                          const std::string&)>
int fm_register_int(lua_State* state) {
  FilterManager* fm = manager_of(state);
  if (fm == nullptr) return 0;
  lua_pushboolean(state, (fm->*Register)(arg_string(state, 2), arg_string(state, 3),
                                         arg_int(state, 4), arg_string(state, 5)));
  return 1;
}
// Script numbers are narrowed to float here, so a value needing more than 24 significant bits is
// rounded: 16777217 arrives as 16777216.
int fm_register_property_float(lua_State* state) {
  FilterManager* fm = manager_of(state);
  if (fm == nullptr) return 0;
  lua_pushboolean(state, fm->register_property_float(arg_string(state, 2), arg_string(state, 3),
                                                     static_cast<float>(arg_number(state, 4)),
                                                     arg_string(state, 5)));
  return 1;
}
// Serves setters that take four strings. A method with the same signature can be bound by one more
// registration line, without a new wrapper.
template <bool (FilterManager::*Register)(const std::string&, const std::string&,
                                          const std::string&, const std::string&)>
int fm_register_text(lua_State* state) {
  FilterManager* fm = manager_of(state);
  if (fm == nullptr) return 0;
  lua_pushboolean(state, (fm->*Register)(arg_string(state, 2), arg_string(state, 3),
                                         arg_string(state, 4), arg_string(state, 5)));
  return 1;
}
// Shared body for the vector and matrix properties. The value at argument 4 is used as a T, so the
// type name passed in must be the one that belongs to T; a mismatched pair would compile and then
// misread the object.
template <class T, bool (FilterManager::*Register)(const std::string&, const std::string&, const T&,
                                                   const std::string&)>
int fm_register_value(lua_State* state, const char* type) {
  FilterManager* fm = manager_of(state);
  T* value = arg_object<T>(state, 4, type);
  // Both pointers are tested before any use, so a wrong receiver and a wrong value look the same
  // to the script: no results, and nothing registered.
  if (fm == nullptr || value == nullptr) return 0;
  // T(*value) hands the manager a temporary copy, so it is never given a reference to the object
  // the script holds. The temporary ends with this statement.
  lua_pushboolean(state, (fm->*Register)(arg_string(state, 2), arg_string(state, 3), T(*value),
                                         arg_string(state, 5)));
  return 1;
}
// Lua calls a function with just the state, so small wrappers like this one tie T, the manager's
// method and the type name together. The vec3, vec4, mat33 and mat44 versions follow the same
// pattern; change all three parts together when adding another.
int fm_register_property_vec2(lua_State* s) {
  return fm_register_value<ARVec2, &FilterManager::register_property_vec2>(s, "ae::ARVec2");
}
int fm_register_property_vec3(lua_State* s) {
  return fm_register_value<ARVec3, &FilterManager::register_property_vec3>(s, "ae::ARVec3");
}
int fm_register_property_vec4(lua_State* s) {
  return fm_register_value<ARVec4, &FilterManager::register_property_vec4>(s, "ae::ARVec4");
}
int fm_register_property_mat33(lua_State* s) {
  return fm_register_value<ARMat33, &FilterManager::register_property_mat33>(s, "ae::ARMat33");
}
int fm_register_property_mat44(lua_State* s) {
  return fm_register_value<ARMat44, &FilterManager::register_property_mat44>(s, "ae::ARMat44");
}

// Update methods take three strings and no fourth text, unlike the register ones, so they need a
// template of their own. It is instantiated for strings, textures and texture handles.
template <bool (FilterManager::*Update)(const std::string&, const std::string&, const std::string&)>
int fm_update_text(lua_State* state) {
  FilterManager* fm = manager_of(state);
  if (fm == nullptr) return 0;
  lua_pushboolean(state,
                  (fm->*Update)(arg_string(state, 2), arg_string(state, 3), arg_string(state, 4)));
  return 1;
}
// Kept apart from fm_update_text because the outcome of the manager's call is not used. The true
// pushed here says that a manager was found and called, not that the property existed.
int fm_update_property_path(lua_State* state) {
  FilterManager* fm = manager_of(state);
  if (fm == nullptr) return 0;
  fm->update_property_path(arg_string(state, 2), arg_string(state, 3), arg_string(state, 4));
  lua_pushboolean(state, 1);
  return 1;
}
int fm_update_property_int(lua_State* state) {
  FilterManager* fm = manager_of(state);
  if (fm == nullptr) return 0;
  lua_pushboolean(state, fm->update_property_int(arg_string(state, 2), arg_string(state, 3),
                                                 arg_int(state, 4)));
  return 1;
}
int fm_update_property_float(lua_State* state) {
  FilterManager* fm = manager_of(state);
  if (fm == nullptr) return 0;
  lua_pushboolean(state, fm->update_property_float(arg_string(state, 2), arg_string(state, 3),
                                                   static_cast<float>(arg_number(state, 4))));
  return 1;
}
// Counterpart of fm_register_value with the same pairing rule for T and type name, and the same
// copy of the value before the call.
template <class T, bool (FilterManager::*Update)(const std::string&, const std::string&, const T&)>
int fm_update_value(lua_State* state, const char* type) {
  FilterManager* fm = manager_of(state);
  T* value = arg_object<T>(state, 4, type);
  if (fm == nullptr || value == nullptr) return 0;
  lua_pushboolean(state, (fm->*Update)(arg_string(state, 2), arg_string(state, 3), T(*value)));
  return 1;
}
int fm_update_property_vec2(lua_State* s) {
  return fm_update_value<ARVec2, &FilterManager::update_property_vec2>(s, "ae::ARVec2");
}
int fm_update_property_vec3(lua_State* s) {
  return fm_update_value<ARVec3, &FilterManager::update_property_vec3>(s, "ae::ARVec3");
}
int fm_update_property_vec4(lua_State* s) {
  return fm_update_value<ARVec4, &FilterManager::update_property_vec4>(s, "ae::ARVec4");
}
int fm_update_property_mat33(lua_State* s) {
  return fm_update_value<ARMat33, &FilterManager::update_property_mat33>(s, "ae::ARMat33");
}
int fm_update_property_mat44(lua_State* s) {
  return fm_update_value<ARMat44, &FilterManager::update_property_mat44>(s, "ae::ARMat44");
}

// Operations that take a table: without one there is no payload to pass.
std::unique_ptr<MapData> table_arg(lua_State* state, int index) {
  return LuaHandler::lua_table_to_mapdata(state, index);
}

// The payload is built from the script's table as a new MapData and is owned by the unique_ptr, so
// it is destroyed on return. The manager must not hold on to its address. An argument that gives
// no payload ends the call with no results.
int fm_update_property_point_mapdata(lua_State* state) {
  FilterManager* fm = manager_of(state);
  auto payload = table_arg(state, 4);
  if (fm == nullptr || payload == nullptr) return 0;
  lua_pushboolean(state, fm->update_property_point_mapdata(arg_string(state, 2),
                                                           arg_string(state, 3), *payload));
  return 1;
}
// Returns three values: the success flag, then the id and name that were passed in. The strings
// are read into locals first so that the same text serves the call and the echo.
int fm_update_property_attribute(lua_State* state) {
  FilterManager* fm = manager_of(state);
  auto payload = table_arg(state, 4);
  if (fm == nullptr || payload == nullptr) return 0;
  const std::string id = arg_string(state, 2), name = arg_string(state, 3);
  lua_pushboolean(state, fm->update_property_attribute(id, name, *payload));
  push_string(state, id);
  push_string(state, name);
  return 3;
}
// There is no property name here, so the table sits at argument 3 instead of 4, and the results
// are two: the flag and the id.
int fm_update_property_indices(lua_State* state) {
  FilterManager* fm = manager_of(state);
  auto payload = table_arg(state, 3);
  if (fm == nullptr || payload == nullptr) return 0;
  const std::string id = arg_string(state, 2);
  lua_pushboolean(state, fm->update_property_indices(id, *payload));
  push_string(state, id);
  return 2;
}
// The manager's call yields nothing that is checked, so true means the request was passed on. The
// blend factors go through as plain integers without a range check at this level.
int fm_update_filter_blend_func(lua_State* state) {
  FilterManager* fm = manager_of(state);
  if (fm == nullptr) return 0;
  const std::string id = arg_string(state, 2);
  fm->update_filter_blend_func(id, arg_int(state, 3), arg_int(state, 4));
  lua_pushboolean(state, 1);
  push_string(state, id);
  return 2;
}
// Takes four integers after the id, in the order the manager's method expects them, and answers
// like fm_update_filter_blend_func with true and the id.
int fm_update_filter_blend_func_separate(lua_State* state) {
  FilterManager* fm = manager_of(state);
  if (fm == nullptr) return 0;
  const std::string id = arg_string(state, 2);
  fm->update_filter_blend_func_separate(id, arg_int(state, 3), arg_int(state, 4), arg_int(state, 5),
                                        arg_int(state, 6));
  lua_pushboolean(state, 1);
  push_string(state, id);
  return 2;
}
// Unlike the blend calls, this one pushes no flag. Its single result is the id, so a script must
// not read the first result as a boolean.
int fm_update_property_draw_mode(lua_State* state) {
  FilterManager* fm = manager_of(state);
  if (fm == nullptr) return 0;
  const std::string id = arg_string(state, 2);
  fm->update_property_draw_mode(id, arg_int(state, 3));
  push_string(state, id);
  return 1;
}
// A missing manager is passed over in silence, and the script gets no results either way, so it
// cannot tell the two cases apart.
int fm_set_source_sync_property(lua_State* state) {
  if (FilterManager* fm = manager_of(state)) fm->set_source_sync_property(arg_bool(state, 2));
  return 0;
}
// For links that name one filter, with the other end fixed by the method chosen: the camera or the
// output.
template <bool (FilterManager::*Connect)(const std::string&)>
int fm_connect_one(lua_State* state) {
  FilterManager* fm = manager_of(state);
  if (fm == nullptr) return 0;
  lua_pushboolean(state, (fm->*Connect)(arg_string(state, 2)));
  return 1;
}
// Used for connecting and for disconnecting, since both take two ids and report a bool. The order
// of the ids is passed on unchanged.
template <bool (FilterManager::*Connect)(const std::string&, const std::string&)>
int fm_connect_two(lua_State* state) {
  FilterManager* fm = manager_of(state);
  if (fm == nullptr) return 0;
  lua_pushboolean(state, (fm->*Connect)(arg_string(state, 2), arg_string(state, 3)));
  return 1;
}
int fm_get_filter_id_by_name(lua_State* state) {
  FilterManager* fm = manager_of(state);
  if (fm == nullptr) return 0;
  push_string(state, fm->get_filter_id_by_name(arg_string(state, 2), arg_bool(state, 3, true)));
  return 1;
}
int fm_reset_pipeline(lua_State* state) {
  if (FilterManager* fm = manager_of(state)) fm->reset_pipeline();
  return 0;
}
// Gives wall-clock milliseconds since the Unix epoch. This clock can be set back or forward by the
// system, so the difference of two readings may jump or even be negative. It needs no manager and
// reads no arguments.
int fm_get_current_time(lua_State* state) {
  static timeval now;  // the module's one time record
  gettimeofday(&now, nullptr);
  // Seconds are widened to 64 bits before the multiplication, because the product would overflow a
  // 32-bit integer. Microseconds are cut down, not rounded: 5 s and 250999 us give 5000 + 250 =
  // 5250.
  lua_pushnumber(
      state, static_cast<lua_Number>(static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000));
  return 1;
}

// tolua_beginmodule leaves the class table on the stack and tolua_endmodule removes it, so the
// registrations must stand between the two. With no "new" entry and a null collector, get_instance
// is the way to a manager from this table, and scripts do not own it.
void open_filter_manager(lua_State* state) {
  tolua_cclass(state, "FilterManager", kFilterManager, "", nullptr);
  tolua_beginmodule(state, "FilterManager");
  tolua_function(state, "get_instance", fm_get_instance);
  tolua_function(state, "release_instance", fm_release_instance);
  tolua_function(state, "create_filter", fm_create_filter);
  tolua_function(state, "create_filter_by_fragment_shader", fm_create_filter_by_fragment_shader);
  tolua_function(state, "create_filter_by_shader", fm_create_filter_by_shader);
  tolua_function(state, "create_filter_by_internal_filter", fm_create_filter_by_internal_filter);
  // Templates are registered with explicit arguments, so the name in the string and the method in
  // the angle brackets are paired by hand. The compiler cannot notice a wrong pairing when two
  // methods share a signature, as string, path and texture do.
  tolua_function(state, "register_property_int",
                 fm_register_int<&FilterManager::register_property_int>);
  tolua_function(state, "register_property_float", fm_register_property_float);
  tolua_function(state, "register_property_string",
                 fm_register_text<&FilterManager::register_property_string>);
  tolua_function(state, "register_property_path",
                 fm_register_text<&FilterManager::register_property_path>);
  tolua_function(state, "register_property_texture",
                 fm_register_text<&FilterManager::register_property_texture>);
  tolua_function(state, "register_property_vec2", fm_register_property_vec2);
  tolua_function(state, "register_property_vec3", fm_register_property_vec3);
  tolua_function(state, "register_property_vec4", fm_register_property_vec4);
  tolua_function(state, "register_property_mat33", fm_register_property_mat33);
  tolua_function(state, "register_property_mat44", fm_register_property_mat44);
  tolua_function(state, "update_property_string",
                 fm_update_text<&FilterManager::update_property_string>);
  tolua_function(state, "update_property_path", fm_update_property_path);
  tolua_function(state, "update_property_texture",
                 fm_update_text<&FilterManager::update_property_texture>);
  tolua_function(state, "update_property_texture_handle",
                 fm_update_text<&FilterManager::update_property_texture_handle>);
  tolua_function(state, "update_property_int", fm_update_property_int);
  tolua_function(state, "update_property_float", fm_update_property_float);
  tolua_function(state, "update_property_vec2", fm_update_property_vec2);
  tolua_function(state, "update_property_vec3", fm_update_property_vec3);
  tolua_function(state, "update_property_vec4", fm_update_property_vec4);
  tolua_function(state, "update_property_mat33", fm_update_property_mat33);
  tolua_function(state, "update_property_mat44", fm_update_property_mat44);
  tolua_function(state, "update_property_point_mapdata", fm_update_property_point_mapdata);
  tolua_function(state, "update_property_attribute", fm_update_property_attribute);
  tolua_function(state, "update_property_indices", fm_update_property_indices);
  tolua_function(state, "update_filter_blend_func", fm_update_filter_blend_func);
  tolua_function(state, "update_filter_blend_func_separate", fm_update_filter_blend_func_separate);
  tolua_function(state, "update_property_draw_mode", fm_update_property_draw_mode);
  tolua_function(state, "set_source_sync_property", fm_set_source_sync_property);
  tolua_function(state, "connect_filter_to_camera",
                 fm_connect_one<&FilterManager::connect_filter_to_camera>);
  tolua_function(state, "connect_filter_to_output",
                 fm_connect_one<&FilterManager::connect_filter_to_output>);
  tolua_function(state, "connect_filters_by_id",
                 fm_connect_two<&FilterManager::connect_filters_by_id>);
  tolua_function(state, "disconnect_filters_by_id",
                 fm_connect_two<&FilterManager::disconnect_filters_by_id>);
  tolua_function(state, "get_filter_id_by_name", fm_get_filter_id_by_name);
  tolua_function(state, "reset_pipeline", fm_reset_pipeline);
  tolua_function(state, "get_current_time", fm_get_current_time);
  tolua_endmodule(state);
}

// --- MapData ---

constexpr const char* kMapData = "ae::MapData";

MapData* map_of(lua_State* state) { return arg_object<MapData>(state, 1, kMapData); }

// The object is pushed through push_manual, so the script is responsible for ending it with
// delete. new_local, below, uses push_collected instead, which leaves that to Lua's garbage
// collector. The other classes with "new" and "new_local" follow the same split.
int md_new(lua_State* state) {
  push_manual(state, new MapData(), kMapData);
  return 1;
}
int md_new_local(lua_State* state) {
  push_collected(state, new MapData(), kMapData);
  return 1;
}
int md_delete(lua_State* state) { return delete_object<MapData>(state, kMapData); }
// The key comes back as the only result, which lets a script see that the receiver was valid. No
// results means the map was not found and nothing was stored.
int md_put_int(lua_State* state) {
  MapData* m = map_of(state);
  if (m == nullptr) return 0;
  const std::string key = arg_string(state, 2);
  m->put_int(key, arg_int(state, 3));
  push_string(state, key);
  return 1;
}
// MapData keeps floats, so the script's number loses precision here: 0.1 is stored as the nearest
// float and will not compare equal to 0.1 in a script that uses doubles.
int md_put_float(lua_State* state) {
  MapData* m = map_of(state);
  if (m == nullptr) return 0;
  const std::string key = arg_string(state, 2);
  m->put_float(key, static_cast<float>(arg_number(state, 3)));
  push_string(state, key);
  return 1;
}
// Echoes the key and the value, two results, where the numeric versions echo the key alone.
int md_put_string(lua_State* state) {
  MapData* m = map_of(state);
  if (m == nullptr) return 0;
  const std::string key = arg_string(state, 2), value = arg_string(state, 3);
  m->put_string(key, value);
  push_string(state, key);
  push_string(state, value);
  return 2;
}
// Putting a map into itself is allowed. The copy is finished before the insertion starts, so after
// m:put_map_data("x", m) the nested map holds what m held before the call, and no cycle arises.
int md_put_map_data(lua_State* state) {
  MapData* m = map_of(state);
  MapData* value = arg_object<MapData>(state, 3, kMapData);
  if (m == nullptr || value == nullptr) return 0;
  const std::string key = arg_string(state, 2);
  if (value != m)
    m->put_map_data(key, *value);
  else
    m->put_map_data(key, MapData(*value));  // a copy first: it is its own source
  push_string(state, key);
  return 1;
}
// Common body for the vector and matrix entries. The value is at argument 3, one place earlier
// than in the FilterManager bindings, because a map entry has a key but no filter id. The type
// name must again match T.
template <class T, void (MapData::*Put)(const std::string&, const T&)>
int md_put_value(lua_State* state, const char* type) {
  MapData* m = map_of(state);
  T* value = arg_object<T>(state, 3, type);
  if (m == nullptr || value == nullptr) return 0;
  const std::string key = arg_string(state, 2);
  (m->*Put)(key, T(*value));
  push_string(state, key);
  return 1;
}
int md_put_vec3(lua_State* s) { return md_put_value<ARVec3, &MapData::put_vec3>(s, "ae::ARVec3"); }
int md_put_vec4(lua_State* s) { return md_put_value<ARVec4, &MapData::put_vec4>(s, "ae::ARVec4"); }
int md_put_mat44(lua_State* s) {
  return md_put_value<ARMat44, &MapData::put_mat44>(s, "ae::ARMat44");
}
// The getters used here return a pointer to the number, or null when there is none. The script
// receives that pointer as light userdata, not as a Lua number, so it cannot do arithmetic on it.
// Light userdata carries no ownership and does not keep the map alive.
template <class T, T* (MapData::*Get)(const std::string&) const>
int md_get_handle(lua_State* state) {
  MapData* m = map_of(state);
  if (m == nullptr) return 0;
  const std::string key = arg_string(state, 2);
  T* value = (m->*Get)(key);
  // A null pointer becomes nil so that a script can test for absence; light userdata holding null
  // would count as true in Lua. The key still follows as the second result, so the result count
  // stays at two.
  if (value == nullptr)
    lua_pushnil(state);
  else
    lua_pushlightuserdata(state, value);
  push_string(state, key);
  return 2;
}
int md_get_string(lua_State* state) {
  MapData* m = map_of(state);
  if (m == nullptr) return 0;
  const std::string key = arg_string(state, 2);
  push_string(state, m->get_string(key));
  push_string(state, key);
  return 2;
}
// Pushed as a reference, in contrast to the copies made by md_get_value. The script does not own
// the nested map and must not delete it.
int md_get_map_data(lua_State* state) {
  MapData* m = map_of(state);
  if (m == nullptr) return 0;
  const std::string key = arg_string(state, 2);
  push_ref(state, m->get_map_data(key), kMapData);
  push_string(state, key);
  return 2;
}
// These getters return T by value, so there is no stored object to point at. push_copy gives the
// script an object of its own, and changing it leaves the map as it was; the new value has to be
// put back.
template <class T, T (MapData::*Get)(const std::string&) const>
int md_get_value(lua_State* state, const char* type) {
  MapData* m = map_of(state);
  if (m == nullptr) return 0;
  const std::string key = arg_string(state, 2);
  push_copy(state, (m->*Get)(key), type);
  push_string(state, key);
  return 2;
}
int md_get_vec3(lua_State* s) { return md_get_value<ARVec3, &MapData::get_vec3>(s, "ae::ARVec3"); }
int md_get_vec4(lua_State* s) { return md_get_value<ARVec4, &MapData::get_vec4>(s, "ae::ARVec4"); }
int md_get_mat44(lua_State* s) {
  return md_get_value<ARMat44, &MapData::get_mat44>(s, "ae::ARMat44");
}
int md_print_all(lua_State* state) {
  if (MapData* m = map_of(state)) m->print_all();
  return 0;
}
// The size is converted to unsigned before it becomes a Lua number, so the script sees a count
// that is never negative.
int md_get_size(lua_State* state) {
  MapData* m = map_of(state);
  if (m == nullptr) return 0;
  lua_pushnumber(state, static_cast<unsigned>(m->get_size()));
  return 1;
}

// The collector given to tolua_cclass is what frees objects pushed by new_local. The ".call" entry
// makes the class itself callable, so MapData() in a script behaves like MapData:new_local().
void open_map_data(lua_State* state) {
  tolua_cclass(state, "MapData", kMapData, "", collect<MapData>);
  tolua_beginmodule(state, "MapData");
  tolua_function(state, "new", md_new);
  tolua_function(state, "new_local", md_new_local);
  tolua_function(state, ".call", md_new_local);
  tolua_function(state, "delete", md_delete);
  tolua_function(state, "put_int", md_put_int);
  tolua_function(state, "put_float", md_put_float);
  tolua_function(state, "put_string", md_put_string);
  tolua_function(state, "put_map_data", md_put_map_data);
  tolua_function(state, "put_vec3", md_put_vec3);
  tolua_function(state, "put_vec4", md_put_vec4);
  tolua_function(state, "put_mat44", md_put_mat44);
  // get_int and get_float share the pointer-returning template, whereas the getters below return
  // strings, maps or copied values. Their results therefore need different treatment in scripts.
  tolua_function(state, "get_int", md_get_handle<int, &MapData::get_int>);
  tolua_function(state, "get_float", md_get_handle<float, &MapData::get_float>);
  tolua_function(state, "get_string", md_get_string);
  tolua_function(state, "get_map_data", md_get_map_data);
  tolua_function(state, "get_vec3", md_get_vec3);
  tolua_function(state, "get_vec4", md_get_vec4);
  tolua_function(state, "get_mat44", md_get_mat44);
  tolua_function(state, "print_all", md_print_all);
  tolua_function(state, "get_size", md_get_size);
  tolua_endmodule(state);
}

// --- LuaHandler ---

constexpr const char* kLuaHandler = "ae::LuaHandler";

// Looks the receiver up with a handle kind as well as a type name, unlike map_of or manager_of.
// Both must describe LuaHandler, since the result is cast from an untyped pointer without another
// check.
LuaHandler* handler_of(lua_State* state) {
  return static_cast<LuaHandler*>(
      live_object_of(state, 1, kLuaHandler, static_cast<int>(HandleKind::lua_handler)));
}

int lh_new(lua_State* state) {
  push_manual(state, new LuaHandler(), kLuaHandler);
  return 1;
}
int lh_new_local(lua_State* state) {
  push_collected(state, new LuaHandler(), kLuaHandler);
  return 1;
}
int lh_delete(lua_State* state) { return delete_object<LuaHandler>(state, kLuaHandler); }
// The value from register_handle goes back as a number. With no valid handler there are no results
// at all, so a script should test for nil before keeping it.
int lh_register_handle(lua_State* state) {
  auto* h = handler_of(state);
  if (h == nullptr) return 0;
  lua_pushnumber(state, h->register_handle(arg_string(state, 2)));
  return 1;
}
int lh_register_lua_sdk_bridge(lua_State* state) {
  if (auto* h = handler_of(state)) h->register_lua_sdk_bridge(arg_string(state, 2));
  return 0;
}
// Needs a live handler and a MapData object. A plain Lua table is not converted here, unlike in
// the calls that go through table_arg. If either is absent, nothing is sent and the script is not
// told.
int lh_send_message_tosdk(lua_State* state) {
  auto* h = handler_of(state);
  auto* payload = arg_object<MapData>(state, 2, kMapData);
  if (h != nullptr && payload != nullptr) h->send_message_tosdk(*payload);
  return 0;
}

// Handlers can be made by scripts, so the class has a collector and the usual constructors, unlike
// ARScriptVM further down.
void open_lua_handler(lua_State* state) {
  tolua_cclass(state, "LuaHandler", kLuaHandler, "", collect<LuaHandler>);
  tolua_beginmodule(state, "LuaHandler");
  tolua_function(state, "new", lh_new);
  tolua_function(state, "new_local", lh_new_local);
  tolua_function(state, ".call", lh_new_local);
  tolua_function(state, "delete", lh_delete);
  tolua_function(state, "register_handle", lh_register_handle);
  tolua_function(state, "register_lua_sdk_bridge", lh_register_lua_sdk_bridge);
  tolua_function(state, "send_message_tosdk", lh_send_message_tosdk);
  tolua_endmodule(state);
}

// --- LuaUtils ---

constexpr const char* kLuaUtils = "ae::LuaUtils";

int lu_new(lua_State* state) {
  push_manual(state, new LuaUtils(), kLuaUtils);
  return 1;
}
int lu_new_local(lua_State* state) {
  push_collected(state, new LuaUtils(), kLuaUtils);
  return 1;
}
int lu_delete(lua_State* state) { return delete_object<LuaUtils>(state, kLuaUtils); }
// The call is static, so argument 1, the receiver, is not looked at, but it still takes up its
// place: the delay is at 2 and the function name at 3. Calling with a dot instead of a colon would
// shift both. The results are the timer number and the name.
int lu_call_function_after_delay(lua_State* state) {
  const std::string name = arg_string(state, 3);
  lua_pushnumber(state, LuaUtils::call_function_after_delay(arg_int(state, 2), name));
  push_string(state, name);
  return 2;
}
// Takes a function value in place of a name. The optional table follows at argument 4.
int lu_call_function_after_delay_by_func(lua_State* state) {
  const int delay = arg_int(state, 2);
  // Arguments are addressed by positive indices, counted from the bottom of the stack, so anything
  // pushed during this step does not move the table at position 4.
  const int index = LuaHandler::push_function_to_stack(state, 3);
  auto payload = table_arg(state, 4);
  // A missing table is acceptable here: the null pointer is passed on and the call is still made,
  // unlike in the property updates that stop without a payload. The MapData dies when this
  // function returns, so its address must not be kept for the delayed call.
  lua_pushnumber(state, LuaUtils::call_function_after_delay_by_func(delay, index, payload.get()));
  return 1;
}
// Cancel, pause and resume differ in nothing but the function they call, so that function is the
// template argument. The timer number is at argument 2 and is expected to be one returned by the
// two delay calls above.
template <void (*Op)(int)>
int lu_timer_op(lua_State* state) {
  Op(arg_int(state, 2));
  return 0;
}
// Returns the text it was given, not the outcome of the download, so a result here says nothing
// about success.
int lu_download(lua_State* state) {
  const std::string text = arg_string(state, 2);
  LuaUtils::download(text, arg_int(state, 3), arg_int(state, 4));
  push_string(state, text);
  return 1;
}

void open_lua_utils(lua_State* state) {
  tolua_cclass(state, "LuaUtils", kLuaUtils, "", collect<LuaUtils>);
  tolua_beginmodule(state, "LuaUtils");
  tolua_function(state, "new", lu_new);
  tolua_function(state, "new_local", lu_new_local);
  tolua_function(state, ".call", lu_new_local);
  tolua_function(state, "delete", lu_delete);
  tolua_function(state, "call_function_after_delay", lu_call_function_after_delay);
  tolua_function(state, "call_function_after_delay_by_func", lu_call_function_after_delay_by_func);
  tolua_function(state, "cancel_delay_function_call",
                 lu_timer_op<&LuaUtils::cancel_delay_function_call>);
  tolua_function(state, "pause_delay_function_call",
                 lu_timer_op<&LuaUtils::pause_delay_function_call>);
  tolua_function(state, "resume_delay_function_call",
                 lu_timer_op<&LuaUtils::resume_delay_function_call>);
  tolua_function(state, "download", lu_download);
  tolua_endmodule(state);
}

// --- LuaJsonParser ---
//
// Scripts hold raw nodes, so every handle is checked against the documents
// still alive in this state: a node of a deleted document, a made-up
// handle or a node added twice resolves to nothing.

constexpr const char* kJsonParser = "ae::LuaJsonParser";
// The type name marks a handle as a node but cannot tell whether the node still exists. That is
// why node_arg also consults JsonDocuments.
constexpr const char* kJsonNode = "ae::cJSON";
// Registry key of the one JsonDocuments object. Coroutines share the registry of their Lua state,
// so a node fetched in one can be used in another, while a separate Lua state has its own set.
constexpr const char* kJsonDocuments = "ar_base_json_documents";

// Maps nodes to document numbers and numbers to root nodes. Numbering starts at 1 so that 0 can
// mean "no document". Each non-zero number in node_document must have an entry in roots; is_root
// depends on this. Parsing two texts gives documents 1 and 2, and a member fetched from the second
// is entered under 2 as well.
struct JsonDocuments {
  std::unordered_map<const cJSON*, int> node_document;  // every handed-out node
  std::unordered_map<int, cJSON*> roots;                // live documents
  int next_document = 1;

  // Frees what scripts left undeleted. cJSON_Delete frees a whole tree, so going through the roots
  // is enough. Documents merged into another have no root entry any more and are thus not freed
  // twice.
  ~JsonDocuments() {
    for (auto& entry : roots) cJSON_Delete(entry.second);
  }

  // Takes over ownership of a new tree. A null root, as from a failed parse, uses up no number and
  // leaves no entry.
  void adopt_root(cJSON* root) {
    if (root == nullptr) return;
    const int document = next_document++;
    roots[document] = root;
    node_document[root] = document;
  }
  // The pointer serves as a lookup key and is not dereferenced, so even the address of a freed
  // node can be asked about. Using find instead of the index operator avoids adding an entry for
  // an unknown node.
  int document_of(const cJSON* node) const {
    const auto it = node_document.find(node);
    return it == node_document.end() ? 0 : it->second;
  }
  // Tells a document's top node from a member of it. The lookup with at() would throw for a number
  // without a root, so the struct's rule about matching entries must hold before this is called.
  bool is_root(const cJSON* node) const {
    const int document = document_of(node);
    return document != 0 && roots.at(document) == node;
  }
  // Drops the bookkeeping and does not free the tree, so the caller still has to delete the root.
  // The cost grows with the number of nodes handed out in all documents, since the map is keyed by
  // node.
  void forget(int document) {
    for (auto it = node_document.begin(); it != node_document.end();) {
      // Erasing makes the current iterator invalid, so the loop continues from the one that erase
      // returns and steps forward by itself only when the entry stays.
      it = it->second == document ? node_document.erase(it) : std::next(it);
    }
    roots.erase(document);
  }
  // The nodes of `from` now belong to `into`.
  void merge(int from, int into) {
    // Say A is the root of document 1 and B of document 2. After merge(2, 1), B is listed under 1
    // while roots[1] is still A, so B counts as a member: it can no longer be deleted or moved on
    // its own.
    for (auto& entry : node_document) {
      if (entry.second == from) entry.second = into;
    }
    // The root entry goes without a cJSON_Delete because the tree lives on inside the other
    // document. The two numbers must differ; with equal ones this would remove the surviving
    // document's root while its nodes remain listed.
    roots.erase(from);
  }
};

// Runs as the __gc metamethod. The block belongs to Lua, which releases it after this call, so the
// destructor is invoked directly; delete would return Lua's memory to the wrong allocator.
int close_documents(lua_State* state) {
  auto* documents = static_cast<JsonDocuments*>(lua_touserdata(state, 1));
  if (documents != nullptr) documents->~JsonDocuments();
  return 0;
}

// Creates the record on first use and finds it in the registry afterwards. Both paths leave the
// stack as they found it, so it may be called between pushes of results. The returned reference
// stays valid while the registry holds the userdata, because Lua does not move userdata.
JsonDocuments& documents_of(lua_State* state) {
  lua_getfield(state, LUA_REGISTRYINDEX, kJsonDocuments);
  auto* documents = static_cast<JsonDocuments*>(lua_touserdata(state, -1));
  // Popping the value before the return is fine since the registry still refers to it, and the
  // pointer was already taken.
  lua_pop(state, 1);
  if (documents != nullptr) return *documents;
  void* block = lua_newuserdata(state, sizeof(JsonDocuments));
  // Constructed before the metatable is attached, so that the __gc function cannot run on a block
  // that holds no object yet.
  documents = new (block) JsonDocuments();
  lua_newtable(state);
  lua_pushcfunction(state, close_documents);
  lua_setfield(state, -2, "__gc");
  lua_setmetatable(state, -2);
  // Storing the userdata in the registry keeps it from being collected while scripts run. When the
  // state is closed, __gc runs and the remaining documents are freed.
  lua_setfield(state, LUA_REGISTRYINDEX, kJsonDocuments);
  return *documents;
}

// A live node of this state's documents, or null.
cJSON* node_arg(lua_State* state, int index) {
  auto* node = arg_object<cJSON>(state, index, kJsonNode);
  if (node == nullptr) return nullptr;
  // The type check alone would accept the address of a node whose document is gone. Asking for its
  // document number rejects it, and the node's memory is not read for this.
  return documents_of(state).document_of(node) != 0 ? node : nullptr;
}

// A child becomes a known node at the moment it is handed out, under its parent's current number.
// Members no script has fetched are not listed. Fetching the same child again writes the same
// entry. A null child is not recorded but is still pushed, which keeps the result count steady.
void push_child(lua_State* state, const cJSON* parent, cJSON* child) {
  if (child != nullptr) {
    JsonDocuments& documents = documents_of(state);
    documents.node_document[child] = documents.document_of(parent);
  }
  push_ref(state, child, kJsonNode);
}

// Registration comes with the push, so a new tree cannot reach a script without being owned by
// JsonDocuments. Anything that creates a tree for scripts should go through here.
void push_root(lua_State* state, cJSON* root) {
  documents_of(state).adopt_root(root);
  push_ref(state, root, kJsonNode);
}

int js_new(lua_State* state) {
  push_manual(state, new LuaJsonParser(), kJsonParser);
  return 1;
}
int js_new_local(lua_State* state) {
  push_collected(state, new LuaJsonParser(), kJsonParser);
  return 1;
}
int js_delete(lua_State* state) { return delete_object<LuaJsonParser>(state, kJsonParser); }
// The parser object at argument 1 is not used; the text is at 2. Two results come back, the root
// and the text, and when parsing gives null the text is still the second one.
int js_parse(lua_State* state) {
  const std::string text = arg_string(state, 2);
  push_root(state, LuaJsonParser::parse(text));
  push_string(state, text);
  return 2;
}
int js_parse_file(lua_State* state) {
  push_root(state, LuaJsonParser::parse_file(arg_string(state, 2)));
  return 1;
}
// An unknown or deleted node turns into null in node_arg, and that null is passed to LuaJsonParser
// instead of ending the call here. The read functions below do the same, so they return their full
// number of results even for a dead handle.
int js_get_array_size(lua_State* state) {
  lua_pushnumber(state, LuaJsonParser::get_array_size(node_arg(state, 2)));
  return 1;
}
// The parent is kept in a local because it is needed twice: to find the item, and to give
// push_child the document the item belongs to.
int js_get_object_item(lua_State* state) {
  cJSON* node = node_arg(state, 2);
  const std::string key = arg_string(state, 3);
  push_child(state, node, LuaJsonParser::get_object_item(node, key));
  push_string(state, key);
  return 2;
}
int js_get_array_item(lua_State* state) {
  cJSON* node = node_arg(state, 2);
  push_child(state, node, LuaJsonParser::get_array_item(node, arg_int(state, 3)));
  return 1;
}
// Answers with the flag first and the key second. The same order, value then key, holds for the
// value getters that follow.
int js_has_object_item(lua_State* state) {
  const std::string key = arg_string(state, 3);
  lua_pushboolean(state, LuaJsonParser::has_object_item(node_arg(state, 2), key));
  push_string(state, key);
  return 2;
}
int js_get_object_item_string_value(lua_State* state) {
  const std::string key = arg_string(state, 3);
  push_string(state, LuaJsonParser::get_object_item_string_value(node_arg(state, 2), key));
  push_string(state, key);
  return 2;
}
// Argument 4 is handed to LuaJsonParser together with the node and key, and the answer leaves as
// an ordinary Lua number.
int js_get_object_item_int_value(lua_State* state) {
  const std::string key = arg_string(state, 3);
  lua_pushnumber(
      state, LuaJsonParser::get_object_item_int_value(node_arg(state, 2), key, arg_int(state, 4)));
  push_string(state, key);
  return 2;
}
int js_get_object_item_double_value(lua_State* state) {
  const std::string key = arg_string(state, 3);
  lua_pushnumber(state, LuaJsonParser::get_object_item_double_value(node_arg(state, 2), key,
                                                                    arg_number(state, 4)));
  push_string(state, key);
  return 2;
}
int js_delete_root(lua_State* state) {
  cJSON* node = node_arg(state, 2);
  JsonDocuments& documents = documents_of(state);
  // Only a whole document goes; freeing a member would leave its parent
  // pointing at freed memory.
  if (node != nullptr && documents.is_root(node)) {
    // The number is read first because forget removes the entry it comes from. The entries are
    // dropped before the tree is freed, so handles to its members stop resolving. A left-over
    // entry could otherwise match a later node that cJSON happens to allocate at the same address.
    const int document = documents.document_of(node);
    documents.forget(document);
    LuaJsonParser::delete_root(node);
  }
  return 0;
}
// An empty object starts out as a document of its own. It stays one until it is deleted or moved
// into another container with mode 0, and if neither happens it is freed when the Lua state
// closes.
int js_create_object(lua_State* state) {
  push_root(state, LuaJsonParser::create_object());
  return 1;
}
int js_create_array(lua_State* state) {
  push_root(state, LuaJsonParser::create_array());
  return 1;
}

// Adds item to container: mode 0 moves a whole other document in, mode 1
// adds a copy of the item (a shared reference would outlive the item's
// document or could hold its own container).
template <class Add>
void add_item(lua_State* state, cJSON* container, cJSON* item, int mode, Add add) {
  // Covers dead handles on either side: nothing is added, and both documents stay as they are.
  if (container == nullptr || item == nullptr) return;
  JsonDocuments& documents = documents_of(state);
  const int into = documents.document_of(container);
  if (mode == 0) {
    const int from = documents.document_of(item);
    // Moving is limited to a root of a different document. A member already has a parent that
    // would go on pointing at it, and a container placed inside its own tree would form a loop
    // that cJSON_Delete could not finish.
    if (!documents.is_root(item) || from == into) return;
    // After the merge, handles the script already holds into the moved tree remain usable, now
    // under the container's document.
    documents.merge(from, into);
    add(item);
  } else if (mode == 1) {
    // The deep copy is complete before it is added, so even the container itself or one of its
    // ancestors may be the item. The script's handle still refers to the original, and the copy
    // becomes known when it is fetched through the container. If the duplication fails, nothing is
    // added.
    if (cJSON* copy = cJSON_Duplicate(item, 1)) add(copy);
  }
}
// The final 0 is passed for both modes, because add_item has already settled the script's mode:
// the node that reaches the lambda has no other parent. The script gets no results, so a refused
// addition is not reported.
int js_add_item_to_object(lua_State* state) {
  cJSON* object = node_arg(state, 2);
  const std::string key = arg_string(state, 3);
  add_item(state, object, node_arg(state, 4), arg_int(state, 5),
           [&](cJSON* item) { LuaJsonParser::add_item_to_object(object, key, item, 0); });
  return 0;
}
// Arrays have no key, so the item and the mode are each one argument earlier than in the object
// version.
int js_add_item_to_array(lua_State* state) {
  cJSON* array = node_arg(state, 2);
  add_item(state, array, node_arg(state, 3), arg_int(state, 4),
           [&](cJSON* item) { LuaJsonParser::add_item_to_array(array, item, 0); });
  return 0;
}
// Takes plain text, so no second document is involved and no ownership has to be moved. The new
// member becomes a known node once a script fetches it.
int js_add_string_to_object(lua_State* state) {
  LuaJsonParser::add_string_to_object(node_arg(state, 2), arg_string(state, 3),
                                      arg_string(state, 4));
  return 0;
}
int js_add_number_to_object(lua_State* state) {
  LuaJsonParser::add_number_to_object(node_arg(state, 2), arg_string(state, 3),
                                      arg_number(state, 4));
  return 0;
}
// Argument 3 goes to the parser's print as an integer. The result reaches the script as a Lua
// string, independent of the node, so it outlives a later delete_root.
int js_print(lua_State* state) {
  push_string(state, LuaJsonParser::print(node_arg(state, 2), arg_int(state, 3)));
  return 1;
}

// Parser objects carry no documents: parsed trees belong to the state-wide JsonDocuments.
// Collecting or deleting a LuaJsonParser therefore leaves the nodes it returned usable.
void open_json_parser(lua_State* state) {
  tolua_cclass(state, "LuaJsonParser", kJsonParser, "", collect<LuaJsonParser>);
  tolua_beginmodule(state, "LuaJsonParser");
  tolua_function(state, "new", js_new);
  tolua_function(state, "new_local", js_new_local);
  tolua_function(state, ".call", js_new_local);
  tolua_function(state, "delete", js_delete);
  tolua_function(state, "parse", js_parse);
  tolua_function(state, "parse_file", js_parse_file);
  tolua_function(state, "get_array_size", js_get_array_size);
  tolua_function(state, "get_object_item", js_get_object_item);
  tolua_function(state, "get_array_item", js_get_array_item);
  tolua_function(state, "has_object_item", js_has_object_item);
  tolua_function(state, "get_object_item_string_value", js_get_object_item_string_value);
  tolua_function(state, "get_object_item_int_value", js_get_object_item_int_value);
  tolua_function(state, "get_object_item_double_value", js_get_object_item_double_value);
  tolua_function(state, "delete_root", js_delete_root);
  tolua_function(state, "create_object", js_create_object);
  tolua_function(state, "create_array", js_create_array);
  tolua_function(state, "add_item_to_object", js_add_item_to_object);
  tolua_function(state, "add_item_to_array", js_add_item_to_array);
  tolua_function(state, "add_string_to_object", js_add_string_to_object);
  tolua_function(state, "add_number_to_object", js_add_number_to_object);
  tolua_function(state, "print", js_print);
  tolua_endmodule(state);
}

// --- ARScriptVM ---

constexpr const char* kScriptVM = "ae::ARScriptVM";

// Checks the receiver with the script_vm handle kind before the cast, in the same way as
// handler_of. The path is held in a local because it is pushed again after the module has been
// required, and it is the path, not the module's own return value, that the script gets.
template <void (ARScriptVM::*Require)(const std::string&)>
int vm_require(lua_State* state) {
  auto* vm = static_cast<ARScriptVM*>(
      live_object_of(state, 1, kScriptVM, static_cast<int>(HandleKind::script_vm)));
  if (vm == nullptr) return 0;
  const std::string path = arg_string(state, 2);
  (vm->*Require)(path);
  push_string(state, path);
  return 1;
}

// Offers no constructor and no collector, so scripts can use a VM object they are given but cannot
// create or free one through this table.
void open_script_vm(lua_State* state) {
  tolua_cclass(state, "ARScriptVM", kScriptVM, "", nullptr);
  tolua_beginmodule(state, "ARScriptVM");
  tolua_function(state, "require_module", vm_require<&ARScriptVM::require_module>);
  tolua_function(state, "templete_require_module",
                 vm_require<&ARScriptVM::templete_require_module>);
  tolua_endmodule(state);
}

// --- TouchEvent, GestureEvent ---

constexpr const char* kTouch = "ae::TouchEvent";
constexpr const char* kGesture = "ae::GestureEvent";

// Field is a pointer to member fixed at compile time, and F must be that member's exact type or
// the template will not match. The type name passed in must belong to E.
template <class E, class F, F E::*Field>
int event_get_number(lua_State* state, const char* type) {
  E* e = arg_object<E>(state, 1, type);
  if (e == nullptr) return 0;
  // 64-bit times pass through lua_Number. With Lua's usual double, whole numbers are exact up to
  // 2^53, which is far above present-day times in milliseconds.
  lua_pushnumber(state, static_cast<lua_Number>(e->*Field));
  return 1;
}
// tolua calls a setter with the object at 1 and the new value at 2. Without a valid object the
// assignment has no effect.
template <class E, class F, F E::*Field>
int event_set_number(lua_State* state, const char* type) {
  if (E* e = arg_object<E>(state, 1, type)) {
    const double value = arg_number(state, 2);
    // The choice is made at compile time. Floating-point fields need no integer range test and
    // take the number at once, so a NaN written to one of them stays NaN.
    if constexpr (std::is_floating_point_v<F>) {
      e->*Field = static_cast<F>(value);
    } else {
      // Whole numbers of the field's width; out of range and NaN read 0.
      const bool fits = !std::isnan(value) &&
                        value >= static_cast<double>(std::numeric_limits<F>::min()) &&
                        value <= static_cast<double>(std::numeric_limits<F>::max());
      // For the uint32_t touch_id, 3.9 is stored as 3, while -1 and 4294967296 lie outside 0 to
      // 4294967295 and are stored as 0. The test has to come before the cast, because converting
      // an out-of-range double to an integer is undefined in C++.
      e->*Field = fits ? static_cast<F>(value) : F{};
    }
  }
  return 0;
}
template <class E, std::string E::*Field>
int event_get_text(lua_State* state, const char* type) {
  E* e = arg_object<E>(state, 1, type);
  if (e == nullptr) return 0;
  push_string(state, e->*Field);
  return 1;
}
// Assigns the text without comparing it to a list of known values, so a script can store any
// string in these fields.
template <class E, std::string E::*Field>
int event_set_text(lua_State* state, const char* type) {
  if (E* e = arg_object<E>(state, 1, type)) e->*Field = arg_string(state, 2);
  return 0;
}

// The field name is used twice, as the script's variable name and as the C++ member, so the two
// cannot drift apart. The lambdas capture nothing, which lets them convert to plain C functions.
// The macro expects a variable called state where it is used.
#define AE_TOUCH_NUMBER(field, F)                                                                  \
  tolua_variable(                                                                                  \
      state, #field,                                                                               \
      [](lua_State* s) { return event_get_number<TouchEvent, F, &TouchEvent::field>(s, kTouch); }, \
      [](lua_State* s) { return event_set_number<TouchEvent, F, &TouchEvent::field>(s, kTouch); })

int touch_get_phase_string(lua_State* state) {
  auto* e = arg_object<TouchEvent>(state, 1, kTouch);
  if (e == nullptr) return 0;
  push_string(state, e->get_phase_string());
  return 1;
}
int gesture_get_type_string(lua_State* state) {
  auto* e = arg_object<GestureEvent>(state, 1, kGesture);
  if (e == nullptr) return 0;
  push_string(state, e->get_type_string());
  return 1;
}
// Pushes a reference to the vector inside the event, so a script that writes to its components
// changes the event itself. The reference must not be used after the event is gone.
int gesture_get_pos(lua_State* state) {
  auto* e = arg_object<GestureEvent>(state, 1, kGesture);
  if (e == nullptr) return 0;
  push_ref(state, &e->pos, "ae::ARVec2");
  return 1;
}
// Assigning a whole vector copies its contents, so the event keeps no link to the script's object
// and later changes to that object do not reach it.
int gesture_set_pos(lua_State* state) {
  auto* e = arg_object<GestureEvent>(state, 1, kGesture);
  auto* v = arg_object<ARVec2>(state, 2, "ae::ARVec2");
  if (e != nullptr && v != nullptr) e->pos = *v;
  return 0;
}

// Neither event class has a constructor or a collector here: scripts work on events they are
// handed and do not own them. The fields can be both read and written.
void open_events(lua_State* state) {
  tolua_cclass(state, "TouchEvent", kTouch, "", nullptr);
  tolua_beginmodule(state, "TouchEvent");
  tolua_function(state, "get_phase_string", touch_get_phase_string);
  // The type given must equal the member's declared type. It also selects the setter's branch:
  // touch_id and time go through the range test, the float fields do not.
  AE_TOUCH_NUMBER(touch_id, uint32_t);
  AE_TOUCH_NUMBER(x, float);
  AE_TOUCH_NUMBER(y, float);
  AE_TOUCH_NUMBER(delta_x, float);
  AE_TOUCH_NUMBER(delta_y, float);
  AE_TOUCH_NUMBER(time, int64_t);
  AE_TOUCH_NUMBER(pressure, float);
  tolua_variable(
      state, "phase",
      [](lua_State* s) { return event_get_text<TouchEvent, &TouchEvent::phase>(s, kTouch); },
      [](lua_State* s) { return event_set_text<TouchEvent, &TouchEvent::phase>(s, kTouch); });
  tolua_endmodule(state);

  tolua_cclass(state, "GestureEvent", kGesture, "", nullptr);
  tolua_beginmodule(state, "GestureEvent");
  tolua_function(state, "get_type_string", gesture_get_type_string);
  tolua_variable(
      state, "type",
      [](lua_State* s) { return event_get_text<GestureEvent, &GestureEvent::type>(s, kGesture); },
      [](lua_State* s) { return event_set_text<GestureEvent, &GestureEvent::type>(s, kGesture); });
  // The script's name differs from the member's here: swipe_direction reads and writes
  // swipe_direction_str, the text form.
  tolua_variable(
      state, "swipe_direction",
      [](lua_State* s) {
        return event_get_text<GestureEvent, &GestureEvent::swipe_direction_str>(s, kGesture);
      },
      [](lua_State* s) {
        return event_set_text<GestureEvent, &GestureEvent::swipe_direction_str>(s, kGesture);
      });
  tolua_variable(
      state, "time",
      [](lua_State* s) {
        return event_get_number<GestureEvent, int64_t, &GestureEvent::time>(s, kGesture);
      },
      [](lua_State* s) {
        return event_set_number<GestureEvent, int64_t, &GestureEvent::time>(s, kGesture);
      });
  tolua_variable(
      state, "delta_angle",
      [](lua_State* s) {
        return event_get_number<GestureEvent, float, &GestureEvent::delta_angle>(s, kGesture);
      },
      [](lua_State* s) {
        return event_set_number<GestureEvent, float, &GestureEvent::delta_angle>(s, kGesture);
      });
  tolua_variable(state, "pos", gesture_get_pos, gesture_set_pos);
  tolua_endmodule(state);
}

// --- ARScene, ARFaceDataHandler, SharedPreference ---

int do_nothing(lua_State*) { return 0; }

constexpr const char* kPreference = "ae::SharedPreference";

int sp_new(lua_State* state) {
  push_manual(state, new SharedPreference(), kPreference);
  return 1;
}
int sp_new_local(lua_State* state) {
  push_collected(state, new SharedPreference(), kPreference);
  return 1;
}
int sp_delete(lua_State* state) { return delete_object<SharedPreference>(state, kPreference); }
// Static like the LuaUtils calls, so the receiver at argument 1 goes unread: the integer is at 2,
// the key at 3 and the value at 4. The key and value come back as given, which does not confirm
// that they were stored.
int sp_set_value(lua_State* state) {
  const std::string key = arg_string(state, 3), value = arg_string(state, 4);
  SharedPreference::set_value(arg_int(state, 2), key, value);
  push_string(state, key);
  push_string(state, value);
  return 2;
}
// The stored value is the first result and the key the second, the reverse of sp_set_value, where
// the key comes first.
int sp_get_value(lua_State* state) {
  const std::string key = arg_string(state, 3);
  push_string(state, SharedPreference::get_value(arg_int(state, 2), key));
  push_string(state, key);
  return 2;
}

void open_scene_and_preference(lua_State* state) {
  tolua_cclass(state, "ARScene", "ae::ARScene", "", nullptr);
  tolua_beginmodule(state, "ARScene");
  tolua_function(state, "enable_only_rotate_vertical", do_nothing);
  tolua_function(state, "enable_only_rotate_horizontal", do_nothing);
  tolua_endmodule(state);

  // An empty class still gives scripts a table under this name, so mentioning it yields a table
  // and not nil, although it has no functions of its own.
  tolua_cclass(state, "ARFaceDataHandler", "ae::ARFaceDataHandler", "", nullptr);
  tolua_beginmodule(state, "ARFaceDataHandler");
  tolua_endmodule(state);

  tolua_cclass(state, "SharedPreference", kPreference, "", collect<SharedPreference>);
  tolua_beginmodule(state, "SharedPreference");
  tolua_function(state, "new", sp_new);
  tolua_function(state, "new_local", sp_new_local);
  tolua_function(state, ".call", sp_new_local);
  tolua_function(state, "delete", sp_delete);
  tolua_function(state, "set_value", sp_set_value);
  tolua_function(state, "get_value", sp_get_value);
  tolua_endmodule(state);
}

}  // namespace

// tolua_cclass stores a class in the table on top of the stack, so the caller must have a tolua
// module open when calling this. Every opener closes what it began, so they all register into that
// same table. A new class needs its own opener and a call here, or scripts will not see it.
void open_engine_classes(lua_State* state) {
  open_filter_manager(state);
  open_map_data(state);
  open_lua_handler(state);
  open_lua_utils(state);
  open_json_parser(state);
  open_script_vm(state);
  open_events(state);
  open_scene_and_preference(state);
}

}  // namespace ae::binding
