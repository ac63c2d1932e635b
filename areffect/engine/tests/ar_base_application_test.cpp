/*
 * Drives ARBaseApplication through its public calls and watches what comes out: hooks installed on
 * the application, messages caught on the ArBridge singleton, and script calls caught by a
 * recorder. States are compared as numbers, where 0 is stopped, 1 running and 2 paused.
 * Applications are built per test or per table row, but RenderContext's statics, the bridge and
 * the timer manager are shared by the whole process, so what a test leaves in them can reach the
 * next one.
 */
#include "areffect/engine/base/application/ar_base_application.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "areffect/engine/base/application/render_context.h"
#include "areffect/engine/base/utils/simple_timer.h"
#include "areffect/engine/bridge/ar_bridge.h"
#include "areffect/engine/bridge/map_data.h"
#include "areffect/engine/tests/script_hooks_recorder.h"

namespace {

using ae::ARBaseApplication;
using ae::MapData;
using ae::RenderContext;

// Catches what goes up to the host side.
class UpwardMessages {
 public:
  struct Message {
    int type;
    MapData payload;
  };
  // The handler captures this and sits on a shared bridge, so the object must stay where it is
  // until the destructor removes the handler. Declare it before the application whose messages it
  // should catch.
  UpwardMessages() {
    ae::ArBridge::get_instance()->register_msg_to_top_handler(
        0,
        [this](int type, int, const MapData& payload, int) {
          sent.push_back({type, payload});
        },
        0);
  }
  ~UpwardMessages() { ae::ArBridge::get_instance()->remove_msg_to_top_handler(); }
  std::vector<Message> sent;
};

// One row of the pause table. A step word has to match a branch in the test's loop, since other
// words do nothing; u stands for a call with true (by the user) and s for one with false.
struct PauseCase {
  const char* name;
  std::vector<std::string> steps;  // start, pause:u / pause:s, resume:u / resume:s, stop, reset
  int status;
  bool paused_by_user;
};

// The user flag decides whether a resume counts. For start, pause:u, resume:s the status stays 2
// and the flag stays true; adding resume:u then gives 1 and false. A pause while stopped leaves
// the status at 0 but still stores the flag.
TEST(ARBaseApplicationTest, PauseAndResumeFollowTheUserFlag) {
  const std::vector<PauseCase> cases = {
      {"user pause survives a system resume", {"start", "pause:u", "resume:s"}, 2, true},
      {"user resume undoes a user pause", {"start", "pause:u", "resume:s", "resume:u"}, 1, false},
      {"system pause, system resume", {"start", "pause:s", "resume:s"}, 1, false},
      {"pause while stopped keeps stopped, stores the flag", {"pause:u"}, 0, true},
      {"resume while running changes nothing", {"start", "resume:u"}, 1, false},
      {"reset from stopped runs", {"reset"}, 1, false},
      {"reset from paused runs", {"start", "pause:s", "reset"}, 1, false},
      {"stop from paused", {"start", "pause:s", "stop"}, 0, false},
      {"start twice", {"start", "start"}, 1, false},
  };
  for (const auto& c : cases) {
    // A new application for each row, so no status or flag carries over from the row before.
    ARBaseApplication app;
    for (const auto& step : c.steps) {
      if (step == "start")
        app.start();
      else if (step == "pause:u")
        app.pause(true);
      else if (step == "pause:s")
        app.pause(false);
      else if (step == "resume:u")
        app.resume(true);
      else if (step == "resume:s")
        app.resume(false);
      else if (step == "stop")
        app.stop();
      else if (step == "reset")
        app.reset();
    }
    // The row's name is printed on failure, because the line number is the same for all rows.
    EXPECT_EQ(app.get_status(), c.status) << c.name;
    EXPECT_EQ(app.is_paused_by_user(), c.paused_by_user) << c.name;
  }

  // The surface's own pause and resume never undo a user's pause.
  ARBaseApplication app;
  app.start();
  app.pause(true);
  // The user flag is still set from pause(true), so this call changes nothing.
  app.resume_by_glsurface_resume();
  EXPECT_EQ(app.get_status(), 2);
  // Clears the user flag. The surface pause that follows then counts as a system pause, which the
  // surface resume may undo.
  app.resume(true);
  app.pause_by_glsurface_pause();
  EXPECT_EQ(app.get_status(), 2);
  EXPECT_FALSE(app.is_paused_by_user());
  app.resume_by_glsurface_resume();
  EXPECT_EQ(app.get_status(), 1);
}

// Each hook appends its name to one list, so a single comparison checks both which hooks ran and
// their order. A pause tells the scene first, then the scene manager before and after, and the
// music last.
TEST(ARBaseApplicationTest, HooksRunInTheirOrder) {
  ARBaseApplication app;
  std::vector<std::string> seen;
  auto& sm = app.scene_manager_callbacks();
  sm.will_pause = [&](bool b) { seen.push_back(std::string("will_pause:") + (b ? "1" : "0")); };
  sm.paused = [&] { seen.push_back("paused"); };
  sm.will_reset = [&] { seen.push_back("will_reset"); };
  sm.did_reset = [&] { seen.push_back("did_reset"); };
  app.scene_callbacks().pause = [&] { seen.push_back("scene_pause"); };
  app.music_callbacks().pause = [&](bool b) {
    seen.push_back(std::string("music_pause:") + (b ? "1" : "0"));
  };
  app.scene_callbacks().interrupt = [&] { seen.push_back("scene_interrupt"); };
  app.start();
  // The user's true does not reach the hooks as it is: will_pause and the music pause both get
  // false here, shown as 0 in the expected list.
  app.pause(true);
  app.reset();
  app.interrupt();
  EXPECT_EQ(seen,
            (std::vector<std::string>{"scene_pause", "will_pause:0", "paused", "music_pause:0",
                                      "will_reset", "did_reset", "scene_interrupt"}));
  EXPECT_TRUE(app.is_interrupted());

  // Interrupted: scenes from JSON are refused.
  int added = 0;
  app.scene_callbacks().add_scene = [&](const std::string&, const std::string&,
                                        const std::string&) { ++added; };
  app.add_scene_from_json("a", "{}", "");
  EXPECT_EQ(added, 0);
  ARBaseApplication fresh;
  // The same hook on an application that was not interrupted does get called, which shows that the
  // interrupt caused the refusal and not the hook.
  fresh.scene_callbacks().add_scene = app.scene_callbacks().add_scene;
  fresh.add_scene_from_json("a", "{}", "");
  EXPECT_EQ(added, 1);
}

// A zero side falls back to its default, 1080 for the width and 1920 for the height, each side on
// its own. So (640, 0) becomes 640 x 1920, and the preview size (0, 360) becomes 1080 x 360.
TEST(ARBaseApplicationTest, WindowAndPreviewSizesGoToTheRenderParameters) {
  ARBaseApplication app;
  std::vector<std::pair<unsigned, unsigned>> told;
  app.scene_manager_callbacks().window_size = [&](unsigned w, unsigned h) {
    told.emplace_back(w, h);
  };
  app.set_window_size(0, 0);
  EXPECT_EQ(RenderContext::_s_resolution_w, 1080);
  EXPECT_EQ(RenderContext::_s_resolution_h, 1920);
  app.set_window_size(640, 0);
  EXPECT_EQ(app.get_width(), 640u);
  EXPECT_EQ(app.get_height(), 1920u);
  // The scene manager is told the sizes after the defaults are filled in, once per call.
  EXPECT_EQ(told, (std::vector<std::pair<unsigned, unsigned>>{{1080, 1920}, {640, 1920}}));
  EXPECT_EQ(app.get_screen_size().x, 640.0f);
  EXPECT_EQ(app.get_screen_size().y, 1920.0f);
  app.set_preview_size(0, 360);
  EXPECT_EQ(RenderContext::_s_camera_preview_w, 1080);
  EXPECT_EQ(RenderContext::_s_camera_preview_h, 360);
}

// The three texts are eye, centre and up vector. The result is compared with GLM's own
// right-handed look-at matrix, so the test fixes both the handedness and the column order.
TEST(ARBaseApplicationTest, LookAtIsTheRightHandedViewMatrix) {
  ARBaseApplication app;
  ae::ARMat44 got;
  bool flag = false;
  int calls = 0;
  // Without the hook (or with an empty text) nothing happens.
  app.set_camera_look_at("0,0,5", "0,0,0", "0,1,0", true);
  app.scene_callbacks().set_camera_look_at = [&](const ae::ARMat44& m, bool f) {
    got = m;
    flag = f;
    ++calls;
  };
  // The hook is installed now, so it is the empty eye text that stops this call.
  app.set_active_scene_camera_look_at("", "0,0,0", "0,1,0", true);
  EXPECT_EQ(calls, 0);
  // The blanks around the numbers are deliberate input: " 1, 2 ,5" has to parse as (1, 2, 5).
  app.set_camera_look_at(" 1, 2 ,5", "0,0.5,-1", "0,1,0", true);
  // Stops the test here if the hook did not run, since got would hold no result to compare.
  ASSERT_EQ(calls, 1);
  EXPECT_TRUE(flag);
  const glm::mat4 want =
      glm::lookAtRH(glm::vec3(1, 2, 5), glm::vec3(0, 0.5f, -1), glm::vec3(0, 1, 0));
  const glm::mat4 have = got.to_mat44();
  // GLM indexes by column first, so c is the column and r the row on both sides.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(have[c][r], want[c][r], 1e-6) << c << "," << r;
}

// Eight calls must give eight messages in call order, so the position in the list ties a message
// to its call.
TEST(ARBaseApplicationTest, DeviceServicesSendTheirMessages) {
  UpwardMessages up;
  ARBaseApplication app;
  app.open_imu_service(2, 1);
  app.close_imu_service();
  app.reset_imu_location(1);
  app.mirror_driven_data(true);
  app.switch_app_type("face");
  app.open_url("x", 2);
  app.call("12345");
  app.vibrate(1, 300, "1,0,1");
  // An assert and not an expect, because the lines below index up to element 7.
  ASSERT_EQ(up.sent.size(), 8u);
  const std::vector<int> types = {301, 303, 305, 306, 401, 1301, 1401, 1501};
  for (size_t k = 0; k < types.size(); ++k) EXPECT_EQ(up.sent[k].type, types[k]);
  // The default of -1 differs from the expected values, so a missing key fails the check instead
  // of passing by chance.
  EXPECT_EQ(up.sent[0].payload.get_int_with_def("type", -1), 2);
  EXPECT_EQ(up.sent[0].payload.get_int_with_def("init_pos", -1), 1);
  // The size checks catch extra keys, which looking up the known ones would not show.
  EXPECT_EQ(up.sent[0].payload.get_size(), 2);
  EXPECT_EQ(up.sent[1].payload.get_size(), 0);
  EXPECT_EQ(up.sent[2].payload.get_int_with_def("with_interaction", -1), 1);
  EXPECT_EQ(up.sent[3].payload.get_int_with_def("is_mirrored", -1), 1);
  EXPECT_EQ(up.sent[4].payload.get_string("app_type"), "face");
  EXPECT_EQ(up.sent[5].payload.get_int_with_def("type", -1), 2);
  EXPECT_EQ(up.sent[5].payload.get_string("url"), "x");
  EXPECT_EQ(up.sent[5].payload.get_size(), 2);
  EXPECT_EQ(up.sent[6].payload.get_string("number"), "12345");
  EXPECT_EQ(up.sent[7].payload.get_int_with_def("interval", -1), 300);
  EXPECT_EQ(up.sent[7].payload.get_string("pattern"), "1,0,1");
  EXPECT_EQ(up.sent[7].payload.get_size(), 3);
}

// The float delay goes into the payload as an integer cut toward zero, so 1.9 arrives as 1 and not
// as 2.
TEST(ARBaseApplicationTest, MusicPayloadCutsTheDelaysFraction) {
  ARBaseApplication app;
  std::string path;
  // Starting at -1 makes a hook that never ran, or a payload without the key, show up as a
  // failure.
  int repeat = -1, delay = -1;
  std::vector<std::string> seen;
  app.music_callbacks().play = [&](const std::string& p, const MapData& payload) {
    path = p;
    repeat = payload.get_int_with_def("repeat_count", -1);
    delay = payload.get_int_with_def("delay", -1);
  };
  app.music_callbacks().pause = [&](bool b) { seen.push_back(b ? "pause:1" : "pause:0"); };
  app.music_callbacks().resume = [&](bool b) { seen.push_back(b ? "resume:1" : "resume:0"); };
  app.music_callbacks().stop = [&] { seen.push_back("stop"); };
  app.play_bg_music("bgm.mp3", 3, 1.9f);
  EXPECT_EQ(path, "bgm.mp3");
  EXPECT_EQ(repeat, 3);
  EXPECT_EQ(delay, 1);
  // Pausing the music directly passes true, while an application pause by the user passed false to
  // the same hook in HooksRunInTheirOrder.
  app.pause_bg_music();
  app.resume_bg_music();
  app.stop_bg_music();
  EXPECT_EQ(seen, (std::vector<std::string>{"pause:1", "resume:1", "stop"}));
}

// A data callback reaches the script layer only when both a handler and a stored index are
// present. With one of them missing the call is dropped without an error.
TEST(ARBaseApplicationTest, ScriptCallbacksNeedAHandlerAndAnIndex) {
  // Declared before the application, so it is destroyed after it and the handler the application
  // was given stays valid throughout.
  ScriptCallRecorder scripts;
  ARBaseApplication app;
  MapData payload;
  payload.put_int("faces", 1);
  app.run_algo_data_handle_callback(payload);  // no handler
  app.set_lua_handler(scripts.fake_handler());
  app.run_algo_data_handle_callback(payload);  // "algo_callback" never set
  EXPECT_TRUE(scripts.calls.empty());
  app.set_algo_data_handler(4);
  app.set_capture_data_handler(6);
  app.run_algo_data_handle_callback(payload);
  app.run_capture_data_handle_callback(payload);
  ASSERT_EQ(scripts.calls.size(), 2u);
  EXPECT_EQ(scripts.calls[0].index, 4);
  EXPECT_EQ(scripts.calls[0].format, "m");
  // The address is compared, so the payload must be passed on as the caller's own object and not
  // as a copy.
  EXPECT_EQ(scripts.calls[0].objects[0], &payload);
  EXPECT_EQ(scripts.calls[1].index, 6);

  // Reset cancels delayed calls, then runs the loading-finish handlers:
  // "script_loading_finish" is -1 until set, and -1 still goes to the
  // script layer (which calls nothing for it).
  scripts.calls.clear();
  app.reset();
  EXPECT_EQ(scripts.cancels, 1);
  // No loading-finish handler has been set yet, so there is nothing to process, although the
  // script callback below is still called.
  EXPECT_TRUE(scripts.processed.empty());
  ASSERT_EQ(scripts.calls.size(), 1u);
  EXPECT_EQ(scripts.calls[0].index, -1);
  // The two loading-finish handlers travel by different routes: 3 turns up in processed, while 9
  // is an ordinary call with an empty format, so without arguments.
  app.set_on_loading_finish_handler(3);
  app.set_script_loading_finish_handler(9);
  app.reset();
  EXPECT_EQ(scripts.processed, std::vector<int>{3});
  EXPECT_EQ(scripts.calls.back().index, 9);
  EXPECT_EQ(scripts.calls.back().format, "");

  // Stopping the case drops the loading-finish handler.
  EXPECT_EQ(app.stop_current_case(), 0);
  EXPECT_EQ(app.get_status(), 0);
  app.reset();
  // Still the single 3 from the reset before the stop; a second entry would mean the handler had
  // survived stop_current_case.
  EXPECT_EQ(scripts.processed, std::vector<int>{3});
}

TEST(ARBaseApplicationTest, LoadReportsSendTheirMessages) {
  UpwardMessages up;
  {
    // The inner scope ends the application's life before the messages are checked, so the checks
    // also cover anything its destruction might send.
    ARBaseApplication app;
    app.application_context().case_id = 42;
    app.start();
    // A failed load stops the running application, while the successful one below leaves it
    // running. Both send a report, told apart by succeeded.
    app.on_case_loading_complete(false);
    EXPECT_EQ(app.get_status(), 0);
    app.start();
    app.on_case_loading_complete(true);
    EXPECT_EQ(app.get_status(), 1);
  }
  ASSERT_EQ(up.sent.size(), 2u);
  EXPECT_EQ(up.sent[0].type, 8);
  EXPECT_EQ(up.sent[0].payload.get_int_with_def("case_id", -1), 42);
  EXPECT_EQ(up.sent[0].payload.get_int_with_def("succeeded", -1), 0);
  EXPECT_EQ(up.sent[1].payload.get_int_with_def("succeeded", -1), 1);

  // A scene engine's hook takes the report instead of message 8.
  up.sent.clear();
  ARBaseApplication hooked;
  std::vector<std::string> seen;
  hooked.scene_callbacks().case_loaded = [&](bool ok, int id) {
    seen.push_back("loaded:" + std::to_string(ok) + ":" + std::to_string(id));
  };
  hooked.scene_callbacks().loading_finished = [&] { seen.push_back("finished"); };
  // No case id was set, so the hook gets the default of -1. loading_finished runs even though the
  // load failed.
  hooked.on_case_loading_complete(false);
  EXPECT_TRUE(up.sent.empty());
  EXPECT_EQ(seen, (std::vector<std::string>{"loaded:0:-1", "finished"}));

  ARBaseApplication templ;
  templ.application_context().case_id = 7;
  // The application was never started: a successful template load moves it from 0 to 1 by itself,
  // and a failed one takes it back to 0.
  templ.on_templete_loading_complete(true);
  EXPECT_EQ(templ.get_status(), 1);
  templ.on_templete_loading_complete(false);
  EXPECT_EQ(templ.get_status(), 0);
  ASSERT_EQ(up.sent.size(), 2u);
  EXPECT_EQ(up.sent[0].type, 13);
  EXPECT_EQ(up.sent[0].payload.get_int_with_def("case_id", -1), 7);
  EXPECT_EQ(up.sent[0].payload.get_int_with_def("succeeded", -1), 1);
  // With a default of -1, reading 0 proves that the key was sent and is not just absent.
  EXPECT_EQ(up.sent[0].payload.get_int_with_def("show_immediately", -1), 0);
  EXPECT_EQ(up.sent[0].payload.get_int_with_def("imu_relay_ctrl_when_track_lost", -1), 0);
  EXPECT_EQ(up.sent[1].payload.get_int_with_def("succeeded", -1), 0);
}

// Setting a context replaces the old one whole, extra_data included. The key "stale" must vanish,
// which a merge of the two maps would not do.
TEST(ARBaseApplicationTest, ContextCopiesReplaceAndScenesAreAbsent) {
  ARBaseApplication app;
  EXPECT_EQ(app.name(), "udefined");
  EXPECT_EQ(app.get_engine_version(), "5.1.0");
  EXPECT_EQ(app.get_platform_name(), "undefined");
  app.application_context().extra_data.put_int("stale", 1);
  ae::ARApplicationContext context;
  context.platform_name = "mac";
  context.case_id = 5;
  context.extra_data.put_int("fresh", 2);
  app.set_application_context(context);
  EXPECT_EQ(app.get_platform_name(), "mac");
  EXPECT_EQ(app.get_application_context().case_id, 5);
  EXPECT_EQ(app.get_application_context().extra_data.get_int("stale"), nullptr);
  EXPECT_EQ(app.get_application_context().extra_data.get_int_with_def("fresh", 0), 2);

  // No scene hooks are installed, so scene lookups give null and the current name is empty.
  EXPECT_EQ(app.get_current_scene(), nullptr);
  EXPECT_EQ(app.get_scene_by_name("a"), nullptr);
  EXPECT_EQ(app.get_current_scene_name(), "");
  int activated = 0, relocated = 0;
  app.scene_callbacks().scene_actived = [&](ae::ARScene*) { ++activated; };
  app.scene_callbacks().relocate_scene = [&] { ++relocated; };
  app.switch_to_scene_with_name("a");  // no scene to activate, still relocates
  EXPECT_EQ(activated, 0);
  EXPECT_EQ(relocated, 1);
}

TEST(ARBaseApplicationTest, DestroyingAnApplicationDropsTheTimers) {
  // Creates the shared timer manager, so that the application has something to drop.
  ae::TimerManager::get_instance()->get_timer(100, nullptr);
  // peek_instance does not create a missing instance, so it can show absence; get_instance would
  // make a new one.
  ASSERT_NE(ae::Singleton<ae::TimerManager>::peek_instance(), nullptr);
  // Counted outside the inner scope, because the hooks run while the application is being
  // destroyed and the counts are read afterwards.
  int destroyed = 0, music_gone = 0;
  {
    ARBaseApplication app;
    app.scene_manager_callbacks().destroyed = [&] { ++destroyed; };
    app.music_callbacks().destroyed = [&] { ++music_gone; };
  }
  EXPECT_EQ(ae::Singleton<ae::TimerManager>::peek_instance(), nullptr);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(music_gone, 1);
}

}  // namespace
