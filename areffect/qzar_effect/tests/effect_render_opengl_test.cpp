#include "areffect/qzar_effect/effect_render_opengl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "areffect/qzar_effect/effect_gl_context.h"
#include "areffect/render/base/context.h"
#include "areffect/render/gl/texture_object.h"
#include "areffect/render/manager/filter_manager.h"
#include "platform/gl/gl_context.h"

namespace {

using qzar::EffectGLContext;
using qzar::EffectRenderOpengl;

// A real context and a one-filter pipeline (camera, copy, output texture).
class EffectRenderOpenglTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gl_ = EffectGLContext::create_opengl_context();
    ae::ContextDispatcher::get_instance();
    ae::Context::get_instance()->purge();
    qzar::reset_read_back_state();
  }
  void TearDown() override {
    ae::FilterManager::release_instance();
    ae::Context::get_instance()->purge();
    ae::Context::get_instance()->clear_active_program();
    gl_.reset();
  }

  void make_pipeline(int w, int h) {
    ae::FilterManager* fm = ae::FilterManager::get_instance();
    fm->create_input_source(ae::SOURCE_TYPE_CAMERA, ae::NO_ROTATION, 0);
    const std::string copy = fm->create_filter("Tex2DFilter", "copy", false);
    ASSERT_FALSE(copy.empty());
    ASSERT_TRUE(fm->connect_filter_to_camera(copy));
    ASSERT_TRUE(fm->connect_filter_to_output(copy));
    auto ta = ae::TextureObject::_s_default_texture_attributes;
    ae::TextureObject* out = ae::Context::get_instance()->texture_cache()->fetch_object(w, h, &ta);
    const std::string target =
        fm->create_output_target(out, ae::NO_ROTATION, ae::FILL_MODE_STRETCH);
    ASSERT_FALSE(target.empty());
    fm->set_output_target_size_by_addr(target, w, h);
    out->release(true);
  }

  std::unique_ptr<velacord::platform::gl::GLContext> gl_;
  double now_ms_ = 1000;
};

std::vector<uint8_t> pattern(int w, int h, int bpp) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * bpp);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i * 37 + 11) % 251);
  if (bpp == 4)
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  return px;
}

void expect_close(const uint8_t* got, const std::vector<uint8_t>& want, const char* what) {
  ASSERT_NE(got, nullptr) << what;
  int off = 0;
  for (size_t i = 0; i < want.size(); ++i)
    if (std::abs(int(got[i]) - int(want[i])) > 1 && off++ < 5)
      ADD_FAILURE() << what << ": byte " << i << " is " << int(got[i]) << ", want " << int(want[i]);
}

TEST_F(EffectRenderOpenglTest, RgbaFamilyFramesComeBackInTheirOwnOrder) {
  // 5 pixels a row: 3-byte rows of 15 bytes are not a multiple of 4.
  constexpr int kW = 5, kH = 3;
  make_pipeline(kW, kH);
  EffectRenderOpengl render(kW, kH, [this] { return now_ms_; });
  struct Case {
    int code;
    int bpp;
  };
  for (const Case c : {Case{1, 4}, Case{3, 4}, Case{7, 3}, Case{8, 3}, Case{6, 4}, Case{9, 4}}) {
    now_ms_ += 200;  // a pause before each: the frame answers itself
    const std::vector<uint8_t> frame = pattern(kW, kH, c.bpp);
    EXPECT_EQ(EffectRenderOpengl::bytes_per_pixel(c.code), c.bpp);
    const uint8_t* back = render.update_render(frame.data(), c.code, kW, kH);
    expect_close(back, frame, ("code " + std::to_string(c.code)).c_str());
  }

  // BGRA really is read in BGRA order: a blue-only BGRA pixel stays blue-first.
  now_ms_ += 200;
  std::vector<uint8_t> blue(kW * kH * 4, 0);
  for (size_t i = 0; i < blue.size(); i += 4) blue[i] = 200, blue[i + 3] = 255;
  const uint8_t* back = render.update_render(blue.data(), 3, kW, kH);
  ASSERT_NE(back, nullptr);
  EXPECT_NEAR(back[0], 200, 1);
  EXPECT_EQ(back[2], 0);
  // And the same bytes as RGBA are red-first on the way back.
  now_ms_ += 200;
  back = render.update_render(blue.data(), 1, kW, kH);
  EXPECT_NEAR(back[0], 200, 1);
  EXPECT_EQ(back[2], 0);
}

TEST_F(EffectRenderOpenglTest, Nv12IsUploadedAsTwoPlanes) {
  constexpr int kW = 8, kH = 4;
  make_pipeline(kW, kH);
  EffectRenderOpengl render(kW, kH, [this] { return now_ms_; });
  for (uint8_t y : {uint8_t(60), uint8_t(200)}) {
    now_ms_ += 200;
    std::vector<uint8_t> nv12(kW * kH + kW * kH / 2, 128);
    std::fill(nv12.begin(), nv12.begin() + kW * kH, y);
    const uint8_t* back = render.update_render(nv12.data(), 0, kW, kH);
    ASSERT_NE(back, nullptr);
    // Neutral chroma: a grey as bright as the luma (video or full range).
    for (int i = 0; i < kW * kH; ++i) {
      EXPECT_NEAR(back[4 * i], back[4 * i + 1], 3) << int(y);
      EXPECT_NEAR(back[4 * i + 1], back[4 * i + 2], 3) << int(y);
    }
    EXPECT_NEAR(back[0], y, 20) << int(y);
  }
}

TEST_F(EffectRenderOpenglTest, SteadyFramesAreAnsweredOneFrameLate) {
  constexpr int kW = 4, kH = 4;
  make_pipeline(kW, kH);
  EffectRenderOpengl render(kW, kH, [this] { return now_ms_; });
  auto frame = [&](uint8_t v) { return std::vector<uint8_t>(kW * kH * 4, v); };
  std::vector<int> answered;
  for (uint8_t v : {uint8_t(10), uint8_t(20), uint8_t(30), uint8_t(40)}) {
    const std::vector<uint8_t> px = frame(v);
    const uint8_t* back = render.update_render(px.data(), 1, kW, kH);
    ASSERT_NE(back, nullptr);
    answered.push_back(back[0]);
    now_ms_ += 30;
  }
  EXPECT_EQ(answered, (std::vector<int>{10, 20, 20, 30}));

  // 100 ms later the frame answers with its own picture.
  now_ms_ += 70;
  const std::vector<uint8_t> px = frame(50);
  const uint8_t* back = render.update_render(px.data(), 1, kW, kH);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back[0], 50);
}

TEST_F(EffectRenderOpenglTest, APipelineWithoutOutputAnswersNone) {
  ae::FilterManager* fm = ae::FilterManager::get_instance();
  fm->create_input_source(ae::SOURCE_TYPE_CAMERA, ae::NO_ROTATION, 0);
  EffectRenderOpengl render(4, 4, [this] { return now_ms_; });
  std::vector<uint8_t> px(4 * 4 * 4, 9);
  EXPECT_EQ(render.update_render(px.data(), 1, 4, 4), nullptr);
  EXPECT_EQ(render.update_render(nullptr, 1, 4, 4), nullptr);
  render.release();
}

TEST_F(EffectRenderOpenglTest, ContextsAreMadeCurrentOnlyWhenNeeded) {
  using velacord::platform::gl::GLContext;
  EXPECT_EQ(GLContext::current(), gl_.get());
  std::unique_ptr<GLContext> other;
  EffectGLContext::set_opengl_contetxt(other);  // empty: a new one, current
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(GLContext::current(), other.get());
  EffectGLContext::set_opengl_contetxt(gl_);
  EXPECT_EQ(GLContext::current(), gl_.get());
  EffectGLContext::set_opengl_contetxt(gl_);
  EXPECT_EQ(GLContext::current(), gl_.get());
  other.reset();
  EXPECT_EQ(GLContext::current(), gl_.get());
}

}  // namespace
