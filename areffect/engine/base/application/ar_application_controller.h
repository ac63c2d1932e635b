#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "areffect/engine/base/application/ar_application_context.h"
#include "areffect/engine/base/utils/singleton.h"
#include "areffect/engine/bridge/map_data.h"

// The engine application layer's one process-wide object: the template and
// case script machines, the applications by name, the start parameters and
// the environment that scripts read. It loads and unloads packages, fans
// host input and data out to the applications and relays messages between
// scripts and the host. While it is interrupted (from the start of a load
// until the load completes) its frame step does nothing and the bus drops
// messages from the host side. Everything runs on the thread that drives
// the effect controller.
namespace ae {

class ARApplication;
class ARBaseApplication;
class ARPreferenceInterface;
class ARScriptVM;
class GestureEvent;
class LuaExecutor;
class LuaHandler;
struct TouchEvent;

enum LuaScriptEnv : int { LUA_SCRIPT_ENV_TEMPLETE = 0, LUA_SCRIPT_ENV_CASE = 1 };

// Where a 3D engine would attach; nothing here fills the slots.
struct EngineCallback {
  std::function<void()> slot1;
  std::function<void()> loading_complete;  // first in a load's completing step
  std::function<void()> unloading;         // first in the case and template unloads
  std::function<void()> slot4;
  std::function<void()> slot5;
  std::function<void()> running_update;  // the frame step of a running application
};

class AREngine;

class ARApplicationController {
 public:
  static ARApplicationController* shared_instance() {
    return Singleton<ARApplicationController>::get_instance();
  }

  ARApplicationController();
  virtual ~ARApplicationController();
  ARApplicationController(const ARApplicationController&) = delete;
  ARApplicationController& operator=(const ARApplicationController&) = delete;

  // Copies the start parameters into the controller and the render
  // parameters; true.
  bool start_main_applicaiton_from_context(const ARApplicationContext& context);

  // Packages: the folder's "default.lua" runs in the case, respectively
  // template, environment. False (and message 8, respectively 13) when the
  // script fails or makes no application.
  bool load_assets_with_path(const std::string& folder);
  bool load_templete_with_path(const std::string& folder);
  void unload_current_asset_on_render_context();
  void unload_current_asset_on_io_context();  // message 9
  void unload_templete();                     // message 14
  void unloadAssets();

  // A new application under the name, the current one from now on (and the
  // template one while a template loads). An application already of that
  // name is destroyed first.
  ARApplication* add_application_with_type(int type, const std::string& name);
  ARApplication* add_application_with_name(const std::string& name);
  void remove_applicaiton_with_name(const std::string& name);
  int destroy_all_applications();  // 0

  ARApplication* get_current_ar_application() const { return current_; }
  ARApplication* get_templete_ar_application() const { return templete_; }
  ARBaseApplication* get_current_application() const;
  ARApplicationContext& get_context() { return context_; }
  // Null without a case script machine.
  LuaHandler* get_lua_handler() const;
  LuaExecutor* get_lua_executor() const;
  ARScriptVM* get_script_vm() const { return case_vm_.get(); }
  ARScriptVM* get_templete_script_vm() const { return templete_vm_.get(); }
  MapData& environment() { return environment_; }
  MapData& native_data_pipe() { return native_data_pipe_; }
  size_t application_count() const { return applications_.size(); }

  void fill_device_info_for_lua();
  int generate_case_id();  // (counter + 1) modulo 10000

  void require(const std::string& name);
  void templete_require(const std::string& name);
  void run_lua_script(const std::string& text, LuaScriptEnv env);
  void run_lua_file(const std::string& path, LuaScriptEnv env);
  // Runs the file inside a fresh table of that name that falls back to the
  // globals; false when it fails or without a case script machine.
  bool do_file_in_sub_env(const std::string& path, const std::string& name);

  void on_touch_update(TouchEvent& event);
  void on_gesture_update(GestureEvent& event);
  void set_algo_data(const MapData& payload);
  void set_capture_data(const MapData& payload);
  void set_native_message_handler(int index);
  void send_message_to_native(const MapData& payload);  // message 1901
  void on_sdk_call_lua_fuc_message(const MapData& payload);

  // The frame step: the running hook of a running current application;
  // nothing while interrupted. Delayed script calls fire only when the
  // embedding side runs TimerManager::check_timers.
  void update();
  void interrupt();
  void clear_screen();
  void pause_current_application_by_glsurface_pause();
  void resume_current_application_by_glsurface_resume();

  bool is_interrupted() const { return interrupted_; }
  bool is_templete_loading() const { return templete_loading_; }
  // Takes ownership; an earlier platform is destroyed.
  void set_preference_platform(ARPreferenceInterface* platform);
  ARPreferenceInterface* get_preference_platform() const { return preference_.get(); }
  EngineCallback& engine_callback() { return engine_callback_; }

 protected:
  // Where a 3D engine would fill the hooks; it fills nothing here.
  void register_engine_callback() {}

 private:
  // Destroys the machine after clearing every application's pointers into it.
  void drop_script_machine(std::unique_ptr<ARScriptVM>& vm);
  // Destroys the applications that run on the machine's scripts.
  void retire_applications_of(const ARScriptVM* vm);
  void forget(const ARApplication* app);
  void remove_application(const ARApplication* app);
  void send_load_failure(int type, int case_id);
  // A case or template load; see load_assets_with_path.
  bool load_package(const std::string& folder, bool templete);

  MapData environment_;
  MapData native_data_pipe_;
  ARApplication* current_ = nullptr;
  ARApplication* templete_ = nullptr;
  std::unique_ptr<ARPreferenceInterface> preference_;
  ARApplicationContext context_;
  std::unique_ptr<ARScriptVM> case_vm_;
  std::unique_ptr<ARScriptVM> templete_vm_;
  std::map<std::string, std::unique_ptr<ARApplication>> applications_;
  int case_counter_ = 0;
  int delayed_call_registration_ = 0;
  bool interrupted_ = false;
  bool templete_loading_ = false;
  EngineCallback engine_callback_;
  std::unique_ptr<AREngine> engine_;  // reserved for a 3D engine; never set here
};

}  // namespace ae
