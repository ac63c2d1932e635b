#pragma once

#include <string>

#include "areffect/engine/base/application/ar_application_controller.h"

// The engine's flat interface: free functions through which the effect
// controller, or a host that drives the engine directly, reaches the
// application controller (made when missing) one step at a time. Handles
// are addresses of QzArHandleData records owned by the caller; 0 is none.
namespace ae {

class ARApplication;
class ARPreferenceInterface;
class GestureEvent;
class MapData;
struct TouchEvent;

ARApplicationController* ar_application_controller_get_current();
ARApplication* ar_application_controller_get_current_ar_application();
bool ar_application_controller_is_null();  // false: the controller is made when missing
bool ar_application_controller_is_current_application_null();
// Takes the preference platform unless the controller holds one already (a
// second is freed without its destructor running), then starts the engine.
bool ar_application_controller_create_engine(ARPreferenceInterface* preference,
                                             const ARApplicationContext& context);
ARApplicationController* ar_application_controller_set_preference_platform(
    ARPreferenceInterface* preference);
void ar_application_controller_interrupt();
bool ar_application_controller_is_interrupt();
void ar_application_controller_update();
// "clear_screen", "update" or "unload_current_asset"; anything else is ignored.
void ar_application_controller_option(const std::string& command);
// "pause", "resume" or "reset" on the current application; false without one.
bool ar_application_controller_application_life_cycle(const std::string& command, bool flag);

void ar_application_controller_set_preview_size(int width, int height);
void ar_application_controller_set_window_size(int width, int height);

bool ar_application_controller_load_asset(const std::string& folder);
bool ar_application_controller_unload_asset();
void ar_application_controller_unload_case_on_render_context();
void ar_application_controller_application_load_templete(const std::string& folder,
                                                         ARPreferenceInterface* preference,
                                                         int preview_width, int preview_height,
                                                         bool& first);
void ar_application_controller_unload_templete();

void ar_application_controller_load_lua_file(const std::string& path, LuaScriptEnv env);
void ar_application_controller_run_lua_script(const std::string& text, LuaScriptEnv env);
MapData& ar_application_controller_get_environment_data();
MapData& ar_application_controller_get_data_pipe();
// The case script handler's address; -1 without a loaded case.
long long ar_application_controller_get_lua_handler();
// -1 for 0 and for an address that names no live QzArHandleData record.
int ar_application_controller_get_handle_type(long long handle);
long long ar_application_controller_get_face_handle(long long handle);
void ar_application_controller_set_algo_data_by_handle(long long handle);
void ar_application_controller_set_face_frame(long long handle);
void ar_application_send_capture_data(const MapData& payload);
void ar_application_data_handler_excute_data();
void ar_application_controller_touch_update(TouchEvent event);
void ar_application_controller_gesture_update(GestureEvent event);
void ar_bridge_send_msg(int type, const MapData& payload);

// Switches of the filter "globalEngineFilter": 0/1 blend the engine's
// picture, 2/3 leave out the camera (state − 2); other states do nothing.
void ar_filter_manager_set_engine_blend_state(int state);
void ar_filter_manager_set_engine_filter_enable(int enable);

std::string resource_manager_get_path(const std::string& path);
std::string resource_manager_fix_path(const std::string& path);
void resource_manager_set_shaderdb_path(const std::string& folder);

// Placeholders of the 3D engine that this library does not contain.
class AREngine {
 public:
  void destroy() {}
  void reset() {}
  void destroy_arworld() {}
};
AREngine* get_ar_engine();
class OsarRenderSystem {
 public:
  static OsarRenderSystem* self() { return nullptr; }
  void update_shader_db() {}
};

namespace utils {
// True when the file opens for reading.
bool is_file_exist(const std::string& path);
}  // namespace utils

}  // namespace ae
