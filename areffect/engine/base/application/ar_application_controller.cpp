#include "areffect/engine/base/application/ar_application_controller.h"

#include <fstream>

#include "areffect/engine/base/application/ar_application.h"
#include "areffect/engine/base/application/ar_engine_interface.h"
#include "areffect/engine/base/application/render_context.h"
#include "areffect/engine/base/application/script_hooks.h"
#include "areffect/engine/base/config/ar_engine_configs.h"
#include "areffect/engine/base/config/device_info.h"
#include "areffect/engine/base/config/shared_preference.h"
#include "areffect/engine/base/event/gesture_event.h"
#include "areffect/engine/bridge/ar_bridge.h"
#include "areffect/engine/bridge/controller_hooks.h"
#include "areffect/engine/script/ar_script_vm.h"
#include "areffect/engine/script/lua_executor.h"
#include "areffect/engine/script/lua_handler.h"
#include "areffect/engine/script/lua_utils.h"
#include "areffect/engine/script/scene_hooks.h"

namespace ae {

namespace {

constexpr int kControllerDestroyed = 7;
constexpr int kToNative = 1901;
constexpr int kDelayedCall = 3001;

void message_handler(ARApplicationController* controller, int type, const MapData& payload) {
  if (type == kDelayedCall) controller->on_sdk_call_lua_fuc_message(payload);
}

bool controller_interrupted() {
  ARApplicationController* controller = Singleton<ARApplicationController>::peek_instance();
  return controller != nullptr && controller->is_interrupted();
}

LuaHandler* controller_case_handler() {
  ARApplicationController* controller = Singleton<ARApplicationController>::peek_instance();
  return controller == nullptr ? nullptr : controller->get_lua_handler();
}

// The engine filter's step inside its pass, with the engine framebuffer bound.
void controller_frame_update() {
  ar_data_handler_excute_data();
  if (ARApplicationController* controller = Singleton<ARApplicationController>::peek_instance()) {
    controller->update();
  }
}

}  // namespace

ARApplicationController::ARApplicationController() {
  templete_vm_ = std::make_unique<ARScriptVM>();
  // Each controller answers its own registration; a script may make more
  // than the shared one.
  delayed_call_registration_ = ArBridge::get_instance()->register_msg_handler(
      kDelayedCall,
      [this](int type, int, const MapData& payload) { message_handler(this, type, payload); });
  controller_hooks::set_interrupt_query(controller_interrupted);
  controller_hooks::set_frame_update(controller_frame_update);
  LuaHandler::install_script_hooks(controller_case_handler);
}

ARApplicationController::~ARApplicationController() {
  ArBridge::get_instance()->remove_msg_handler(delayed_call_registration_);
  destroy_all_applications();
  engine_.reset();
  drop_script_machine(templete_vm_);
  drop_script_machine(case_vm_);
  ArBridge::get_instance()->send_message(kControllerDestroyed, MapData());
  // The seams answer for the shared controller; another one going (a script
  // can make one) leaves them to it.
  ARApplicationController* shared = Singleton<ARApplicationController>::peek_instance();
  if (shared == nullptr || shared == this) {
    controller_hooks::set_interrupt_query(nullptr);
    controller_hooks::set_frame_update(nullptr);
    controller_hooks::set_preference_store(nullptr);
    script_hooks::install({});
  }
}

bool ARApplicationController::start_main_applicaiton_from_context(
    const ARApplicationContext& context) {
  register_engine_callback();
  context_ = context;
  RenderContext::_s_resolution_w = context.resolution_width;
  RenderContext::_s_resolution_h = context.resolution_height;
  RenderContext::_s_camera_preview_w = context.preview_width;
  RenderContext::_s_camera_preview_h = context.preview_height;
  RenderContext::_s_debug_info = MapData();
  RenderContext::_s_debug_info = context.debug_info;
  return true;
}

void ARApplicationController::forget(const ARApplication* app) {
  if (current_ == app) current_ = nullptr;
  if (templete_ == app) templete_ = nullptr;
}

ARApplication* ARApplicationController::add_application_with_name(const std::string& name) {
  return add_application_with_type(0, name);
}

ARApplication* ARApplicationController::add_application_with_type(int, const std::string& name) {
  const bool for_templete = templete_loading_;
  auto app = std::make_unique<ARApplication>();
  ARScriptVM* vm = for_templete ? templete_vm_.get() : case_vm_.get();
  app->set_name(name);
  if (vm != nullptr) {
    app->set_lua_excutor(vm->get_executor());
    app->set_lua_handler(vm->get_handler());
  }
  app->set_application_context(context_);
  app->set_window_size(static_cast<unsigned>(context_.resolution_width),
                       static_cast<unsigned>(context_.resolution_height));
  // An application displaced under its name would stay on the bus with no
  // owner: it goes, and nothing keeps pointing at it.
  const auto old = applications_.find(name);
  if (old != applications_.end()) {
    forget(old->second.get());
    applications_.erase(old);
  }
  ARApplication* raw = app.get();
  applications_[name] = std::move(app);
  if (for_templete) templete_ = raw;
  current_ = raw;
  return raw;
}

void ARApplicationController::remove_applicaiton_with_name(const std::string& name) {
  const auto it = applications_.find(name);
  if (it == applications_.end()) return;
  forget(it->second.get());
  applications_.erase(it);
}

void ARApplicationController::remove_application(const ARApplication* app) {
  for (auto it = applications_.begin(); it != applications_.end(); ++it) {
    if (it->second.get() == app) {
      forget(app);
      applications_.erase(it);
      return;
    }
  }
}

int ARApplicationController::destroy_all_applications() {
  // One by one, so that an application's destructor never sees a half-erased map.
  while (!applications_.empty()) {
    auto node = applications_.extract(applications_.begin());
    node.mapped().reset();
  }
  current_ = nullptr;
  templete_ = nullptr;
  return 0;
}

ARBaseApplication* ARApplicationController::get_current_application() const { return current_; }

LuaHandler* ARApplicationController::get_lua_handler() const {
  return case_vm_ ? case_vm_->get_handler() : nullptr;
}

LuaExecutor* ARApplicationController::get_lua_executor() const {
  return case_vm_ ? case_vm_->get_executor() : nullptr;
}

void ARApplicationController::drop_script_machine(std::unique_ptr<ARScriptVM>& vm) {
  if (!vm) return;
  for (auto& entry : applications_) {
    if (entry.second->get_lua_handler() == vm->get_handler()) {
      entry.second->set_lua_handler(nullptr);
      entry.second->set_lua_excutor(nullptr);
    }
  }
  vm.reset();
}

void ARApplicationController::retire_applications_of(const ARScriptVM* vm) {
  if (vm == nullptr) return;
  for (auto it = applications_.begin(); it != applications_.end();) {
    if (it->second->get_lua_handler() == vm->get_handler()) {
      forget(it->second.get());
      it = applications_.erase(it);
    } else {
      ++it;
    }
  }
}

void ARApplicationController::fill_device_info_for_lua() {
  AREngineConfigs* configs = AREngineConfigs::get_instance();
  environment_.put_string("os_version", DeviceInfo::get_device_os_version());
  environment_.put_string("device_name", configs->get_config_string(CONFIG_DEVICE_NAME));
  environment_.put_float("device_memory", configs->get_config_float(CONFIG_DEVICE_MEMORY));
  environment_.put_string("graphic_api_version",
                          configs->get_config_string(CONFIG_GRAPHICS_API_VERSION));
  environment_.put_int("cpu_grade", configs->get_config_grade(CONFIG_CPU_GRADE));
  environment_.put_int("gpu_grade", configs->get_config_grade(CONFIG_GPU_GRADE));
  environment_.put_int("cpu_score", configs->get_config_int(CONFIG_CPU_SCORE));
  environment_.put_int("gpu_score", configs->get_config_int(CONFIG_GPU_SCORE));
}

int ARApplicationController::generate_case_id() {
  case_counter_ = (case_counter_ + 1) % 10000;
  return case_counter_;
}

void ARApplicationController::require(const std::string& name) {
  if (case_vm_) case_vm_->require_module(name);
}

void ARApplicationController::templete_require(const std::string& name) {
  if (templete_vm_) templete_vm_->templete_require_module(name);
}

void ARApplicationController::run_lua_script(const std::string& text, LuaScriptEnv env) {
  ARScriptVM* vm = env == LUA_SCRIPT_ENV_TEMPLETE ? templete_vm_.get()
                   : env == LUA_SCRIPT_ENV_CASE   ? case_vm_.get()
                                                  : nullptr;
  if (vm != nullptr) vm->get_handler()->run_script(text);
}

void ARApplicationController::run_lua_file(const std::string& path, LuaScriptEnv env) {
  ARScriptVM* vm = env == LUA_SCRIPT_ENV_TEMPLETE ? templete_vm_.get()
                   : env == LUA_SCRIPT_ENV_CASE   ? case_vm_.get()
                                                  : nullptr;
  if (vm != nullptr) vm->get_executor()->do_file(path);
}

bool ARApplicationController::do_file_in_sub_env(const std::string& path, const std::string& name) {
  std::string text =
      name + " = {}\nsetmetatable(" + name + ", {__index = _G})\n" + "setfenv(1, " + name + ")\n";
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    text += line;
    text += "\n";
  }
  ARScriptVM* vm = shared_instance()->case_vm_.get();
  return vm != nullptr && vm->get_handler()->run_script(text);
}

void ARApplicationController::on_touch_update(TouchEvent& event) {
  if (current_ != nullptr && case_vm_) current_->on_touch_update(&event);
  for (auto& entry : applications_) entry.second->fire_script_touch_update(&event);
}

void ARApplicationController::on_gesture_update(GestureEvent& event) {
  if (current_ != nullptr && case_vm_) current_->on_gesture_update(&event);
  for (auto& entry : applications_) entry.second->fire_script_gesture_update(&event);
}

void ARApplicationController::set_algo_data(const MapData& payload) {
  for (auto& entry : applications_) {
    if (!entry.second->is_interrupted()) entry.second->run_algo_data_handle_callback(payload);
  }
}

void ARApplicationController::set_capture_data(const MapData& payload) {
  for (auto& entry : applications_) {
    if (!entry.second->is_interrupted()) entry.second->run_capture_data_handle_callback(payload);
  }
}

void ARApplicationController::set_native_message_handler(int index) {
  if (current_ != nullptr && case_vm_)
    case_vm_->get_handler()->set_native_message_function_index(index);
}

void ARApplicationController::send_message_to_native(const MapData& payload) {
  ArBridge::get_instance()->send_message(kToNative, payload);
}

void ARApplicationController::on_sdk_call_lua_fuc_message(const MapData& payload) {
  LuaUtils::call_function_after_delay(payload.get_int_with_def("delay", 0),
                                      payload.get_string("func_name"));
}

void ARApplicationController::update() {
  // Delayed script calls are not fired here: the embedding side drives
  // TimerManager::check_timers itself.
  if (interrupted_ || current_ == nullptr || current_->get_status() != 1) return;
  if (engine_callback_.running_update) engine_callback_.running_update();
}

void ARApplicationController::interrupt() {
  interrupted_ = true;
  if (current_ != nullptr) current_->interrupt();
}

void ARApplicationController::clear_screen() {
  if (current_ != nullptr) current_->clear_screen();
}

void ARApplicationController::pause_current_application_by_glsurface_pause() {
  if (current_ != nullptr) current_->pause_by_glsurface_pause();
}

void ARApplicationController::resume_current_application_by_glsurface_resume() {
  if (current_ != nullptr) current_->resume_by_glsurface_resume();
}

void ARApplicationController::set_preference_platform(ARPreferenceInterface* platform) {
  if (platform == preference_.get()) return;
  // Only the shared controller's platform serves the scripts' preferences;
  // the seam moves before the old platform goes.
  if (Singleton<ARApplicationController>::peek_instance() == this) {
    controller_hooks::set_preference_store(platform);
  }
  preference_.reset(platform);
}

}  // namespace ae
