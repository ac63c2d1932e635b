#include "areffect/engine/base/application/ar_base_application.h"

#include <exception>

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include <glm/geometric.hpp>

#include "areffect/engine/base/application/render_context.h"
#include "areffect/engine/base/application/script_hooks.h"
#include "areffect/engine/base/utils/ar_utils.h"
#include "areffect/engine/base/utils/constants.h"
#include "areffect/engine/base/utils/simple_timer.h"
#include "areffect/engine/bridge/ar_bridge.h"
#include "areffect/engine/bridge/map_data.h"

namespace ae {
namespace {
constexpr int kLoadingFinishEvent = 0;

void send_up(int type, const MapData& payload) {
  ArBridge::get_instance()->send_message(type, payload);
}
}  // namespace

ARBaseApplication::ARBaseApplication() {
  register_scene_callbacks();
  register_input_callbacks();
  register_music_callbacks();
}

ARBaseApplication::~ARBaseApplication() {
  try {
    destroy_all_scenes();
    // Delayed script calls die with the case that scheduled them.
    Singleton<TimerManager>::destroy_instance();
    if (music_.destroyed) music_.destroyed();
  } catch (...) {
    std::terminate();  // a hook that throws in a destructor is a broken engine
  }
}

void ARBaseApplication::update(const FrameStep& before, const FrameStep& step,
                               const FrameStep& after) {
  if (get_status() == kPaused) {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (RenderContext::_s_framebuffers_handle != -1) {
      glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(RenderContext::_s_framebuffers_handle));
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
  }
  Application::update(before, step, after);
}

void ARBaseApplication::pause(bool by_user) {
  if (scene_.pause) scene_.pause();
  Application::pause(false);
  if (music_.pause) music_.pause(false);
  paused_by_user_ = by_user;
}

void ARBaseApplication::resume(bool by_user) {
  // A system resume does not undo a user's pause.
  if (paused_by_user_ && !by_user) return;
  Application::resume(false);
  if (music_.resume) music_.resume(false);
  paused_by_user_ = false;
}

void ARBaseApplication::pause_by_glsurface_pause() { pause(false); }

void ARBaseApplication::resume_by_glsurface_resume() {
  if (!paused_by_user_) resume(false);
}

void ARBaseApplication::reset() {
  script_hooks::cancel_all_delay_calls();
  Application::reset();
  run_loading_finish_callback();
}

void ARBaseApplication::interrupt() {
  Application::interrupt();
  if (scene_.interrupt) scene_.interrupt();
}

void ARBaseApplication::on_case_loading_complete(bool ok) {
  if (scene_.case_loaded) {
    scene_.case_loaded(ok, context_.case_id);
  } else {
    MapData payload;
    payload.put_int("case_id", context_.case_id);
    payload.put_int("succeeded", ok ? 1 : 0);
    send_up(8, payload);
    if (!ok) {
      stop();
      return;
    }
  }
  run_loading_finish_callback();
  if (scene_.loading_finished) scene_.loading_finished();
}

void ARBaseApplication::on_templete_loading_complete(bool ok) {
  if (ok) start();
  MapData payload;
  payload.put_int("case_id", context_.case_id);
  payload.put_int("succeeded", ok ? 1 : 0);
  payload.put_int("show_immediately", 0);
  payload.put_int("imu_relay_ctrl_when_track_lost", 0);
  send_up(13, payload);
  if (ok) {
    run_loading_finish_callback();
  } else {
    stop();
  }
}

void ARBaseApplication::run_loading_finish_callback() {
  const auto handler = loading_finish_handlers_.find(kLoadingFinishEvent);
  if (handler != loading_finish_handlers_.end() && handler->second != -1 &&
      lua_handler_ != nullptr) {
    script_hooks::process_handle(lua_handler_, handler->second);
  }
  const int index = script_callback("script_loading_finish");
  if (index != 0 && lua_handler_ != nullptr) {
    script_hooks::execute_function_by_mapping_index(lua_handler_, index, nullptr);
  }
}

void ARBaseApplication::on_scene_actived(ARScene* scene) {
  if (scene_.scene_actived) scene_.scene_actived(scene);
}

int ARBaseApplication::stop_current_case() {
  paused_by_user_ = false;
  stop();
  Application::remove_all_scenes();
  destroy_all_scenes();
  if (scene_.stop_case) scene_.stop_case();
  loading_finish_handlers_.clear();
  return 0;
}

void ARBaseApplication::destroy_all_scenes() {
  if (scene_.destroy_scene) {
    for (ARScene* scene : scenes_) scene_.destroy_scene(scene);
  }
  scenes_.clear();
}

ARScene* ARBaseApplication::get_current_scene() {
  if (!scene_.scene_of) return nullptr;
  return scene_.scene_of(Application::get_active_scene());
}

ARScene* ARBaseApplication::get_scene_by_name(const std::string& name) {
  if (!scene_.scene_of) return nullptr;
  return scene_.scene_of(Application::get_scene_by_name(name));
}

void ARBaseApplication::destroy_scene_by_name(const std::string& name) {
  if (!scene_.scene_of) return;
  if (scene_.scene_of(Application::get_scene_by_name(name)) != nullptr) {
    Application::remove_scene(name);
  }
}

void ARBaseApplication::active_scene_by_name(const std::string& name) {
  Application::active_scene_by_name(name);
  if (!scene_.scene_of) return;
  if (ARScene* scene = scene_.scene_of(Application::get_scene_by_name(name))) {
    on_scene_actived(scene);
  }
}

void ARBaseApplication::switch_to_scene_with_name(const std::string& name) {
  active_scene_by_name(name);
  if (scene_.relocate_scene) scene_.relocate_scene();
}

void ARBaseApplication::relocate_current_scene() {
  if (scene_.relocate_scene) scene_.relocate_scene();
}

void ARBaseApplication::add_scene_from_json(const std::string& name, const std::string& json,
                                            const std::string& third) {
  if (is_interrupted()) return;
  if (scene_.add_scene) scene_.add_scene(name, json, third);
}

void ARBaseApplication::set_camera_look_at(const std::string& eye, const std::string& target,
                                           const std::string& up, bool flag) {
  set_active_scene_camera_look_at(eye, target, up, flag);
}

void ARBaseApplication::set_active_scene_camera_look_at(const std::string& eye_text,
                                                        const std::string& target_text,
                                                        const std::string& up_text, bool flag) {
  if (eye_text.empty() || target_text.empty() || up_text.empty()) return;
  const glm::vec3 eye = utils::parse_vec3_from_str(eye_text.c_str());
  const glm::vec3 target = utils::parse_vec3_from_str(target_text.c_str());
  const glm::vec3 up = utils::parse_vec3_from_str(up_text.c_str());
  if (!scene_.set_camera_look_at) return;
  const glm::vec3 f = glm::normalize(target - eye);
  const glm::vec3 s = glm::normalize(glm::cross(f, up));
  const glm::vec3 u = glm::cross(s, f);
  // Right-handed look-at, column by column.
  const ARMat44 view(ARVec4(s.x, u.x, -f.x, 0.0f), ARVec4(s.y, u.y, -f.y, 0.0f),
                     ARVec4(s.z, u.z, -f.z, 0.0f),
                     ARVec4(-glm::dot(s, eye), -glm::dot(u, eye), glm::dot(f, eye), 1.0f));
  scene_.set_camera_look_at(view, flag);
}

void ARBaseApplication::reset_active_scene_camera_look_at(bool flag) {
  if (scene_.reset_camera_look_at) scene_.reset_camera_look_at(flag);
}

void ARBaseApplication::switch_camera_by_name(const std::string& name, bool flag) {
  if (scene_.switch_camera) scene_.switch_camera(name, flag);
  if (scene_.reset_camera_look_at) scene_.reset_camera_look_at(flag);
}

void ARBaseApplication::set_gl_cull_face(bool enabled) {
  if (scene_.cull_face) scene_.cull_face(enabled);
}

void ARBaseApplication::on_touch_update(TouchEvent* event) {
  if (input_.touch) input_.touch(event);
}

void ARBaseApplication::on_gesture_update(GestureEvent* event) {
  if (input_.gesture) input_.gesture(event);
}

void ARBaseApplication::set_on_loading_finish_handler(int index) {
  loading_finish_handlers_[kLoadingFinishEvent] = index;
}
void ARBaseApplication::set_script_loading_finish_handler(int index) {
  script_callbacks_["script_loading_finish"] = index;
}
void ARBaseApplication::set_algo_data_handler(int index) {
  script_callbacks_["algo_callback"] = index;
}
void ARBaseApplication::set_capture_data_handler(int index) {
  script_callbacks_["capture_callback"] = index;
}

int ARBaseApplication::script_callback(const std::string& name) const {
  const auto found = script_callbacks_.find(name);
  return found == script_callbacks_.end() ? 0 : found->second;
}

void ARBaseApplication::run_script_data_callback(const std::string& name, const MapData& payload) {
  const int index = script_callback(name);
  if (index == 0 || lua_handler_ == nullptr) return;
  script_hooks::execute_function_by_mapping_index(lua_handler_, index, "m", &payload);
}

void ARBaseApplication::run_algo_data_handle_callback(const MapData& payload) {
  run_script_data_callback("algo_callback", payload);
}
void ARBaseApplication::run_capture_data_handle_callback(const MapData& payload) {
  run_script_data_callback("capture_callback", payload);
}

void ARBaseApplication::open_imu_service(int type, int init_pos) {
  MapData payload;
  payload.put_int("type", type);
  payload.put_int("init_pos", init_pos);
  send_up(301, payload);
}

void ARBaseApplication::close_imu_service() { send_up(303, MapData()); }

void ARBaseApplication::reset_imu_location(int with_interaction) {
  MapData payload;
  payload.put_int("with_interaction", with_interaction);
  send_up(305, payload);
}

void ARBaseApplication::mirror_driven_data(bool mirrored) {
  MapData payload;
  payload.put_int("is_mirrored", mirrored ? 1 : 0);
  send_up(306, payload);
}

void ARBaseApplication::switch_app_type(const std::string& type) {
  MapData payload;
  payload.put_string("app_type", type);
  send_up(401, payload);
}

void ARBaseApplication::open_url(const std::string& url, int type) {
  MapData payload;
  payload.put_int("type", type);
  payload.put_string("url", url);
  send_up(1301, payload);
}

void ARBaseApplication::call(const std::string& number) {
  MapData payload;
  payload.put_string("number", number);
  send_up(1401, payload);
}

void ARBaseApplication::vibrate(int type, int interval, const std::string& pattern) {
  MapData payload;
  payload.put_int("type", type);
  payload.put_int("interval", interval);
  payload.put_string("pattern", pattern);
  send_up(1501, payload);
}

void ARBaseApplication::play_bg_music(const std::string& path, int repeat_count, float delay) {
  if (!music_.play) return;
  MapData payload;
  payload.put_int("repeat_count", repeat_count);
  payload.put_int("delay", static_cast<int>(delay));  // the fraction is cut off
  music_.play(path, payload);
}

void ARBaseApplication::pause_bg_music() {
  if (music_.pause) music_.pause(true);
}
void ARBaseApplication::resume_bg_music() {
  if (music_.resume) music_.resume(true);
}
void ARBaseApplication::stop_bg_music() {
  if (music_.stop) music_.stop();
}

std::string ARBaseApplication::get_engine_version() const { return Constants::version; }

ARVec2 ARBaseApplication::get_screen_size() const {
  return ARVec2(static_cast<float>(RenderContext::_s_resolution_w),
                static_cast<float>(RenderContext::_s_resolution_h));
}

}  // namespace ae
