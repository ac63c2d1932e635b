// The application layer for scripts: key-value properties, the face
// landmark store, applications and their controller.
#include <memory>

#include "areffect/engine/base/application/ar_application.h"
#include "areffect/engine/base/application/ar_application_controller.h"
#include "areffect/engine/bridge/handle_registry.h"
#include "areffect/engine/bridge/map_data.h"
#include "areffect/engine/face/land_mark.h"
#include "areffect/engine/script/ar_script_vm.h"
#include "areffect/engine/script/binding_support.h"
#include "areffect/engine/script/lua_handler.h"

namespace ae::binding {
namespace {

constexpr const char* kKvc = "ae::KVC";
constexpr const char* kApp = "ae::ARApplication";
constexpr const char* kController = "ae::ARApplicationController";

// --- KVC ---

// Every KVC box holds an application (the class scripts get), so the KVC
// part is reached through it.
KVC* kvc_of(lua_State* state) {
  // The box holds the address of the whole ARApplication, so the void pointer is cast to that type
  // first and the return then converts it to KVC, with any base offset applied. Null stays null on
  // the way.
  return static_cast<ARApplication*>(
      live_object_of(state, 1, kKvc, static_cast<int>(HandleKind::application)));
}

// Every setter and most getters end with the key.
template <class F>
int with_key(lua_State* state, F body) {
  KVC* kvc = kvc_of(state);
  if (kvc == nullptr) return 0;
  // The key is copied out of Lua, so it stays valid whatever the body does to the stack. A number
  // used as a key becomes text: 5 turns into "5".
  const std::string key = arg_string(state, 2);
  // The body returns how many values it pushed. A getter pushes 1 and the call returns 2, the
  // value and then the key; a setter pushes 0 and the call returns just the key.
  const int pushed = body(kvc, key);
  push_string(state, key);
  return pushed + 1;
}

// Slot 1 is the application, slot 2 the key and slot 3 the value. arg_int clamps, so 3e9 is passed
// on as INT_MAX, and text that is not a number goes in as 0.
int kvc_set_int(lua_State* s) {
  return with_key(s, [&](KVC* k, const std::string& key) {
    k->set_property_int(key, arg_int(s, 3));
    return 0;
  });
}
// Lua's double is narrowed to float here: 0.1 goes in as about 0.10000000149, so a script should
// not expect to read back the exact number it set.
int kvc_set_float(lua_State* s) {
  return with_key(s, [&](KVC* k, const std::string& key) {
    k->set_property_float(key, static_cast<float>(arg_number(s, 3)));
    return 0;
  });
}
// Lua truth applies: a value of 0 counts as true, and an explicit nil as false.
int kvc_set_bool(lua_State* s) {
  return with_key(s, [&](KVC* k, const std::string& key) {
    k->set_property_bool(key, arg_bool(s, 3));
    return 0;
  });
}
// A number arrives as its text, and a table, boolean or nil arrives as an empty string, which is
// still passed to the setter.
int kvc_set_string(lua_State* s) {
  return with_key(s, [&](KVC* k, const std::string& key) {
    k->set_property_string(key, arg_string(s, 3));
    return 0;
  });
}
// Shared setter for the boxed types. T, Set and the type text have to name the same class, because
// a tolua box holds a bare pointer and its check goes by name.
template <class T, void (KVC::*Set)(const std::string&, const T&)>
int kvc_set_value(lua_State* s, const char* type) {
  KVC* kvc = kvc_of(s);
  T* value = arg_object<T>(s, 3, type);
  // A value of another type leaves the property untouched and returns nothing, not even the key,
  // whereas the scalar setters above pass on a fallback value.
  if (kvc == nullptr || value == nullptr) return 0;
  // The setter gets a fresh copy, so its reference parameter does not refer to the script's own
  // object.
  const std::string key = arg_string(s, 2);
  (kvc->*Set)(key, T(*value));
  push_string(s, key);
  return 1;
}
int kvc_set_vec2(lua_State* s) {
  return kvc_set_value<ARVec2, &KVC::set_property_vec2>(s, "ae::ARVec2");
}
int kvc_set_vec3(lua_State* s) {
  return kvc_set_value<ARVec3, &KVC::set_property_vec3>(s, "ae::ARVec3");
}
int kvc_set_vec4(lua_State* s) {
  return kvc_set_value<ARVec4, &KVC::set_property_vec4>(s, "ae::ARVec4");
}
int kvc_set_mat44(lua_State* s) {
  return kvc_set_value<ARMat44, &KVC::set_property_mat44>(s, "ae::ARMat44");
}
int kvc_set_quat(lua_State* s) {
  return kvc_set_value<ARQuat, &KVC::set_property_quat>(s, "ae::ARQuat");
}

// An int fits in Lua's double without loss. The value is pushed before with_key adds the key, so a
// script that takes one result gets the value.
int kvc_get_int(lua_State* s) {
  return with_key(s, [&](KVC* k, const std::string& key) {
    lua_pushnumber(s, k->get_property_int(key));
    return 1;
  });
}
int kvc_get_float(lua_State* s) {
  return with_key(s, [&](KVC* k, const std::string& key) {
    lua_pushnumber(s, k->get_property_float(key));
    return 1;
  });
}
int kvc_get_bool(lua_State* s) {
  return with_key(s, [&](KVC* k, const std::string& key) {
    lua_pushboolean(s, k->get_property_bool(key));
    return 1;
  });
}
int kvc_get_string(lua_State* s) {
  return with_key(s, [&](KVC* k, const std::string& key) {
    push_string(s, k->get_property_string(key));
    return 1;
  });
}
// Get returns by value, so the script's box holds a copy. Changing a component of that box does
// not alter the property; the script has to pass the box to the matching setter.
template <class T, T (KVC::*Get)(const std::string&)>
int kvc_get_value(lua_State* s, const char* type) {
  return with_key(s, [&](KVC* k, const std::string& key) {
    push_copy(s, (k->*Get)(key), type);
    return 1;
  });
}
int kvc_get_vec2(lua_State* s) {
  return kvc_get_value<ARVec2, &KVC::get_property_vec2>(s, "ae::ARVec2");
}
int kvc_get_vec3(lua_State* s) {
  return kvc_get_value<ARVec3, &KVC::get_property_vec3>(s, "ae::ARVec3");
}
int kvc_get_vec4(lua_State* s) {
  return kvc_get_value<ARVec4, &KVC::get_property_vec4>(s, "ae::ARVec4");
}
int kvc_get_mat44(lua_State* s) {
  return kvc_get_value<ARMat44, &KVC::get_property_mat44>(s, "ae::ARMat44");
}
int kvc_get_quat(lua_State* s) {
  return kvc_get_value<ARQuat, &KVC::get_property_quat>(s, "ae::ARQuat");
}
int kvc_description(lua_State* s) {
  KVC* kvc = kvc_of(s);
  if (kvc == nullptr) return 0;
  push_string(s, kvc->description());
  return 1;
}
int kvc_add_observer(lua_State* s) {
  return with_key(s, [&](KVC* k, const std::string& key) {
    // The Lua function in slot 3 goes through push_function_to_stack, and the observer is
    // registered with what that returns rather than with the function itself.
    k->add_observer_for_property(key, LuaHandler::push_function_to_stack(s, 3));
    return 0;
  });
}
int kvc_remove_observer(lua_State* s) {
  return with_key(s, [&](KVC* k, const std::string& key) {
    k->remove_observer_for_property(key);
    return 0;
  });
}

void open_kvc(lua_State* state) {
  // The empty text means no base class and the null pointer no collector. The class registers no
  // constructor either, so scripts meet these methods through an application, which inherits them.
  tolua_cclass(state, "KVC", kKvc, "", nullptr);
  // tolua_beginmodule puts the class table on the stack and tolua_endmodule takes it off, so each
  // tolua_function in between lands in that class and the two calls must stay paired.
  tolua_beginmodule(state, "KVC");
  tolua_function(state, "set_property_int", kvc_set_int);
  tolua_function(state, "set_property_float", kvc_set_float);
  tolua_function(state, "set_property_bool", kvc_set_bool);
  tolua_function(state, "set_property_string", kvc_set_string);
  tolua_function(state, "set_property_vec2", kvc_set_vec2);
  tolua_function(state, "set_property_vec3", kvc_set_vec3);
  tolua_function(state, "set_property_vec4", kvc_set_vec4);
  tolua_function(state, "set_property_mat44", kvc_set_mat44);
  tolua_function(state, "set_property_quat", kvc_set_quat);
  tolua_function(state, "get_property_int", kvc_get_int);
  tolua_function(state, "get_property_float", kvc_get_float);
  tolua_function(state, "get_property_bool", kvc_get_bool);
  tolua_function(state, "get_property_string", kvc_get_string);
  tolua_function(state, "get_property_vec2", kvc_get_vec2);
  tolua_function(state, "get_property_vec3", kvc_get_vec3);
  tolua_function(state, "get_property_vec4", kvc_get_vec4);
  tolua_function(state, "get_property_mat44", kvc_get_mat44);
  tolua_function(state, "get_property_quat", kvc_get_quat);
  tolua_function(state, "description", kvc_description);
  tolua_function(state, "add_observer_for_property", kvc_add_observer);
  tolua_function(state, "remove_observer_for_property", kvc_remove_observer);
  tolua_endmodule(state);
}

// --- ARApplication ---

ARApplication* app_of(lua_State* state) {
  // The box type is checked first, then that the address is a live application. Callers test the
  // result for null, so a method called on a destroyed application does nothing.
  return static_cast<ARApplication*>(
      live_object_of(state, 1, kApp, static_cast<int>(HandleKind::application)));
}

// The script owns this application. It lives until the script deletes it or the state closes, when
// free_manual_objects runs its deleter; losing the last Lua reference does not free it.
int app_new(lua_State* state) {
  push_manual(state, static_cast<ARApplication*>(new ARApplication()), kApp);
  return 1;
}
// This one belongs to the garbage collector: once the script drops its last reference, the box is
// collected and the collector given to tolua_cclass runs for the object.
int app_new_local(lua_State* state) {
  push_collected(state, static_cast<ARApplication*>(new ARApplication()), kApp);
  return 1;
}
int app_delete(lua_State* state) { return delete_object<ARApplication>(state, kApp); }
// Lent, not given: push_ref sets no ownership mark, so the script does not come to own the
// application. A null pointer reaches the script as nil.
int app_shared_application(lua_State* state) {
  push_ref(state, ARApplication::shared_application(), kApp);
  return 1;
}
int app_templete_application(lua_State* state) {
  push_ref(state, ARApplication::templete_application(), kApp);
  return 1;
}
int app_get_current_scene(lua_State* state) {
  ARApplication* app = app_of(state);
  if (app == nullptr) return 0;
  push_ref(state, app->get_current_scene(), "ae::ARScene");
  return 1;
}
int app_get_scene_by_name(lua_State* state) {
  ARApplication* app = app_of(state);
  if (app == nullptr) return 0;
  const std::string name = arg_string(state, 2);
  push_ref(state, app->get_scene_by_name(name), "ae::ARScene");
  push_string(state, name);
  return 2;
}
int app_get_current_scene_name(lua_State* state) {
  ARApplication* app = app_of(state);
  if (app == nullptr) return 0;
  push_string(state, app->get_current_scene_name());
  return 1;
}
// Op is fixed at compile time, so each registration gets a C function of its own. It has to be
// declared in ARBaseApplication; a method that ARApplication redeclares has another pointer type
// and does not fit here.
template <void (ARBaseApplication::*Op)()>
int app_plain(lua_State* state) {
  if (ARApplication* app = app_of(state)) (app->*Op)();
  return 0;
}
int app_reset(lua_State* state) {
  if (ARApplication* app = app_of(state)) app->reset();
  return 0;
}
int app_relocate_current_scene(lua_State* state) {
  if (ARApplication* app = app_of(state)) app->relocate_current_scene();
  return 0;
}
// Called without an argument this passes true. An explicit nil is an argument and passes false, as
// arg_bool uses the default for a missing slot only.
int app_pause(lua_State* state) {
  if (ARApplication* app = app_of(state)) app->pause(arg_bool(state, 2, true));
  return 0;
}
int app_resume(lua_State* state) {
  if (ARApplication* app = app_of(state)) app->resume(arg_bool(state, 2, true));
  return 0;
}
int app_add_scene_from_json(lua_State* state) {
  ARApplication* app = app_of(state);
  if (app == nullptr) return 0;
  const std::string name = arg_string(state, 2), path = arg_string(state, 3);
  // Three strings and nothing more select the three-argument form.
  const bool three = lua_gettop(state) == 4 && lua_isstring(state, 2) != 0 &&
                     lua_isstring(state, 3) != 0 && lua_isstring(state, 4) != 0;
  // The stack counts the application too, so name, path and config make 4. A fifth slot, or a
  // table as config, selects the fixed file name, and the script's config is ignored.
  const std::string config = three ? arg_string(state, 4) : "common_config.json";
  app->add_scene_from_json(name, path, config);
  push_string(state, name);
  push_string(state, path);
  // The config goes back only if the script's own was used, so the number of results tells the two
  // forms apart: 3 or 2.
  if (!three) return 2;
  push_string(state, config);
  return 3;
}
template <void (ARBaseApplication::*Op)(const std::string&)>
int app_named(lua_State* state) {
  ARApplication* app = app_of(state);
  if (app == nullptr) return 0;
  const std::string name = arg_string(state, 2);
  (app->*Op)(name);
  push_string(state, name);
  return 1;
}
// C has to be the class that declares the setter, because a template argument is not converted
// from a base member pointer to a derived one.
template <class C, void (C::*Set)(int)>
int app_set_number_handler(lua_State* state) {
  // The script passes a handler number here, not a function. A function is not a number, so
  // arg_int would turn it into 0.
  if (ARApplication* app = app_of(state)) (app->*Set)(arg_int(state, 2));
  return 0;
}
// The counterpart for a Lua function: push_function_to_stack turns the function in slot 2 into the
// int that the setter takes.
template <class C, void (C::*Set)(int)>
int app_set_function_handler(lua_State* state) {
  if (ARApplication* app = app_of(state)) {
    (app->*Set)(LuaHandler::push_function_to_stack(state, 2));
  }
  return 0;
}
// Serves both look-at setters. Eye, target and up arrive as text and are passed on unparsed, and
// the last flag is true when the script leaves it out.
template <void (ARBaseApplication::*LookAt)(const std::string&, const std::string&,
                                            const std::string&, bool)>
int app_look_at(lua_State* state) {
  ARApplication* app = app_of(state);
  if (app == nullptr) return 0;
  const std::string eye = arg_string(state, 2), target = arg_string(state, 3);
  const std::string up = arg_string(state, 4);
  (app->*LookAt)(eye, target, up, arg_bool(state, 5, true));
  push_string(state, eye);
  push_string(state, target);
  push_string(state, up);
  return 3;
}
int app_reset_look_at(lua_State* state) {
  if (ARApplication* app = app_of(state))
    app->reset_active_scene_camera_look_at(arg_bool(state, 2));
  return 0;
}
int app_open_url(lua_State* state) {
  ARApplication* app = app_of(state);
  if (app == nullptr) return 0;
  const std::string url = arg_string(state, 2);
  app->open_url(url, arg_int(state, 3));
  push_string(state, url);
  return 1;
}
int app_call(lua_State* state) {
  ARApplication* app = app_of(state);
  if (app == nullptr) return 0;
  const std::string number = arg_string(state, 2);
  app->call(number);
  push_string(state, number);
  return 1;
}
int app_vibrate(lua_State* state) {
  ARApplication* app = app_of(state);
  if (app == nullptr) return 0;
  // The pattern is kept in a local because it is also the one result; the two numbers are not
  // returned.
  const std::string pattern = arg_string(state, 4);
  app->vibrate(arg_int(state, 2), arg_int(state, 3), pattern);
  push_string(state, pattern);
  return 1;
}
int app_play_bg_music(lua_State* state) {
  ARApplication* app = app_of(state);
  if (app == nullptr) return 0;
  const std::string path = arg_string(state, 2);
  // Slot 3 is cut to a whole number, while slot 4 keeps its fraction as a float.
  app->play_bg_music(path, arg_int(state, 3), static_cast<float>(arg_number(state, 4)));
  push_string(state, path);
  return 1;
}
int app_open_imu_service(lua_State* state) {
  if (ARApplication* app = app_of(state))
    app->open_imu_service(arg_int(state, 2), arg_int(state, 3));
  return 0;
}
int app_reset_imu_location(lua_State* state) {
  if (ARApplication* app = app_of(state)) app->reset_imu_location(arg_int(state, 2));
  return 0;
}
int app_set_gl_cull_face(lua_State* state) {
  if (ARApplication* app = app_of(state)) app->set_gl_cull_face(arg_bool(state, 2));
  return 0;
}
int app_mirror_driven_data(lua_State* state) {
  if (ARApplication* app = app_of(state)) app->mirror_driven_data(arg_bool(state, 2));
  return 0;
}
int app_switch_camera_by_name(lua_State* state) {
  ARApplication* app = app_of(state);
  if (app == nullptr) return 0;
  const std::string name = arg_string(state, 2);
  app->switch_camera_by_name(name, arg_bool(state, 3));
  push_string(state, name);
  return 1;
}
int app_switch_app_type(lua_State* state) {
  if (ARApplication* app = app_of(state)) app->switch_app_type(arg_string(state, 2));
  return 0;
}
int app_get_platform_name(lua_State* state) {
  ARApplication* app = app_of(state);
  if (app == nullptr) return 0;
  push_string(state, app->get_platform_name());
  return 1;
}
int app_get_engine_version(lua_State* state) {
  ARApplication* app = app_of(state);
  if (app == nullptr) return 0;
  push_string(state, app->get_engine_version());
  return 1;
}
int app_get_lua_handler(lua_State* state) {
  ARApplication* app = app_of(state);
  if (app == nullptr) return 0;
  push_ref(state, app->get_lua_handler(), "ae::LuaHandler");
  return 1;
}
// Makes a new ARVec2 on each call from the width and height at that moment, so a script that keeps
// it does not see a later size change. Both are converted to float, which holds whole numbers
// exactly up to 16777216.
int app_get_screen_size(lua_State* state) {
  ARApplication* app = app_of(state);
  if (app == nullptr) return 0;
  push_copy(state,
            ARVec2(static_cast<float>(app->get_width()), static_cast<float>(app->get_height())),
            "ae::ARVec2");
  return 1;
}
int app_get_face_data_handler(lua_State* state) {
  ARApplication* app = app_of(state);
  if (app == nullptr) return 0;
  push_ref(state, app->get_face_data_handler(), "ae::ARFaceDataHandler");
  return 1;
}

void open_application(lua_State* state) {
  // Naming kKvc as the base gives applications the property methods and lets kvc_of accept their
  // boxes. The collector is for objects that push_collected marked, not for lent ones.
  tolua_cclass(state, "ARApplication", kApp, kKvc, collect<ARApplication>);
  tolua_beginmodule(state, "ARApplication");
  tolua_function(state, "new", app_new);
  tolua_function(state, "new_local", app_new_local);
  // tolua looks up .call when a script calls the class table itself, so ae.ARApplication() makes a
  // collected object like new_local. The entry named call further down is an ordinary method.
  tolua_function(state, ".call", app_new_local);
  tolua_function(state, "delete", app_delete);
  tolua_function(state, "shared_application", app_shared_application);
  tolua_function(state, "templete_application", app_templete_application);
  tolua_function(state, "get_current_scene", app_get_current_scene);
  tolua_function(state, "get_scene_by_name", app_get_scene_by_name);
  tolua_function(state, "get_current_scene_name", app_get_current_scene_name);
  tolua_function(state, "reset", app_reset);
  tolua_function(state, "relocate_current_scene", app_relocate_current_scene);
  tolua_function(state, "pause", app_pause);
  tolua_function(state, "resume", app_resume);
  tolua_function(state, "add_scene_from_json", app_add_scene_from_json);
  tolua_function(state, "destroy_scene_by_name",
                 app_named<&ARBaseApplication::destroy_scene_by_name>);
  tolua_function(state, "active_scene_by_name",
                 app_named<&ARBaseApplication::active_scene_by_name>);
  tolua_function(state, "switch_to_scene_with_name",
                 app_named<&ARBaseApplication::switch_to_scene_with_name>);
  // Takes a handler number, while set_script_loading_finish_handler just below takes a function.
  // The two forms are not interchangeable, so the template chosen for an entry has to fit what
  // scripts pass.
  tolua_function(
      state, "set_on_loading_finish_handler",
      app_set_number_handler<ARBaseApplication, &ARBaseApplication::set_on_loading_finish_handler>);
  tolua_function(state, "set_script_loading_finish_handler",
                 app_set_function_handler<ARBaseApplication,
                                          &ARBaseApplication::set_script_loading_finish_handler>);
  tolua_function(
      state, "set_algo_data_handler",
      app_set_function_handler<ARBaseApplication, &ARBaseApplication::set_algo_data_handler>);
  tolua_function(
      state, "set_capture_data_handler",
      app_set_function_handler<ARBaseApplication, &ARBaseApplication::set_capture_data_handler>);
  tolua_function(
      state, "set_on_tracking_lost_handler",
      app_set_number_handler<ARApplication, &ARApplication::set_on_tracking_lost_handler>);
  tolua_function(
      state, "set_on_tracking_found_handler",
      app_set_number_handler<ARApplication, &ARApplication::set_on_tracking_found_handler>);
  tolua_function(
      state, "set_on_landscape_left_handler",
      app_set_number_handler<ARApplication, &ARApplication::set_on_landscape_left_handler>);
  tolua_function(
      state, "set_on_landscape_right_handler",
      app_set_number_handler<ARApplication, &ARApplication::set_on_landscape_right_handler>);
  tolua_function(state, "set_on_portrait_handler",
                 app_set_number_handler<ARApplication, &ARApplication::set_on_portrait_handler>);
  tolua_function(
      state, "set_show_offscreen_button_handler",
      app_set_number_handler<ARApplication, &ARApplication::set_show_offscreen_button_handler>);
  tolua_function(
      state, "set_hide_offscreen_button_handler",
      app_set_number_handler<ARApplication, &ARApplication::set_hide_offscreen_button_handler>);
  tolua_function(state, "set_gesture_handler",
                 app_set_function_handler<ARApplication, &ARApplication::set_gesture_handler>);
  tolua_function(state, "set_touch_handler",
                 app_set_function_handler<ARApplication, &ARApplication::set_touch_handler>);
  tolua_function(state, "set_camera_look_at", app_look_at<&ARBaseApplication::set_camera_look_at>);
  tolua_function(state, "set_active_scene_camera_look_at",
                 app_look_at<&ARBaseApplication::set_active_scene_camera_look_at>);
  tolua_function(state, "reset_active_scene_camera_look_at", app_reset_look_at);
  tolua_function(state, "open_url", app_open_url);
  tolua_function(state, "call", app_call);
  tolua_function(state, "vibrate", app_vibrate);
  tolua_function(state, "play_bg_music", app_play_bg_music);
  // The address is written through ARApplication, but it fits app_plain because the type of a
  // member pointer follows the class that declares the method.
  tolua_function(state, "pause_bg_music", app_plain<&ARApplication::pause_bg_music>);
  tolua_function(state, "resume_bg_music", app_plain<&ARApplication::resume_bg_music>);
  tolua_function(state, "stop_bg_music", app_plain<&ARApplication::stop_bg_music>);
  tolua_function(state, "close_imu_service", app_plain<&ARApplication::close_imu_service>);
  tolua_function(state, "open_imu_service", app_open_imu_service);
  tolua_function(state, "reset_imu_location", app_reset_imu_location);
  tolua_function(state, "set_gl_cull_face", app_set_gl_cull_face);
  tolua_function(state, "mirror_driven_data", app_mirror_driven_data);
  tolua_function(state, "switch_camera_by_name", app_switch_camera_by_name);
  tolua_function(state, "switch_app_type", app_switch_app_type);
  tolua_function(state, "get_platform_name", app_get_platform_name);
  tolua_function(state, "get_engine_version", app_get_engine_version);
  tolua_function(state, "get_lua_handler", app_get_lua_handler);
  tolua_function(state, "get_screen_size", app_get_screen_size);
  tolua_function(state, "get_face_data_handler", app_get_face_data_handler);
  tolua_endmodule(state);
}

// --- ARApplicationController ---

ARApplicationController* controller_of(lua_State* state) {
  return arg_object<ARApplicationController>(state, 1, kController);
}

// Makes a further controller, which the script owns until it deletes it or the state closes. The
// shared one comes from shared_instance.
int ctl_new(lua_State* state) {
  push_manual(state, new ARApplicationController(), kController);
  return 1;
}
int ctl_new_local(lua_State* state) {
  push_collected(state, new ARApplicationController(), kController);
  return 1;
}
int ctl_delete(lua_State* state) {
  return delete_object<ARApplicationController>(state, kController);
}
int ctl_shared_instance(lua_State* state) {
  push_ref(state, ARApplicationController::shared_instance(), kController);
  return 1;
}
// Get returns an ARApplication pointer, so the box is typed kApp, not kController. It is lent, and
// null becomes nil.
template <ARApplication* (ARApplicationController::*Get)() const>
int ctl_application(lua_State* state) {
  ARApplicationController* c = controller_of(state);
  if (c == nullptr) return 0;
  push_ref(state, (c->*Get)(), kApp);
  return 1;
}
int ctl_add_application_with_type(lua_State* state) {
  ARApplicationController* c = controller_of(state);
  if (c == nullptr) return 0;
  push_ref(state, c->add_application_with_type(arg_int(state, 2), arg_string(state, 3)), kApp);
  return 1;
}
int ctl_add_application_with_name(lua_State* state) {
  ARApplicationController* c = controller_of(state);
  if (c == nullptr) return 0;
  push_ref(state, c->add_application_with_name(arg_string(state, 2)), kApp);
  return 1;
}
// Both variants pass the path on as text and return it. Require itself returns void, so the result
// that a script sees says nothing about whether loading worked.
template <void (ARApplicationController::*Require)(const std::string&)>
int ctl_require(lua_State* state) {
  ARApplicationController* c = controller_of(state);
  if (c == nullptr) return 0;
  const std::string path = arg_string(state, 2);
  (c->*Require)(path);
  push_string(state, path);
  return 1;
}
int ctl_get_script_vm(lua_State* state) {
  ARApplicationController* c = controller_of(state);
  if (c == nullptr) return 0;
  push_ref(state, c->get_script_vm(), "ae::ARScriptVM");
  return 1;
}
int ctl_environment(lua_State* state) {
  ARApplicationController* c = controller_of(state);
  if (c == nullptr) return 0;
  // The map is converted to a Lua table instead of being boxed, and that table is the single
  // result.
  LuaHandler::mapdata_to_lua_table(state, c->environment());
  return 1;
}
int ctl_native_data_pipe(lua_State* state) {
  ARApplicationController* c = controller_of(state);
  if (c == nullptr) return 0;
  LuaHandler::mapdata_to_lua_table(state, c->native_data_pipe());
  return 1;
}
int ctl_set_native_message_handler(lua_State* state) {
  if (ARApplicationController* c = controller_of(state)) {
    c->set_native_message_handler(LuaHandler::push_function_to_stack(state, 2));
  }
  return 0;
}
int ctl_send_message_to_native(lua_State* state) {
  ARApplicationController* c = controller_of(state);
  // The payload is converted before either check. When the conversion gives null nothing is sent,
  // and the test has to come before the dereference.
  auto payload = LuaHandler::lua_table_to_mapdata(state, 2);
  if (c != nullptr && payload != nullptr) c->send_message_to_native(*payload);
  return 0;
}

void open_controller(lua_State* state) {
  // The base text has to match its entry in kTypeNames, which carries no ae prefix.
  tolua_cclass(state, "ARApplicationController", kController, "Singleton<ARApplicationController>",
               collect<ARApplicationController>);
  tolua_beginmodule(state, "ARApplicationController");
  tolua_function(state, "new", ctl_new);
  tolua_function(state, "new_local", ctl_new_local);
  tolua_function(state, ".call", ctl_new_local);
  tolua_function(state, "delete", ctl_delete);
  tolua_function(state, "shared_instance", ctl_shared_instance);
  tolua_function(state, "get_current_ar_application",
                 ctl_application<&ARApplicationController::get_current_ar_application>);
  tolua_function(state, "get_templete_ar_application",
                 ctl_application<&ARApplicationController::get_templete_ar_application>);
  tolua_function(state, "add_application_with_type", ctl_add_application_with_type);
  tolua_function(state, "add_application_with_name", ctl_add_application_with_name);
  tolua_function(state, "require", ctl_require<&ARApplicationController::require>);
  tolua_function(state, "templete_require",
                 ctl_require<&ARApplicationController::templete_require>);
  tolua_function(state, "get_script_vm", ctl_get_script_vm);
  tolua_function(state, "environment", ctl_environment);
  tolua_function(state, "native_data_pipe", ctl_native_data_pipe);
  tolua_function(state, "set_native_message_handler", ctl_set_native_message_handler);
  tolua_function(state, "send_message_to_native", ctl_send_message_to_native);
  tolua_endmodule(state);
}

// --- LandMark ---

constexpr const char* kLandMark = "ae::LandMark";

// Scripts can only borrow this store: the class registers no constructor and no delete.
int lm_get_instance(lua_State* state) {
  push_ref(state, LandMark::get_instance(), kLandMark);
  return 1;
}
int lm_set_data_update_state(lua_State* state) {
  // A script passes LandMark.RUNNING or LandMark.PAUSE, which arrive here as 0 and 1.
  if (auto* store = arg_object<LandMark>(state, 1, kLandMark)) {
    store->set_data_update_state(arg_int(state, 2));
  }
  return 0;
}

void open_land_mark(lua_State* state) {
  tolua_cclass(state, "LandMark", kLandMark, "", nullptr);
  tolua_beginmodule(state, "LandMark");
  tolua_constant(state, "RUNNING", 0);
  tolua_constant(state, "PAUSE", 1);
  tolua_function(state, "get_instance", lm_get_instance);
  tolua_function(state, "set_data_update_state", lm_set_data_update_state);
  tolua_endmodule(state);
}

}  // namespace

void open_application_classes(lua_State* state) {
  // KVC is opened ahead of ARApplication, which names it as its base. The type names must already
  // be registered with tolua_usertype, which tolua_ar_base_open does before it calls this.
  open_kvc(state);
  open_land_mark(state);
  open_application(state);
  open_controller(state);
}

}  // namespace ae::binding
