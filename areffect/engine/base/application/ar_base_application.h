#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "areffect/engine/base/application/application.h"
#include "areffect/engine/base/application/ar_application_context.h"
#include "areffect/engine/base/math/ar_math.h"

// What an effect package's script works with: its name and start
// parameters, scene, input and music hooks, the script handlers for loading,
// algorithm and capture data, the device services (messages to the host)
// and the camera look-at. The script pointers are not owned: they belong to
// a script machine of the controller and are valid only while it lives.
namespace ae {

class ARScene;
class GestureEvent;
struct TouchEvent;
class LuaExecutor;
class LuaHandler;
class MapData;

// Hooks of a scene engine; an empty slot is skipped.
struct SceneCallbacks {
  std::function<void(const std::string&, const std::string&, const std::string&)> add_scene;
  std::function<void(bool, int)> case_loaded;  // (succeeded, case id)
  std::function<void()> pause;
  std::function<void(bool)> reset_camera_look_at;
  std::function<void()> relocate_scene;
  std::function<void(const std::string&, bool)> switch_camera;
  std::function<void(ARScene*)> scene_actived;
  std::function<void(const ARMat44&, bool)> set_camera_look_at;
  std::function<void()> interrupt;
  std::function<void()> stop_case;
  std::function<void(bool)> cull_face;
  std::function<void()> loading_finished;
  std::function<ARScene*(Scene*)> scene_of;  // every scene lookup
  std::function<void(ARScene*)> destroy_scene;
};

struct MusicCallbacks {
  std::function<void(const std::string&, const MapData&)> play;
  std::function<void(bool)> pause;   // true from pause_bg_music, false from pause
  std::function<void(bool)> resume;  // true from resume_bg_music, false from resume
  std::function<void()> stop;
  std::function<void()> destroyed;
};

struct InputCallbacks {
  std::function<void(GestureEvent*)> gesture;
  std::function<void(TouchEvent*)> touch;
};

class ARBaseApplication : public Application {
 public:
  ARBaseApplication();
  ~ARBaseApplication() override;

  void update(const FrameStep& before, const FrameStep& step, const FrameStep& after) override;
  void pause(bool by_user) override;
  void resume(bool by_user) override;
  void reset() override;
  void interrupt() override;

  // The case's and the template's load reports (message 8, respectively 13).
  virtual void on_case_loading_complete(bool ok);
  virtual void on_templete_loading_complete(bool ok);
  virtual void on_scene_actived(ARScene* scene);
  virtual void resume_by_glsurface_resume();
  virtual void pause_by_glsurface_pause();
  void run_loading_finish_callback();

  // Returns 0.
  int stop_current_case();
  void destroy_all_scenes();

  ARScene* get_current_scene();
  ARScene* get_active_ar_scene() { return get_current_scene(); }
  ARScene* get_scene_by_name(const std::string& name);
  std::string get_current_scene_name() const { return Application::get_current_scene_name(); }
  void destroy_scene_by_name(const std::string& name);
  void active_scene_by_name(const std::string& name);
  void switch_to_scene_with_name(const std::string& name);
  void relocate_current_scene();
  void add_scene_from_json(const std::string& name, const std::string& json,
                           const std::string& third);

  // Texts of three numbers ("x,y,z"); an empty one leaves the camera alone.
  void set_camera_look_at(const std::string& eye, const std::string& target, const std::string& up,
                          bool flag);
  void set_active_scene_camera_look_at(const std::string& eye, const std::string& target,
                                       const std::string& up, bool flag);
  void reset_active_scene_camera_look_at(bool flag);
  void switch_camera_by_name(const std::string& name, bool flag);
  void set_gl_cull_face(bool enabled);

  void on_touch_update(TouchEvent* event);
  void on_gesture_update(GestureEvent* event);

  // Script mapping indexes.
  void set_on_loading_finish_handler(int index);
  void set_script_loading_finish_handler(int index);
  void set_algo_data_handler(int index);
  void set_capture_data_handler(int index);
  void run_algo_data_handle_callback(const MapData& payload);
  void run_capture_data_handle_callback(const MapData& payload);

  // Device services: one message each to the host side.
  void open_imu_service(int type, int init_pos);                     // 301
  void close_imu_service();                                          // 303
  void reset_imu_location(int with_interaction);                     // 305
  void mirror_driven_data(bool mirrored);                            // 306
  void switch_app_type(const std::string& type);                     // 401
  void open_url(const std::string& url, int type);                   // 1301
  void call(const std::string& number);                              // 1401
  void vibrate(int type, int interval, const std::string& pattern);  // 1501

  void play_bg_music(const std::string& path, int repeat_count, float delay);
  void pause_bg_music();
  void resume_bg_music();
  void stop_bg_music();

  std::string get_platform_name() const { return context_.platform_name; }
  std::string get_engine_version() const;
  LuaHandler* get_lua_handler() const { return lua_handler_; }
  void set_lua_handler(LuaHandler* handler) { lua_handler_ = handler; }
  LuaExecutor* get_lua_excutor() const { return lua_executor_; }
  void set_lua_excutor(LuaExecutor* executor) { lua_executor_ = executor; }
  void set_application_context(const ARApplicationContext& context) { context_ = context; }
  const ARApplicationContext& get_application_context() const { return context_; }
  ARApplicationContext& application_context() { return context_; }
  ARVec2 get_screen_size() const;

  const std::string& name() const { return name_; }
  void set_name(const std::string& name) { name_ = name; }
  bool is_paused_by_user() const { return paused_by_user_; }
  std::vector<ARScene*>& scenes() { return scenes_; }
  SceneCallbacks& scene_callbacks() { return scene_; }
  MusicCallbacks& music_callbacks() { return music_; }
  InputCallbacks& input_callbacks() { return input_; }

 protected:
  // Where a scene engine would fill the hooks; they fill nothing here.
  void register_scene_callbacks() {}
  void register_input_callbacks() {}
  void register_music_callbacks() {}

 private:
  int script_callback(const std::string& name) const;  // 0 when never set
  void run_script_data_callback(const std::string& name, const MapData& payload);

  std::string name_ = "udefined";
  ARApplicationContext context_;
  std::vector<ARScene*> scenes_;
  std::map<int, int> loading_finish_handlers_;  // only key 0 is used
  std::map<std::string, int> script_callbacks_{{"script_loading_finish", -1}};
  bool paused_by_user_ = false;
  MusicCallbacks music_;
  InputCallbacks input_;
  SceneCallbacks scene_;
  LuaExecutor* lua_executor_ = nullptr;
  LuaHandler* lua_handler_ = nullptr;
};

}  // namespace ae
