/*
 * Forwards plain function calls to the shared application controller, and in a few cases to the
 * filter manager, the resource manager or the message bridge. Nothing is kept here between calls:
 * state lives in those objects, in the static sizes of RenderContext and in a flag the caller
 * passes in. Functions that act on the current application fetch it again on each call and do
 * nothing, or return a fallback, when there is none. Loading a template switches the engine filter
 * on, and unloading a case on the render context switches it off. Algorithm and capture data is
 * dropped while the application is interrupted.
 */
#include "areffect/engine/base/application/ar_engine_interface.h"

#include <fstream>

#include "areffect/engine/base/application/ar_application.h"
#include "areffect/engine/base/application/render_context.h"
#include "areffect/engine/base/application/resource_manager.h"
#include "areffect/engine/base/config/shared_preference.h"
#include "areffect/engine/base/event/gesture_event.h"
#include "areffect/engine/bridge/ar_bridge.h"
#include "areffect/engine/bridge/ar_data_handler.h"
#include "areffect/engine/script/lua_handler.h"
#include "areffect/engine/script/scene_hooks.h"
#include "areffect/render/manager/filter_manager.h"

namespace ae {
namespace {

ARApplicationController* controller() { return ARApplicationController::shared_instance(); }

// The engine filter's id, "" when the pipeline has none.
std::string engine_filter_id() {
  // The name lookup alone is not enough: the id is used only if it also leads to a filter. Callers
  // can therefore test for an empty string and need no second null check.
  FilterManager* manager = FilterManager::get_instance();
  const std::string id = manager->get_filter_id_by_name("globalEngineFilter", true);
  return manager->get_filter_by_id(id) == nullptr ? std::string() : id;
}

}  // namespace

ARApplicationController* ar_application_controller_get_current() { return controller(); }

ARApplication* ar_application_controller_get_current_ar_application() {
  return controller()->get_current_ar_application();
}

bool ar_application_controller_is_null() { return controller() == nullptr; }

bool ar_application_controller_is_current_application_null() {
  return controller()->get_current_ar_application() == nullptr;
}

bool ar_application_controller_create_engine(ARPreferenceInterface* preference,
                                             const ARApplicationContext& context) {
  ARApplicationController* c = controller();
  // A null preference leaves the controller's platform as it is, and the engine is still started.
  if (preference != nullptr) {
    if (c->get_preference_platform() != nullptr) {
      // The first platform stays; the refused one's storage is freed
      // without running its destructor.
      ::operator delete(dynamic_cast<void*>(preference));
    } else {
      c->set_preference_platform(preference);
    }
  }
  // The start works from a local copy, so it holds no reference to the caller's context object.
  const ARApplicationContext copy = context;
  return c->start_main_applicaiton_from_context(copy);
}

ARApplicationController* ar_application_controller_set_preference_platform(
    ARPreferenceInterface* preference) {
  ARApplicationController* c = controller();
  c->set_preference_platform(preference);
  return c;
}

void ar_application_controller_interrupt() { controller()->interrupt(); }

bool ar_application_controller_is_interrupt() { return controller()->is_interrupted(); }

void ar_application_controller_update() { controller()->update(); }

void ar_application_controller_option(const std::string& command) {
  // Matching is exact and case-sensitive.
  if (command == "clear_screen") {
    controller()->clear_screen();
  } else if (command == "update") {
    controller()->update();
  } else if (command == "unload_current_asset") {
    controller()->unload_current_asset_on_io_context();
  }
}

bool ar_application_controller_application_life_cycle(const std::string& command, bool flag) {
  ARApplication* app = controller()->get_current_ar_application();
  // The result tells whether an application was there to receive the command, not whether the
  // command was known: an unrecognized word does nothing and still returns true. The flag is
  // passed on for pause and resume and has no effect on reset.
  if (app == nullptr) return false;
  if (command == "pause") {
    app->pause(flag);
  } else if (command == "resume") {
    app->resume(flag);
  } else if (command == "reset") {
    app->reset();
  }
  return true;
}

void ar_application_controller_set_preview_size(int width, int height) {
  ARApplicationController* c = controller();
  // The size is kept twice, in the controller's context and in the RenderContext statics, and the
  // two must stay equal. Both are written before the resolution reset, so code that reads either
  // one during the reset finds the new size.
  c->get_context().preview_width = width;
  c->get_context().preview_height = height;
  RenderContext::_s_camera_preview_w = width;
  RenderContext::_s_camera_preview_h = height;
  ar_render_reset_resolution(c, width, height);
}

void ar_application_controller_set_window_size(int width, int height) {
  ARApplicationController* c = controller();
  // The context and the statics are updated even without an application; a running one is told as
  // well, since it receives the size through its own call.
  c->get_context().resolution_width = width;
  c->get_context().resolution_height = height;
  RenderContext::_s_resolution_w = width;
  RenderContext::_s_resolution_h = height;
  if (ARApplication* app = c->get_current_ar_application()) {
    app->set_window_size(static_cast<unsigned>(width), static_cast<unsigned>(height));
  }
}

bool ar_application_controller_load_asset(const std::string& folder) {
  return controller()->load_assets_with_path(folder);
}

bool ar_application_controller_unload_asset() {
  ARApplicationController* c = controller();
  ARApplication* app = c->get_current_ar_application();
  // The order matters: the running case is stopped while its scene still exists, then the asset is
  // unloaded, and the applications are destroyed last. The app pointer must not be used after
  // that. Without a scene there is no case to stop, but the other two steps still run.
  if (app != nullptr && app->get_current_scene() != nullptr) app->stop_current_case();
  c->unload_current_asset_on_io_context();
  c->destroy_all_applications();
  return true;
}

void ar_application_controller_unload_case_on_render_context() {
  // The engine filter is switched off before the asset goes, so it is no longer enabled while the
  // asset is being unloaded.
  ar_filter_manager_set_engine_filter_enable(0);
  controller()->unload_current_asset_on_render_context();
}

void ar_application_controller_application_load_templete(const std::string& folder,
                                                         ARPreferenceInterface* preference,
                                                         int preview_width, int preview_height,
                                                         bool& first) {
  ARApplicationController* c = controller();
  // The caller owns this flag and must pass the same variable each time. While it is true, the
  // call installs the preference platform, stores the preview size and starts the engine; later
  // calls ignore those arguments and only load the folder.
  if (first) {
    c->set_preference_platform(preference);
    c->get_context().preview_width = preview_width;
    c->get_context().preview_height = preview_height;
    RenderContext::_s_camera_preview_w = preview_width;
    RenderContext::_s_camera_preview_h = preview_height;
    const ARApplicationContext copy = c->get_context();
    c->start_main_applicaiton_from_context(copy);
    first = false;
  }
  // The filter is enabled only after a successful load; after a failed one its state is left as it
  // was.
  if (c->load_templete_with_path(folder)) ar_filter_manager_set_engine_filter_enable(1);
}

void ar_application_controller_unload_templete() {
  ARApplicationController* c = controller();
  // The application is stopped before the template it may be running is unloaded.
  if (ARApplication* app = c->get_current_ar_application()) app->stop();
  c->unload_templete();
}

void ar_application_controller_load_lua_file(const std::string& path, LuaScriptEnv env) {
  controller()->run_lua_file(path, env);
}

void ar_application_controller_run_lua_script(const std::string& text, LuaScriptEnv env) {
  controller()->run_lua_script(text, env);
}

MapData& ar_application_controller_get_environment_data() { return controller()->environment(); }

MapData& ar_application_controller_get_data_pipe() { return controller()->native_data_pipe(); }

long long ar_application_controller_get_lua_handler() {
  LuaHandler* handler = controller()->get_lua_handler();
  // The pointer goes through intptr_t so that it converts to an integer of its own width before
  // being widened to long long.
  return handler == nullptr ? -1 : static_cast<long long>(reinterpret_cast<intptr_t>(handler));
}

int ar_application_controller_get_handle_type(long long handle) {
  // The handle is looked up before it is read, so a stale or zero value gives -1 instead of being
  // dereferenced.
  const QzArHandleData* record = live_handle_data(handle);
  return record == nullptr ? -1 : record->type;
}

long long ar_application_controller_get_face_handle(long long handle) {
  const QzArHandleData* record = live_handle_data(handle);
  return record == nullptr ? -1 : record->face_handle;
}

void ar_application_controller_set_algo_data_by_handle(long long handle) {
  ARApplicationController* c = controller();
  ARApplication* app = c->get_current_ar_application();
  // This check comes before the parse, so no work is spent on data that an interrupted application
  // would not use.
  if (app == nullptr || app->is_interrupted()) return;
  // The application's data handler turns the record into a map, and the controller, not the
  // application, receives the result.
  const MapData payload = app->get_data_handler()->parse_data(handle);
  c->set_algo_data(payload);
}

void ar_application_controller_set_face_frame(long long) {
  ARApplication* app = controller()->get_current_ar_application();
  if (app != nullptr && !app->is_interrupted()) app->get_face_data_handler();
}

void ar_application_send_capture_data(const MapData& payload) {
  ARApplicationController* c = controller();
  ARApplication* app = c->get_current_ar_application();
  if (app != nullptr && !app->is_interrupted()) c->set_capture_data(payload);
}

void ar_application_data_handler_excute_data() { ar_data_handler_excute_data(); }

void ar_application_controller_touch_update(TouchEvent event) {
  controller()->on_touch_update(event);
}

void ar_application_controller_gesture_update(GestureEvent event) {
  controller()->on_gesture_update(event);
}

void ar_bridge_send_msg(int type, const MapData& payload) {
  ArBridge::get_instance()->send_message(type, payload);
}

void ar_filter_manager_set_engine_blend_state(int state) {
  const std::string id = engine_filter_id();
  if (id.empty()) return;
  FilterManager* manager = FilterManager::get_instance();
  // The two pairs drive separate properties, so changing one leaves the other as it was. State 3
  // writes 1 to is_disable_blend_camera and state 2 writes 0 to it.
  if (state == 0 || state == 1) {
    manager->update_property_int(id, "is_enable_blend_engine", state);
  } else if (state == 2 || state == 3) {
    manager->update_property_int(id, "is_disable_blend_camera", state - 2);
  }
}

void ar_filter_manager_set_engine_filter_enable(int enable) {
  const std::string id = engine_filter_id();
  if (id.empty()) return;
  FilterManager* manager = FilterManager::get_instance();
  // Switching off also clears the material-only mode, so a later enable starts without it.
  // Enabling does not touch that property.
  if (enable == 0) manager->update_property_int(id, "is_only_render_material", 0);
  manager->update_property_int(id, "is_enable", enable);
}

std::string resource_manager_get_path(const std::string& path) { return path; }

std::string resource_manager_fix_path(const std::string& path) {
  return ResourceManager::get_instance()->fix_path(path);
}

void resource_manager_set_shaderdb_path(const std::string& folder) {
  ResourceManager::get_instance()->init_shader_path(folder);
  // The path is set first so that the update sees the new folder; self() can return null, in which
  // case only the path changes.
  if (OsarRenderSystem* system = OsarRenderSystem::self()) system->update_shader_db();
}

AREngine* get_ar_engine() { return nullptr; }

namespace utils {

// A file that exists but cannot be read counts as missing. The temporary stream closes the file
// again at the end of the statement.
bool is_file_exist(const std::string& path) { return std::ifstream(path).good(); }

}  // namespace utils
}  // namespace ae
