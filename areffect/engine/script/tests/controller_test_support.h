/*
 * Gives each controller test a new controller, a recorder for the messages sent to the top and a
 * temporary folder for packages. SetUp installs the recorder before it asks for the controller, so
 * messages from its creation are caught too. A derived fixture that overrides SetUp or TearDown
 * has to call these versions as well.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "areffect/engine/base/application/ar_application.h"
#include "areffect/engine/base/application/ar_application_controller.h"
#include "areffect/engine/base/application/resource_manager.h"
#include "areffect/engine/base/utils/simple_timer.h"
#include "areffect/engine/bridge/ar_bridge.h"
#include "areffect/engine/script/ar_script_vm.h"

// A fresh controller per test, the messages it sends up, and package
// folders written on the fly.
class ControllerTest : public ::testing::Test {
 protected:
  struct Sent {
    int type;
    ae::MapData payload;
  };

  void SetUp() override {
    ae::ArBridge::get_instance()->register_msg_to_top_handler(
        0,
        [this](int type, int, const ae::MapData& p, int) {
          // The payload is copied, since the reference is only good for the length of the call.
          sent_.push_back({type, p});
        },
        0);
    // The process id separates test runs in parallel, the counter separates tests within one
    // process.
    root_ = std::filesystem::temp_directory_path() /
            ("ar_case_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    std::filesystem::create_directories(root_);
    controller_ = ae::ARApplicationController::shared_instance();
  }
  void TearDown() override {
    // The controller goes first, while the recorder it may still send to is in place. The recorder
    // captures this, so it must be removed before the fixture dies.
    ae::Singleton<ae::ARApplicationController>::destroy_instance();
    ae::Singleton<ae::TimerManager>::destroy_instance();
    ae::ArBridge::get_instance()->remove_msg_to_top_handler();
    ae::ResourceManager::get_instance()->init_data_path("");
    std::filesystem::remove_all(root_);
  }

  // A package folder with that entry script; its path without a final "/".
  std::string package(const std::string& name, const std::string& script) {
    const auto folder = root_ / name;
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the script is on disk before
    // the path is returned.
    std::ofstream(folder / "default.lua") << script;
    return folder.string();
  }
  std::vector<Sent> sent_of(int type) const {
    std::vector<Sent> out;
    for (const Sent& s : sent_) {
      if (s.type == type) out.push_back(s);
    }
    return out;
  }
  int int_of(const Sent& s, const char* key) const { return s.payload.get_int_with_def(key, -99); }
  // False means either that there is no script VM or that the script failed.
  bool case_true(const std::string& script) {
    ae::ARScriptVM* vm = controller_->get_script_vm();
    return vm != nullptr && vm->run_lua_script(script);
  }

  std::filesystem::path root_;
  std::vector<Sent> sent_;
  ae::ARApplicationController* controller_ = nullptr;
  // Static because gtest builds a new fixture object per test; a plain member would restart at 0.
  static inline int counter_ = 0;
};

inline const char* kMakesApp =
    "app = ae.ARApplicationController:shared_instance():add_application_with_name('case')\n";
