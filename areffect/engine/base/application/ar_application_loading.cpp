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
  return load_package(folder, false);
}

bool ARApplicationController::load_templete_with_path(const std::string& folder) {
  return load_package(folder, true);
}

bool ARApplicationController::load_package(const std::string& folder, bool templete) {
  interrupted_ = true;
  templete_loading_ = templete;
  std::unique_ptr<ARScriptVM>& vm = templete ? templete_vm_ : case_vm_;
  // Applications of the package being replaced run on its machine's
  // scripts; they go before the machine does.
  retire_applications_of(vm.get());
  drop_script_machine(vm);
  vm = std::make_unique<ARScriptVM>();
  fill_device_info_for_lua();
  const int case_id = generate_case_id();
  context_.case_id = case_id;
  context_.package_path = folder;
  ResourceManager* resources = ResourceManager::get_instance();
  resources->init_data_path(folder);
  if (templete) resources->set_templete_data_path(resources->get_data_path());
  const int report = templete ? kTempleteLoaded : kCaseLoaded;
  if (!vm->get_executor()->do_file(folder + "/" + Constants::default_lua_file)) {
    send_load_failure(report, case_id);
    return false;
  }
  bool result = false;
  Context::get_instance()->run_sync([&] {
    // The completing step: the application the script made reports the load.
    if (engine_callback_.loading_complete) engine_callback_.loading_complete();
    ARApplication* app = templete ? templete_ : current_;
    if (app == nullptr) {
      send_load_failure(report, case_id);
      return;
    }
    if (templete) {
      app->on_templete_loading_complete(true);
    } else {
      app->on_case_loading_complete(true);
    }
    interrupted_ = false;
    result = true;
  });
  return result;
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
