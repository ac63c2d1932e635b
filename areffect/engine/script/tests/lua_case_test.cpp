/*
 * Runs the controller, a Lua package, the filter pipeline and a real GL context together and
 * checks the pixels that come out. The fixture adds GL and the filter manager to ControllerTest; a
 * test then uploads a solid camera texture, renders, and reads the result through Collect or the
 * effect library's frame path. The first test follows a whole package from loading to unloading,
 * and the other two show when the engine filter skips its pass. Time comes from a test clock or
 * explicit arguments, and timers fire only when check_timers is called.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "areffect/engine/base/application/ar_engine_interface.h"
#include "areffect/engine/base/application/render_context.h"
#include "areffect/engine/face/land_mark.h"
#include "areffect/qzar_effect/effect_render_opengl.h"
#include "areffect/render/base/context.h"
#include "areffect/render/filter/engine_filter.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/pixel_info.h"
#include "areffect/render/manager/filter_manager.h"
#include "areffect/render/output/pixel_reader.h"
#include "controller_test_support.h"
#include "engine_test_clock.h"
#include "platform/gl/gl_context.h"

namespace {

using ae::FilterManager;

// Keeps a copy of the latest frame only, so pixels must be checked before the next render; frames
// counts all deliveries, which lets a test prove that a render really produced output.
struct Collect : ae::OnPixelReadFinishCallback {
  bool on_pixel_read_finish(ae::PixelInfo* filled) override {
    bytes.assign(filled->get_frame_pixel(), filled->get_frame_pixel() + filled->buffer_size());
    width = filled->width;
    height = filled->height;
    ++frames;
    return true;
  }
  std::vector<unsigned char> bytes;
  int width = 0, height = 0, frames = 0;
};

class LuaCaseTest : public ControllerTest {
 protected:
  // The GL context has to be current before the filter manager is created and given its camera
  // source, as these may make GL objects.
  void SetUp() override {
    ControllerTest::SetUp();
    gl_ = velacord::platform::gl::GLContext::create({64, 64});
    gl_->make_current();
    ae::ContextDispatcher::get_instance();
    fm_ = FilterManager::get_instance();
    fm_->create_input_source(ae::SOURCE_TYPE_CAMERA, ae::NO_ROTATION, 0);
  }
  // Runs in the reverse order of SetUp: the controller and its script go while the filters still
  // exist, then the filters and cached GL objects, and the context last, because GL names can only
  // be deleted while it is current.
  void TearDown() override {
    ControllerTest::TearDown();
    FilterManager::release_instance();
    ae::Context::get_instance()->purge();
    ae::Context::get_instance()->clear_active_program();
    gl_.reset();
  }

  // A solid RGBA camera frame.
  GLuint camera_texture(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4)
      px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = 255;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // The texture has a single level, and GL's default minifying filter expects mipmaps. Without
    // this line the texture would be incomplete and would not sample as the camera colour.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
  }

  std::unique_ptr<velacord::platform::gl::GLContext> gl_;
  FilterManager* fm_ = nullptr;
};

TEST_F(LuaCaseTest, ThePackageBuildsItsPipelineAndTheEngineBlendsOverTheCamera) {
  EngineTestClock clock(0);
  ASSERT_TRUE(controller_->load_assets_with_path(AR_SCRIPT_TEST_DATA "/lua_case"));
  // The script's own checks all passed and it told the host.
  // 1901 also carries the filter manager's notice of the case filter.
  std::vector<Sent> ready;
  for (const Sent& s : sent_of(1901)) {
    if (s.payload.get_string("event_name") == "case_filter_created") continue;
    ready.push_back(s);
  }
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_EQ(ready[0].payload.get_string("action_id"), "case_ready");
  // The recorder's copy keeps the float and its reading as an integer.
  const float* checks = ready[0].payload.get_float("checks");
  ASSERT_NE(checks, nullptr);
  EXPECT_EQ(*checks, 24.0f);
  EXPECT_EQ(ready[0].payload.get_int_with_def("checks", -1), 24);

  // The engine state the script left.
  ae::ARApplication* app = controller_->get_current_ar_application();
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->name(), "lua_case_2");
  EXPECT_EQ(app->get_status(), 1);
  const std::string engine_id = fm_->get_filter_id_by_name("globalEngineFilter", true);
  // The cast gives null if the id belongs to another kind of filter, which the assert below
  // catches before engine is used.
  auto* engine = dynamic_cast<ae::EngineFilter*>(fm_->get_filter_by_id(engine_id));
  ASSERT_NE(engine, nullptr);
  EXPECT_TRUE(engine->is_enable());
  EXPECT_EQ(engine->engine_width(), 640);
  EXPECT_EQ(engine->engine_height(), 360);
  EXPECT_EQ(ae::LandMark::get_instance()->get_data_update_state(), 1);
  const std::string tint = fm_->get_filter_id_by_name("caseTint", false);
  // This factor explains the later pixel values: a camera red of 200 times 0.5 gives 100.
  EXPECT_FLOAT_EQ(fm_->get_float_property_value(tint, "strength"), 0.5f);

  // The engine draws an opaque green left half; the right half stays clear.
  controller_->engine_callback().running_update = [] {
    // glClear ignores the viewport but obeys the scissor box, so only x from 0 to 319 of the 640
    // turns green. The test is switched off again so that it does not clip later passes.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 320, 360);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  };
  Collect out;
  ae::PixelInfo::Attributes attrs(ae::NO_ROTATION, 0, 1, 1.0f, 1.0f);
  auto info = std::make_unique<ae::PixelInfo>(640, 360, &attrs);
  info->source_id = "target";  // behind the output filter
  // Only raw pointers are handed over, so info and out must stay alive until the target list is
  // released further down.
  fm_->create_pixel_reader(info.get(), &out);
  fm_->reconfig_pixel_reader();

  const GLuint camera = camera_texture(1280, 720, 200, 100, 50);
  for (int64_t t : {0, 40, 90}) {
    clock.set_ms(t);
    fm_->update_source_texture(camera, 1280, 720, ae::NO_ROTATION);
    fm_->render(t + 1);
  }
  glDeleteTextures(1, &camera);
  EXPECT_NE(ae::RenderContext::_s_framebuffers_handle, -1);
  ASSERT_EQ(out.frames, 3);
  ASSERT_EQ(out.width, 640);
  ASSERT_EQ(out.height, 360);
  // Four bytes per pixel, rows packed without padding: pixel(500, 10) starts at byte (10 * 640 +
  // 500) * 4 = 27600. The pointer leads into the latest frame, so fetch it again after each
  // render.
  auto pixel = [&](int x, int y) { return &out.bytes[(static_cast<size_t>(y) * 640 + x) * 4]; };
  // Rows near both edges and in the middle, with columns well away from the seam at x = 320, where
  // filtering could mix the two halves.
  for (int y : {10, 180, 350}) {
    const unsigned char* left = pixel(100, y);
    EXPECT_NEAR(left[0], 0, 2);
    EXPECT_NEAR(left[1], 255, 2);
    EXPECT_NEAR(left[3], 255, 2);
    const unsigned char* right = pixel(500, y);
    EXPECT_NEAR(right[0], 100, 2);  // the tint halved the red
    EXPECT_NEAR(right[1], 100, 2);
    EXPECT_NEAR(right[2], 50, 2);
    EXPECT_NEAR(right[3], 255, 2);
  }
  // The delayed calls fell due by the frame at 90 ms, but frames do not
  // fire them: the embedding side's timer check does.
  EXPECT_TRUE(case_true("assert(delayed == 0 and delayed_tag == nil)"));
  // The clock still stands at 90 from the last frame, so this one call is enough to fire both
  // delayed calls.
  ae::TimerManager::get_instance()->check_timers();
  EXPECT_TRUE(case_true("assert(delayed == 1 and delayed_tag == 'by_func')"));

  // Blending off: the camera frame alone, opaque.
  ae::ar_filter_manager_set_engine_blend_state(0);
  const GLuint again = camera_texture(1280, 720, 200, 100, 50);
  fm_->update_source_texture(again, 1280, 720, ae::NO_ROTATION);
  fm_->render(200);
  glDeleteTextures(1, &again);
  // Three frames from the loop plus this one; the count shows that the pixels below are not left
  // over from the blended frames.
  ASSERT_EQ(out.frames, 4);
  EXPECT_NEAR(pixel(100, 100)[0], 100, 2);
  EXPECT_NEAR(pixel(100, 100)[1], 100, 2);

  // Blend states 2 and 3 name a property the engine filter does not have:
  // the frame stays blended, and no such property appears.
  const auto render_camera = [&](int64_t t) {
    const GLuint frame = camera_texture(1280, 720, 200, 100, 50);
    fm_->update_source_texture(frame, 1280, 720, ae::NO_ROTATION);
    fm_->render(t);
    glDeleteTextures(1, &frame);
  };
  // Blending was switched off above, so it has to be back on before the loop can show that the
  // states 3, 2 and 4 leave it alone.
  ae::ar_filter_manager_set_engine_blend_state(1);
  const int green[] = {0, 255, 0, 255};
  const int camera_tinted[] = {100, 100, 50, 255};
  int64_t t = 210;
  for (int state : {3, 2, 4}) {
    SCOPED_TRACE(state);
    ae::ar_filter_manager_set_engine_blend_state(state);
    render_camera(t);
    t += 10;
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(pixel(100, 100)[c], green[c], 2) << c;
      EXPECT_NEAR(pixel(500, 100)[c], camera_tinted[c], 2) << c;
    }
  }
  // Four earlier frames plus one for each of the three states.
  ASSERT_EQ(out.frames, 7);
  int disabled = -1;
  EXPECT_FALSE(engine->property_helper()->get_property("is_disable_blend_camera", disabled));
  fm_->release_pixel_read_target_list();

  // Through the effect library's frame path: a 640 x 360 BGRA frame in and
  // back, blended again.
  ae::ar_filter_manager_set_engine_blend_state(1);
  std::vector<unsigned char> bgra(640 * 360 * 4);
  for (size_t i = 0; i < bgra.size(); i += 4) {
    bgra[i] = 50, bgra[i + 1] = 100, bgra[i + 2] = 200, bgra[i + 3] = 255;
  }
  double now = 1000;
  // The clock lambda reads now by reference, so the step of 30 in the loop moves the renderer's
  // time through 1000, 1030 and 1060.
  qzar::EffectRenderOpengl frame_path(640, 360, [&] { return now; });
  const uint8_t* picture = nullptr;
  // Only the picture from the last call is checked; results of the first two are overwritten. It
  // is read before release().
  for (int i = 0; i < 3; ++i, now += 30)
    picture = frame_path.update_render(bgra.data(), 3, 640, 360);
  ASSERT_NE(picture, nullptr);
  for (int y : {5, 355}) {
    const uint8_t* left = picture + (static_cast<size_t>(y) * 640 + 100) * 4;
    EXPECT_NEAR(left[0], 0, 2);  // B, G, R, A
    EXPECT_NEAR(left[1], 255, 2);
    EXPECT_NEAR(left[2], 0, 2);
    const uint8_t* right = picture + (static_cast<size_t>(y) * 640 + 600) * 4;
    EXPECT_NEAR(right[0], 50, 2);
    EXPECT_NEAR(right[1], 100, 2);
    // In BGRA order the red that the tint halves sits at index 2, so 200 becomes 100 here, while
    // blue and green pass unchanged.
    EXPECT_NEAR(right[2], 100, 2);
    EXPECT_NEAR(right[3], 255, 2);
  }
  frame_path.release();

  // The face data state was 1 after the script ran; unloading has to bring it back to 0.
  controller_->unloadAssets();
  EXPECT_EQ(ae::LandMark::get_instance()->get_data_update_state(), 0);
}

TEST_F(LuaCaseTest, AnEngineFilterNeverEnabledLeavesTheApplicationAlone) {
  const std::string id = fm_->create_filter("EngineFilter", "globalEngineFilter", true);
  auto* engine = dynamic_cast<ae::EngineFilter*>(fm_->get_filter_by_id(id));
  ASSERT_NE(engine, nullptr);
  EXPECT_FALSE(engine->is_enable());
  int int_value = 0;
  ASSERT_TRUE(engine->property_helper()->get_property("is_enable", int_value));
  EXPECT_EQ(int_value, 1);  // disabled directly, not through the property

  int updates = 0;
  // The application is started, so a count of 0 below comes from the disabled filter and not from
  // an idle application. The next test uses the same set-up with the filter enabled and does get
  // an update.
  controller_->add_application_with_name("a")->start();
  controller_->engine_callback().running_update = [&] { ++updates; };
  ASSERT_TRUE(fm_->connect_filter_to_camera(id));
  ASSERT_TRUE(fm_->connect_filter_to_output(id));
  const GLuint camera = camera_texture(16, 8, 10, 20, 30);
  fm_->update_source_texture(camera, 16, 8, ae::NO_ROTATION);
  fm_->render(1);
  glDeleteTextures(1, &camera);
  EXPECT_EQ(updates, 0);
  // No framebuffer exists yet: creating the filter does not make one, and the disabled pass did
  // not either.
  EXPECT_EQ(engine->engine_framebuffer(), nullptr);

  // A size's fractions are cut off.
  ASSERT_TRUE(fm_->update_property_vec2(id, "framebuffer_size", ae::ARVec2(640.9f, 360.2f)));
  EXPECT_EQ(engine->engine_width(), 640);
  EXPECT_EQ(engine->engine_height(), 360);
}

TEST_F(LuaCaseTest, AnEngineSizeWithoutAreaSkipsThePassInsteadOfDrawingIntoNoFramebuffer) {
  const std::string id = fm_->create_filter("EngineFilter", "globalEngineFilter", true);
  auto* engine = dynamic_cast<ae::EngineFilter*>(fm_->get_filter_by_id(id));
  ASSERT_NE(engine, nullptr);
  int updates = 0;
  controller_->add_application_with_name("a")->start();
  controller_->engine_callback().running_update = [&] { ++updates; };
  ASSERT_TRUE(fm_->connect_filter_to_camera(id));
  ASSERT_TRUE(fm_->connect_filter_to_output(id));
  // Enabled here so that the size is the only thing left that can stop the pass.
  engine->set_is_enable(1);
  // A negative side is kept (only a zero side takes the frame's size), and no
  // framebuffer can be made for it.
  ASSERT_TRUE(fm_->update_property_vec2(id, "framebuffer_size", ae::ARVec2(-16.0f, 8.0f)));
  const GLuint camera = camera_texture(16, 8, 10, 20, 30);
  fm_->update_source_texture(camera, 16, 8, ae::NO_ROTATION);
  fm_->render(1);
  EXPECT_EQ(engine->engine_width(), -16);
  EXPECT_EQ(engine->engine_framebuffer(), nullptr);
  // The callback is skipped along with the framebuffer; otherwise the engine would draw into
  // whatever target happened to be bound.
  EXPECT_EQ(updates, 0);

  // A size with an area makes the framebuffer at the next frame.
  ASSERT_TRUE(fm_->update_property_vec2(id, "framebuffer_size", ae::ARVec2(16.0f, 8.0f)));
  // The same texture serves both frames, so it may be deleted only after the second render.
  fm_->update_source_texture(camera, 16, 8, ae::NO_ROTATION);
  fm_->render(2);
  glDeleteTextures(1, &camera);
  EXPECT_NE(engine->engine_framebuffer(), nullptr);
  // Exactly one, from the second frame: the filter recovers from the bad size without being
  // created or enabled again.
  EXPECT_EQ(updates, 1);
}

}  // namespace
