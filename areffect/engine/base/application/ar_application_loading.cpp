// Loading and unloading of effect packages (cases and templates).
#include "areffect/engine/base/application/ar_application.h"
#include "areffect/engine/base/application/ar_application_controller.h"
#include "areffect/engine/base/application/resource_manager.h"
#include "areffect/engine/base/utils/constants.h"
#include "areffect/engine/bridge/ar_bridge.h"
#include "areffect/engine/face/land_mark.h"
#include "areffect/engine/script/ar_script_vm.h"
#include "areffect/engine/script/lua_executor.h"
#include "areffect/render/base/context.h"
#include "areffect/render/manager/filter_manager.h"

namespace ae {
namespace {

constexpr int kCaseLoaded = 8;
constexpr int kCaseUnloaded = 9;
constexpr int kTempleteLoaded = 13;
constexpr int kTempleteUnloaded = 14;

void send_case_id(int type, int case_id) {
  MapData payload;
  payload.put_int("case_id", case_id);
  ArBridge::get_instance()->send_message(type, payload);
}

}  // namespace

void ARApplicationController::send_load_failure(int type, int case_id) {
  MapData payload;
  payload.put_int("case_id", case_id);
  payload.put_int("succeeded", 0);
  payload.put_int("show_immediately", 0);
  ArBridge::get_instance()->send_message(type, payload);
}

bool ARApplicationController::load_assets_with_path(const std::string& folder) {
  interrupted_ = true;
  templete_loading_ = false;
  // Applications of the case being replaced run on its machine's scripts;
  // they go before the machine does.
  retire_applications_of(case_vm_.get());
  drop_script_machine(case_vm_);
  case_vm_ = std::make_unique<ARScriptVM>();
  fill_device_info_for_lua();
  const int case_id = generate_case_id();
  context_.case_id = case_id;
  context_.package_path = folder;
  ResourceManager::get_instance()->init_data_path(folder);
  const std::string entry = folder + "/" + Constants::default_lua_file;
  if (!case_vm_->get_executor()->do_file(entry)) {
    send_load_failure(kCaseLoaded, case_id);
    return false;
  }
  bool result = false;
  Context::get_instance()->run_sync([&] { result = complete_case_loading(case_id); });
  return result;
}

bool ARApplicationController::complete_case_loading(int case_id) {
  if (engine_callback_.loading_complete) engine_callback_.loading_complete();
  if (current_ == nullptr) {
    send_load_failure(kCaseLoaded, case_id);
    return false;
  }
  current_->on_case_loading_complete(true);
  interrupted_ = false;
  return true;
}

bool ARApplicationController::load_templete_with_path(const std::string& folder) {
  interrupted_ = true;
  templete_loading_ = true;
  retire_applications_of(templete_vm_.get());
  drop_script_machine(templete_vm_);
  templete_vm_ = std::make_unique<ARScriptVM>();
  fill_device_info_for_lua();
  const int case_id = generate_case_id();
  context_.case_id = case_id;
  context_.package_path = folder;
  ResourceManager* resources = ResourceManager::get_instance();
  resources->init_data_path(folder);
  resources->set_templete_data_path(resources->get_data_path());
  const std::string entry = folder + "/" + Constants::default_lua_file;
  if (!templete_vm_->get_executor()->do_file(entry)) {
    send_load_failure(kTempleteLoaded, case_id);
    return false;
  }
  bool result = false;
  Context::get_instance()->run_sync([&] { result = complete_templete_loading(case_id); });
  return result;
}

bool ARApplicationController::complete_templete_loading(int case_id) {
  if (engine_callback_.loading_complete) engine_callback_.loading_complete();
  if (templete_ == nullptr) {
    send_load_failure(kTempleteLoaded, case_id);
    return false;
  }
  templete_->on_templete_loading_complete(true);
  interrupted_ = false;
  return true;
}

void ARApplicationController::unload_current_asset_on_render_context() {
  interrupted_ = true;
  if (current_ != nullptr) {
    current_->interrupt();
    current_->clear_screen();
    current_->stop();
  }
  drop_script_machine(case_vm_);
}

void ARApplicationController::unload_current_asset_on_io_context() {
  // By the entry itself: a script may have renamed it since.
  if (current_ != nullptr) remove_application(current_);
  if (engine_callback_.unloading) engine_callback_.unloading();
  drop_script_machine(case_vm_);
  send_case_id(kCaseUnloaded, generate_case_id());
}

void ARApplicationController::unload_templete() {
  if (engine_callback_.unloading) engine_callback_.unloading();
  if (templete_ != nullptr) {
    remove_application(templete_);
    templete_ = nullptr;
    current_ = nullptr;
  }
  drop_script_machine(templete_vm_);
  send_case_id(kTempleteUnloaded, generate_case_id());
}

void ARApplicationController::unloadAssets() {
  LandMark::get_instance()->set_data_update_state(0);
  if (current_ != nullptr && current_->get_current_scene() != nullptr) {
    current_->stop_current_case();
  }
  FilterManager::get_instance()->reset_pipeline();
  Context::get_instance()->purge();
}

}  // namespace ae
