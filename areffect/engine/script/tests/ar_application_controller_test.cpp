/*
 * Drives the application controller from the outside and checks what the host and the scripts
 * would see. A typical test writes a small script package, loads it, then inspects the controller,
 * the messages sent up by type, and values asserted inside the case's script state. Messages add
 * up over a test, so a later report is found at a later index. Many checks also read process-wide
 * state, such as the bus, the resource manager and the render context, which makes the order of
 * calls within a test matter.
 */
#include <gtest/gtest.h>

#include "areffect/engine/base/application/ar_engine_interface.h"
#include "areffect/engine/base/application/render_context.h"
#include "areffect/engine/base/config/shared_preference.h"
#include "areffect/engine/base/event/gesture_event.h"
#include "areffect/engine/bridge/ar_data_handler.h"
#include "areffect/engine/script/ar_script_vm.h"
#include "areffect/engine/script/lua_executor.h"
#include "controller_test_support.h"
#include "engine_test_clock.h"

namespace {

using ae::ARApplication;

// The flat interface takes handles as long long, so the pointer goes through intptr_t, the integer
// type that can hold it.
long long address(const void* p) { return static_cast<long long>(reinterpret_cast<intptr_t>(p)); }

// The readers of a frame record by address answer only for a record that is
// alive: a stray, freed or foreign address reads as none.
TEST(FlatInterfaceTest, OnlyLiveFrameRecordsAreRead) {
  auto live = std::make_unique<QzArHandleData>();
  live->type = 3;
  live->face_handle = 77;
  auto freed = std::make_unique<QzArHandleData>();
  freed->type = 3;
  // Taken while the record is alive, because reset() leaves nothing to take the address from.
  const long long freed_handle = address(freed.get());
  freed.reset();
  // Holds the same type 3 as the live record, so an answer of -1 shows that the address is judged
  // and not the value stored there.
  struct Stray {
    int32_t type = 3;
  } stray;
  const auto texture = std::make_unique<QzArHandleData::TextureHandle>();
  struct Case {
    const char* what;
    long long handle;
    int type;
    long long face;
    int payload_keys;
  };
  // The live record answers type 3, face handle 77 and a payload of 12 entries; the other
  // addresses answer -1, -1 and an empty payload. The address 16 is not null but holds no object,
  // so a reader that followed it without a lookup would crash.
  const Case cases[] = {
      {"live", address(live.get()), 3, 77, 12},
      {"zero", 0, -1, -1, 0},
      {"freed", freed_handle, -1, -1, 0},
      {"stray", address(&stray), -1, -1, 0},
      {"another kind", address(texture.get()), -1, -1, 0},
      {"unmapped", 16, -1, -1, 0},
  };
  ae::ARDataHandler h;
  for (const Case& c : cases) {
    EXPECT_EQ(ae::ar_application_controller_get_handle_type(c.handle), c.type) << c.what;
    EXPECT_EQ(ae::ar_application_controller_get_face_handle(c.handle), c.face) << c.what;
    EXPECT_EQ(h.parse_data(c.handle).get_size(), c.payload_keys) << c.what;
  }
  // A copy is a record of its own, alive while it lives.
  QzArHandleData copy = *live;
  EXPECT_EQ(ae::ar_application_controller_get_face_handle(address(&copy)), 77);
}

TEST_F(ControllerTest, CaseIdsCountFromOneAndWrapAtTenThousand) {
  ASSERT_TRUE(controller_->load_assets_with_path(package("pkg", kMakesApp)));
  auto loaded = sent_of(8);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(int_of(loaded[0], "case_id"), 1);
  EXPECT_EQ(int_of(loaded[0], "succeeded"), 1);
  EXPECT_EQ(loaded[0].payload.get_size(), 2);  // exactly case_id and succeeded
  EXPECT_FALSE(controller_->is_interrupted());

  // An unload draws from the same counter as a load, so it reports 2 after the load's 1.
  controller_->unload_current_asset_on_io_context();
  auto unloaded = sent_of(9);
  ASSERT_EQ(unloaded.size(), 1u);
  EXPECT_EQ(int_of(unloaded[0], "case_id"), 2);
  EXPECT_EQ(controller_->get_current_ar_application(), nullptr);
  EXPECT_EQ(controller_->application_count(), 0u);

  // Uses up the ids to 9999. The next one wraps to 0, not to 1, which the failed load below then
  // reports.
  while (controller_->generate_case_id() != 9999) {
  }
  EXPECT_FALSE(controller_->load_assets_with_path((root_ / "missing").string()));
  loaded = sent_of(8);
  // The first load's message is still in the list, so the failed load is at index 1.
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(int_of(loaded[1], "case_id"), 0);
  EXPECT_EQ(int_of(loaded[1], "succeeded"), 0);
  EXPECT_EQ(int_of(loaded[1], "show_immediately"), 0);
  // A failure carries show_immediately besides the two entries of a success, so the size is 3 here
  // against 2 above.
  EXPECT_EQ(loaded[1].payload.get_size(), 3);
}

TEST_F(ControllerTest, AFailedLoadLeavesTheEngineInertUntilALoadSucceeds) {
  // The entry script raises an error, which must come back as a plain false and leave the
  // controller interrupted.
  EXPECT_FALSE(controller_->load_assets_with_path(package("bad", "error('entry fails')")));
  EXPECT_TRUE(controller_->is_interrupted());

  // A script that makes no application fails too.
  EXPECT_FALSE(controller_->load_assets_with_path(package("empty", "x = 1")));
  // Each of the two failed loads has sent its own message 8.
  EXPECT_EQ(sent_of(8).size(), 2u);
  EXPECT_TRUE(controller_->is_interrupted());

  // A successful load lifts the interruption by itself; no separate call is needed before the
  // engine runs again.
  ASSERT_TRUE(controller_->load_assets_with_path(package("good", kMakesApp)));
  EXPECT_FALSE(controller_->is_interrupted());
  controller_->interrupt();
  EXPECT_TRUE(controller_->is_interrupted());
}

// The frame step runs the running hook only for a running current
// application of a controller that is not interrupted; it never fires
// delayed script calls, which wait for the embedding side's timer check.
TEST_F(ControllerTest, TheFrameStepRunsOnlyARunningApplicationAndFiresNoTimers) {
  // The clock stands at 0 until the test moves it, so the 10 ms delay set by the script below
  // cannot run out early.
  EngineTestClock clock(0);
  int steps = 0;
  controller_->engine_callback().running_update = [&] { ++steps; };
  controller_->update();
  EXPECT_EQ(steps, 0);  // no current application

  ASSERT_TRUE(controller_->load_assets_with_path(package(
      "good", std::string(kMakesApp) + "fired = 0\nfunction tick() fired = fired + 1 end\n"
                                       "ae.LuaUtils:call_function_after_delay(10, 'tick')")));
  ARApplication* app = controller_->get_current_ar_application();
  ASSERT_NE(app, nullptr);
  // Loading alone does not start a case's application: it reaches status 1, running, through
  // start().
  ASSERT_NE(app->get_status(), 1);
  controller_->update();
  EXPECT_EQ(steps, 0);  // not running

  app->start();
  ASSERT_EQ(app->get_status(), 1);
  // At 111 ms the 10 ms timer is overdue. That fired is still 0 after update() and becomes 1 after
  // check_timers() shows which of the two calls drives the timers.
  clock.set_ms(111);
  controller_->update();
  EXPECT_EQ(steps, 1);
  EXPECT_TRUE(case_true("assert(fired == 0)"));
  ae::TimerManager::get_instance()->check_timers();
  EXPECT_TRUE(case_true("assert(fired == 1)"));

  // The application was started and not paused, so the count staying at 1 is due to the
  // interruption alone.
  controller_->interrupt();
  controller_->update();
  EXPECT_EQ(steps, 1);
}

TEST_F(ControllerTest, ACaseRunsOverItsTemplate) {
  const std::string templete = package(
      "tpl",
      "_TEMPLETE_ENV = {}\n"
      "tpl_app = ae.ARApplicationController:shared_instance():add_application_with_name('t')\n");
  ASSERT_TRUE(controller_->load_templete_with_path(templete));
  ARApplication* tpl = controller_->get_templete_ar_application();
  ASSERT_NE(tpl, nullptr);
  // While no case is loaded, the template's application is the current one too.
  EXPECT_EQ(controller_->get_current_ar_application(), tpl);
  EXPECT_EQ(tpl->get_status(), 1);  // a template application starts
  auto reports = sent_of(13);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].payload.get_size(), 4);
  EXPECT_EQ(int_of(reports[0], "imu_relay_ctrl_when_track_lost"), 0);
  EXPECT_EQ(ae::ResourceManager::get_instance()->get_templete_data_path(), templete + "/");

  // A case without an application of its own completes through the template's.
  ASSERT_TRUE(controller_->load_assets_with_path(package("plain", "x = 1")));
  auto loaded = sent_of(8);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(int_of(loaded[0], "case_id"), tpl->get_application_context().case_id);

  ASSERT_TRUE(controller_->load_assets_with_path(package("case", kMakesApp)));
  // The case's application takes over as the current one while the template's stays registered,
  // which makes two.
  EXPECT_NE(controller_->get_current_ar_application(), tpl);
  EXPECT_EQ(controller_->get_templete_ar_application(), tpl);
  EXPECT_EQ(controller_->application_count(), 2u);
  // Scripts reach the template application as well as their own.
  EXPECT_TRUE(case_true(
      "local tpl = ae.ARApplication:templete_application()\n"
      "assert(tpl ~= nil and tpl:get_property_string('name') == 't')\n"
      "assert(ae.ARApplication:shared_application():get_property_string('name') == 'case')"));

  controller_->unload_templete();
  EXPECT_EQ(controller_->get_templete_ar_application(), nullptr);
  // The case's script state outlives the template: it still runs text, and its view of the
  // template application turns to nil.
  EXPECT_TRUE(case_true("assert(ae.ARApplication:templete_application() == nil)"));
  EXPECT_EQ(controller_->get_templete_script_vm(), nullptr);
  ASSERT_EQ(sent_of(14).size(), 1u);
}

TEST_F(ControllerTest, ACaseLoadedOverACaseRetiresTheOldApplication) {
  // The touch handler is a function that lives in this first case's script state, so it must not
  // be called once the second case has replaced that state.
  ASSERT_TRUE(controller_->load_assets_with_path(package(
      "a",
      std::string(kMakesApp) + "app:set_touch_handler(function(t) touched = t.touch_id end)")));
  ARApplication* first = controller_->get_current_ar_application();
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(controller_->load_assets_with_path(
      package("b",
              "other = ae.ARApplicationController:"
              "shared_instance():add_application_with_name('b')")));
  // A count of 1 means that the second load took the first application out rather than adding
  // beside it.
  EXPECT_EQ(controller_->application_count(), 1u);
  // The old application would call into the closed state here.
  ae::TouchEvent touch;
  touch.touch_id = 3;
  controller_->on_touch_update(touch);
  EXPECT_TRUE(case_true("assert(touched == nil)"));
}

TEST_F(ControllerTest, FolderWithOrWithoutSlash) {
  const std::string folder = package("pkg", kMakesApp);
  ASSERT_TRUE(controller_->load_assets_with_path(folder + "/"));  // runs pkg//default.lua
  // The data path ends in a single slash whether or not the folder was given with one. The package
  // path checked at the end has none after the second load.
  EXPECT_EQ(ae::ResourceManager::get_instance()->get_data_path(), folder + "/");
  ASSERT_TRUE(controller_->load_assets_with_path(folder));
  EXPECT_EQ(ae::ResourceManager::get_instance()->get_data_path(), folder + "/");
  EXPECT_EQ(controller_->get_context().package_path, folder);
}

TEST_F(ControllerTest, ApplicationsByName) {
  ae::ArBridge* bridge = ae::ArBridge::get_instance();
  // Counts before and after show that an application registers on the bus without fixing how many
  // handlers it uses.
  const size_t handlers = bridge->handler_count();
  ARApplication* first = controller_->add_application_with_name("same");
  const size_t with_one = bridge->handler_count();
  EXPECT_GT(with_one, handlers);
  // The name is taken, so the new application replaces the first. From here `first` may only be
  // compared, because the object it pointed to has been displaced.
  ARApplication* second = controller_->add_application_with_name("same");
  EXPECT_NE(first, second);
  EXPECT_EQ(controller_->application_count(), 1u);
  EXPECT_EQ(bridge->handler_count(), with_one);  // the displaced one left the bus
  second->set_property_string("name", "renamed");
  EXPECT_EQ(second->name(), "renamed");
  controller_->remove_applicaiton_with_name("renamed");  // the key stays "same"
  EXPECT_EQ(controller_->application_count(), 1u);
  EXPECT_EQ(controller_->destroy_all_applications(), 0);
  EXPECT_EQ(controller_->get_current_ar_application(), nullptr);
  EXPECT_EQ(controller_->get_templete_ar_application(), nullptr);

  // With no application left, the call makes one under a default name; the next call answers that
  // same one, so the count stops at 1.
  ARApplication* shared = ARApplication::shared_application();
  EXPECT_EQ(shared->name(), "low_version_default_application");
  EXPECT_EQ(ARApplication::shared_application(), shared);
  EXPECT_EQ(controller_->application_count(), 1u);
}

TEST_F(ControllerTest, HostMessagesReachTheCurrentApplication) {
  // The template adds a second live application, which the count of tracking calls below depends
  // on.
  ASSERT_TRUE(controller_->load_templete_with_path(package(
      "tpl", "t = ae.ARApplicationController:shared_instance():add_application_with_name('t')")));
  ASSERT_TRUE(controller_->load_assets_with_path(
      package("case", std::string(kMakesApp) +
                          "found = 0\nfunction on_found() found = found + 1 end\n"
                          "left = 0\nfunction on_left() left = left + 1 end\n"
                          "local h = app:get_lua_handler()\n"
                          "app:set_on_tracking_found_handler(h:register_handle('on_found'))\n"
                          "app:set_on_landscape_left_handler(h:register_handle('on_left'))\n")));
  ARApplication* app = controller_->get_current_ar_application();
  ae::ArBridge* bridge = ae::ArBridge::get_instance();
  ASSERT_EQ(sent_of(103).size(), 1u);
  // Setting the tracking found handler tells the host through message 103. The landscape handler
  // sends no message of that type, so there is just one.
  EXPECT_EQ(int_of(sent_of(103)[0], "set_tracking_found_handler"), 1);

  // Message 101 also prints a line. The capture has to begin before the message is sent, or the
  // text would be lost to the check.
  testing::internal::CaptureStdout();
  bridge->receive_msg_from_top(101, 1, ae::MapData(), -1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("handler_tracking_found"),
            std::string::npos);
  // One message 101 runs on_found twice, though only the case registered it. The last check of
  // this test counts on from this 2.
  EXPECT_TRUE(case_true("assert(found == 2)"));  // two live applications, one current

  ae::MapData orient;
  orient.put_string("orient", "landscape_left");
  bridge->receive_msg_from_top(4001, 2, orient, -1);
  EXPECT_EQ(app->device_orientation(), "landscape_left");
  EXPECT_EQ(app->get_property_string("device_orientation"), "landscape_left");
  EXPECT_TRUE(case_true("assert(left == 0)"));  // no scene: no orientation handler

  ae::MapData background;
  // The host sends the flag as an int, and the application shows it as a bool property: 0 reads as
  // false.
  background.put_int("is_foreground", 0);
  bridge->receive_msg_from_top(1090, 3, background, -1);
  EXPECT_FALSE(app->get_property_bool("foreground"));
  EXPECT_EQ(app->get_property_string("version_string"), "5.1.0");

  // Fixes the 64-bit hashes of the orientation names, so a change to the hash function shows up
  // here.
  EXPECT_EQ(ae::fnv1a_hash("landscape_left"), 0x9873c016b05ef6beull);
  EXPECT_EQ(ae::fnv1a_hash("landscape_right"), 0xd51e0981bff6aeb3ull);
  EXPECT_EQ(ae::fnv1a_hash("portrait"), 0x9a768016b03b8f7aull);

  // The host asks for a delayed script call; without "delay" it runs at once.
  ae::MapData call;
  call.put_string("func_name", "on_found");
  bridge->receive_msg_from_top(3001, 4, call, -1);
  // 2 calls from the tracking message and 1 from this one make 3; a total of 4 would mean that the
  // second live application had run it as well.
  EXPECT_TRUE(case_true("assert(found == 3)"));
}

TEST_F(ControllerTest, DeviceServicesSendTheirPayloads) {
  // The calls run while the package loads, so their messages are there once the load returns. An
  // assert that fails in the script fails the load, so this check also covers the values that
  // open_url and vibrate return.
  ASSERT_TRUE(controller_->load_assets_with_path(package("case", std::string(kMakesApp) + R"(
    app:open_imu_service(2, 1)
    app:close_imu_service()
    app:reset_imu_location(1)
    app:mirror_driven_data(true)
    app:switch_app_type("face")
    assert(app:open_url("https://x", 2) == "https://x")
    app:call("123")
    assert(app:vibrate(1, 200, "p") == "p")
  )")));
  ASSERT_EQ(sent_of(301).size(), 1u);
  // The arguments arrive by position: open_imu_service(2, 1) gives type 2 and init_pos 1.
  EXPECT_EQ(int_of(sent_of(301)[0], "type"), 2);
  EXPECT_EQ(int_of(sent_of(301)[0], "init_pos"), 1);
  EXPECT_EQ(sent_of(303).size(), 1u);
  EXPECT_EQ(int_of(sent_of(305)[0], "with_interaction"), 1);
  // A script's true travels in the payload as the int 1.
  EXPECT_EQ(int_of(sent_of(306)[0], "is_mirrored"), 1);
  EXPECT_EQ(sent_of(401)[0].payload.get_string("app_type"), "face");
  EXPECT_EQ(int_of(sent_of(1301)[0], "type"), 2);
  EXPECT_EQ(sent_of(1301)[0].payload.get_string("url"), "https://x");
  EXPECT_EQ(sent_of(1401)[0].payload.get_string("number"), "123");
  // Of vibrate(1, 200, "p"), the 200 arrives as the interval and "p" as the pattern.
  EXPECT_EQ(int_of(sent_of(1501)[0], "interval"), 200);
  EXPECT_EQ(sent_of(1501)[0].payload.get_string("pattern"), "p");
}

TEST_F(ControllerTest, ScriptsInEachEnvironment) {
  // A fresh controller has a template machine and no case machine.
  controller_->run_lua_script("in_template = 1", ae::LUA_SCRIPT_ENV_TEMPLETE);
  // Running case text does not create a case machine, as the null answers below confirm.
  controller_->run_lua_script("in_case = 1", ae::LUA_SCRIPT_ENV_CASE);
  EXPECT_TRUE(controller_->get_templete_script_vm()->run_lua_script("assert(in_template == 1)"));
  EXPECT_EQ(controller_->get_script_vm(), nullptr);
  EXPECT_EQ(controller_->get_lua_handler(), nullptr);
  // The flat interface answers -1 where the controller itself answers null.
  EXPECT_EQ(ae::ar_application_controller_get_lua_handler(), -1);

  // The package has an empty script; it is made for its folder, which holds the file to run.
  const std::string module = package("mod", "");
  std::ofstream(module + "/sub.lua") << "inner = 5\n";
  // Without a case machine there is nothing to run the file in.
  EXPECT_FALSE(controller_->do_file_in_sub_env(module + "/sub.lua", "sandbox"));
  ASSERT_TRUE(controller_->load_assets_with_path(package("case", kMakesApp)));
  EXPECT_TRUE(controller_->do_file_in_sub_env(module + "/sub.lua", "sandbox"));
  // The file's plain assignment inner = 5 lands in the table `sandbox` and not among the case's
  // own globals.
  EXPECT_TRUE(case_true("assert(sandbox.inner == 5 and inner == nil)"));
  // A file that does not exist still answers true, and the named environment is created as a
  // table.
  EXPECT_TRUE(controller_->do_file_in_sub_env(module + "/missing.lua", "empty_env"));
  EXPECT_TRUE(case_true("assert(type(empty_env) == 'table')"));

  controller_->fill_device_info_for_lua();
  EXPECT_EQ(controller_->environment().get_size(), 8);
  // get_float answers a pointer, so this checks that the entry exists and leaves its value to the
  // device.
  EXPECT_NE(controller_->environment().get_float("device_memory"), nullptr);
  EXPECT_TRUE(
      case_true("local env = ae.ARApplicationController:shared_instance():environment()\n"
                "assert(env.cpu_grade ~= nil and env.device_name ~= nil)"));
}

// An in-memory preference store that reports its destruction through an outside counter, which can
// still be read after the object is gone. The int argument is ignored, so a key means the same
// entry whatever number comes with it.
class CountingPreference : public ae::ARPreferenceInterface {
 public:
  explicit CountingPreference(int* destroyed) : destroyed_(destroyed) {}
  ~CountingPreference() override { ++*destroyed_; }
  void set_value(int, const std::string& key, const std::string& value) override {
    values[key] = value;
  }
  // An unknown key is added with an empty value and answers "".
  std::string get_value(int, const std::string& key) override { return values[key]; }
  std::map<std::string, std::string> values;

 private:
  // Not owned; the counter must outlive the object.
  int* destroyed_;
};

TEST_F(ControllerTest, FlatInterface) {
  int destroyed = 0;
  // Made with new because the engine takes it over and destroys it later in this test; deleting it
  // here would free it twice.
  auto* first = new CountingPreference(&destroyed);
  ae::ARApplicationContext context;
  context.resolution_width = 640;
  context.resolution_height = 360;
  EXPECT_TRUE(ae::ar_application_controller_create_engine(first, context));
  EXPECT_TRUE(
      ae::ar_application_controller_create_engine(new CountingPreference(&destroyed), context));
  // The second is freed without its destructor; the first is kept.
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(controller_->get_preference_platform(), first);
  // Goes in through the static interface and comes out in `first`, which proves that the kept
  // platform is the one in use.
  ae::SharedPreference::set_value(0, "k", "v");
  EXPECT_EQ(first->values["k"], "v");
  EXPECT_EQ(ae::RenderContext::_s_resolution_w, 640);

  // False because there is no application to act on yet.
  EXPECT_FALSE(ae::ar_application_controller_application_life_cycle("pause", true));
  ARApplication* app = controller_->add_application_with_name("a");
  app->start();
  EXPECT_TRUE(ae::ar_application_controller_application_life_cycle("pause", true));
  EXPECT_EQ(app->get_status(), 2);
  // The answer tells whether there was an application, not whether the name was known. The pause
  // above moved the status from 1 to 2, and the resume below brings it back.
  EXPECT_TRUE(ae::ar_application_controller_application_life_cycle("unknown", true));
  EXPECT_TRUE(ae::ar_application_controller_application_life_cycle("resume", true));
  EXPECT_EQ(app->get_status(), 1);

  // A size of 0 by 0 falls back to 1080 by 1920.
  ae::ar_application_controller_set_window_size(0, 0);
  EXPECT_EQ(ae::RenderContext::_s_resolution_w, 1080);
  EXPECT_EQ(ae::RenderContext::_s_resolution_h, 1920);
  ae::ar_application_controller_set_preview_size(320, 240);
  EXPECT_EQ(controller_->get_context().preview_width, 320);
  EXPECT_EQ(ae::RenderContext::_s_camera_preview_h, 240);

  ae::ar_application_controller_option("unload_current_asse");  // a prefix does nothing
  EXPECT_EQ(controller_->application_count(), 1u);
  ae::ar_application_controller_option("unload_current_asset");
  EXPECT_EQ(controller_->application_count(), 0u);

  ae::ResourceManager::get_instance()->init_data_path("/pkg");
  // Fixing a path keeps just the part after the last backslash and puts the data folder before it:
  // a\b\c.png becomes /pkg/c.png. get_path below returns its text unchanged.
  EXPECT_EQ(ae::resource_manager_fix_path("a\\b\\c.png"), "/pkg/c.png");
  EXPECT_EQ(ae::resource_manager_fix_path("c.png"), "/pkg/c.png");
  EXPECT_EQ(ae::resource_manager_get_path("x\\y"), "x\\y");
  EXPECT_EQ(ae::ar_application_controller_get_handle_type(0), -1);
  EXPECT_EQ(ae::ar_application_controller_get_face_handle(0), -1);
  EXPECT_FALSE(ae::ar_application_controller_is_null());
  // The 3D engine's stand-ins: none is handed out, and its calls do nothing.
  EXPECT_EQ(ae::get_ar_engine(), nullptr);
  EXPECT_EQ(ae::OsarRenderSystem::self(), nullptr);
  ae::AREngine placeholder;
  placeholder.destroy();
  placeholder.reset();
  placeholder.destroy_arworld();

  // Passed in as true and cleared by the first template load, so it has to keep its value between
  // the two loads.
  bool first_time = true;
  const std::string tpl = package(
      "tpl", "t = ae.ARApplicationController:shared_instance():add_application_with_name('t')");
  ae::ar_application_controller_application_load_templete(tpl, nullptr, 100, 50, first_time);
  EXPECT_FALSE(first_time);
  EXPECT_EQ(destroyed, 1);  // the template's first start stored the null platform
  EXPECT_EQ(ae::RenderContext::_s_camera_preview_w, 100);
  // Overwrites the 100 by 50 preview with 1 by 1 as a marker; a second start would put the 100
  // back.
  ae::ar_application_controller_set_preview_size(1, 1);
  ae::ar_application_controller_application_load_templete(tpl, nullptr, 100, 50, first_time);
  EXPECT_EQ(ae::RenderContext::_s_camera_preview_w, 1);  // started once only
}

}  // namespace

namespace {

TEST_F(ControllerTest, ApplicationsFromScripts) {
  ASSERT_TRUE(controller_->load_assets_with_path(package("case", kMakesApp)));
  ARApplication* app = controller_->get_current_ar_application();
  std::vector<std::string> scenes;
  // The callback holds `scenes` by reference, so it must not be called after the test has
  // returned.
  app->scene_callbacks().add_scene = [&](const std::string& a, const std::string& b,
                                         const std::string& c) {
    scenes.push_back(a + "|" + b + "|" + c);
  };
  // Runs in the state of the loaded case, where the package's script has left `app` as a global.
  EXPECT_TRUE(case_true(R"(
    -- No scene engine: no scenes, an empty scene name.
    assert(app:get_current_scene() == nil)
    local scene, name = app:get_scene_by_name("s")
    assert(scene == nil and name == "s")
    assert(app:get_current_scene_name() == "")
    local n1, p1, c1 = app:add_scene_from_json("two", "a.json")
    assert(n1 == "two" and p1 == "a.json" and c1 == nil)
    local n2, p2, c2 = app:add_scene_from_json("three", "b.json", "own.json")
    assert(c2 == "own.json")
    -- A name that is not a string leaves the three-text form unmatched.
    local n3, p3, c3 = app:add_scene_from_json({}, "c.json", "mine.json")
    assert(n3 == "" and p3 == "c.json" and c3 == nil)
    assert(app:get_screen_size().x == app:get_property_vec2("screen_size").x)
    assert(app:get_engine_version() == "5.1.0" and app:get_lua_handler() ~= nil)

    -- Observers: called on a change only, and not once removed.
    seen = {}
    app:add_observer_for_property("foreground", function(k, old, new) seen[#seen + 1] = tostring(new) end)
    app:set_property_bool("foreground", true)   -- read-only property: no change
    app:remove_observer_for_property("foreground")
    assert(#seen == 0)
    assert(app:get_property_int("foreground") == 0)  -- another kind reads the default
    assert(ae.KVC.description(app):sub(1, 3) == "\n{ ")

    -- An application replaced under its name is gone: its box answers nothing.
    local ctl = ae.ARApplicationController:shared_instance()
    local old = ctl:add_application_with_name("dup")
    ctl:add_application_with_name("dup")
    assert(old:get_engine_version() == nil and old:get_property_string("name") == nil)
  )"));
  // All three adds reach the callback although no scene engine exists. Without a third text the
  // callback gets common_config.json while the script gets nil. In the last call the table in
  // place of a name becomes "", and mine.json gives way to the default.
  ASSERT_EQ(scenes.size(), 3u);
  EXPECT_EQ(scenes[0], "two|a.json|common_config.json");
  EXPECT_EQ(scenes[1], "three|b.json|own.json");
  EXPECT_EQ(scenes[2], "|c.json|common_config.json");
}

}  // namespace

namespace {

TEST_F(ControllerTest, AControllerAScriptMakesLeavesTheSharedOneAlone) {
  ASSERT_TRUE(controller_->load_assets_with_path(package("case", kMakesApp)));
  // The second controller comes and goes inside the script; the checks that follow look for traces
  // it might have left on the shared one or on the bus.
  EXPECT_TRUE(case_true(R"(
    calls = 0
    function counted() calls = calls + 1 end
    local extra = ae.ARApplicationController:new()
    extra:delete()
  )"));
  EXPECT_FALSE(ae::ar_application_controller_is_interrupt());
  // An interrupted controller drops the host's script calls, so `counted` must not run for the
  // next message.
  controller_->interrupt();
  ae::MapData message;
  message.put_string("func_name", "counted");
  ae::ArBridge::get_instance()->receive_msg_from_top(3001, 1, message, -1);  // dropped
  EXPECT_TRUE(case_true("assert(calls == 0)"));
  // The load ends the interruption and brings a new script state, so the script has to define
  // `calls` and `counted` again.
  ASSERT_TRUE(controller_->load_assets_with_path(package(
      "again", std::string(kMakesApp) + "calls = 0\nfunction counted() calls = calls + 1 end")));
  ae::ArBridge::get_instance()->receive_msg_from_top(3001, 2, message, -1);
  // A count of 2 would mean that another controller was still listening on the bus.
  EXPECT_TRUE(case_true("assert(calls == 1)"));  // once, by the shared controller
}

}  // namespace
