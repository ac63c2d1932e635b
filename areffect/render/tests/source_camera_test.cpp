/*
 * Feeds camera frames through SourceCamera and checks what its targets receive, then drives the
 * cache ring on its own. NV12 planes are converted to RGBA by the YUV filter and kept in a cached
 * texture, while an RGBA texture is passed on directly. Frame data is set first and update_targets
 * then delivers it. Targets are detached from the camera before they are released.
 */
#include "areffect/render/source/source_camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "areffect/render/base/context.h"
#include "areffect/render/filter/utility_filters.h"
#include "areffect/render/gl/framebuffer_object.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/texture_object.h"
#include "gl_test_context.h"

namespace {

using ae::TextureObject;

// Stands in as the last stage of the chain: it attaches the incoming texture to a framebuffer and
// reads its pixels back, so a test can inspect bytes that exist only on the GPU.
struct Grab : ae::Target {
  Grab() : Target(1) {}
  void update(int64_t time) override {
    TextureObject* t = inputs_.begin()->second.texture;
    texture = t;
    width = t->width;
    height = t->height;
    auto fa = ae::FramebufferObject::_s_default_framebuffer_attributes;
    auto* fb = ae::Context::get_instance()->framebuffer_cache()->fetch_object(0, 0, &fa);
    fb->bind_texture(t);
    fb->active();
    pixels.resize(static_cast<size_t>(width * height * 4));
    // With a pack alignment of 1 the rows follow each other without padding, so pixel i starts at
    // byte i * 4.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    fb->inactive();
    fb->release(true);
    ++frames;
    Target::update(time);
  }
  TextureObject* texture = nullptr;
  int width = 0, height = 0, frames = 0;
  std::vector<unsigned char> pixels;
};

class SourceCameraTest : public GLTest {};

TEST_F(SourceCameraTest, AnNv12FrameArrivesAsRgba) {
  constexpr int w = 8, h = 4;
  std::vector<unsigned char> luma(w * h);
  // Luma climbs from 30 to 216 in steps of 6, so each pixel has its own value and a flipped or
  // shifted image would show.
  for (int i = 0; i < w * h; ++i) luma[static_cast<size_t>(i)] = static_cast<unsigned char>(30 + i * 6);
  // One U, V pair per 2 × 2 block, flat so filtering changes nothing.
  std::vector<unsigned char> chroma((w / 2) * (h / 2) * 2);
  for (size_t i = 0; i < chroma.size(); i += 2) chroma[i] = 90, chroma[i + 1] = 170;
  ae::SourceCamera* camera = ae::SourceCamera::create();
  auto* grab = new Grab();
  camera->add_target(grab);
  camera->set_frame_data(luma.data(), chroma.data(), w, h, ae::NO_ROTATION);
  camera->update_targets(3);
  ASSERT_EQ(grab->frames, 1);
  ASSERT_EQ(grab->width, w);
  int worst = 0;
  for (int i = 0; i < w * h; ++i) {
    // Limited-range YUV, where luma 16 is black. For the first pixel y is 14/255 and red is 1.164
    // × 14 + 1.596 × 42.5 = 84 on the 0 to 255 scale; green and blue come out negative and are
    // clamped to 0.
    const double y = luma[static_cast<size_t>(i)] / 255.0 - 16.0 / 255.0;
    const double u = 90 / 255.0 - 0.5;
    const double v = 170 / 255.0 - 0.5;
    const double rgb[3] = {1.164 * y + 1.596 * v, 1.164 * y - 0.392 * u - 0.813 * v,
                           1.164 * y + 2.017 * u};
    for (int c = 0; c < 3; ++c) {
      const int want = static_cast<int>(std::lround(std::clamp(rgb[c], 0.0, 1.0) * 255));
      worst = std::max(worst, std::abs(grab->pixels[static_cast<size_t>(i * 4 + c)] - want));
    }
  }
  // Two steps out of 255 allow for rounding in the shader and in the 8-bit target.
  EXPECT_LE(worst, 2);
  // The frame is the YUV filter's cached texture; it stays for the next one.
  EXPECT_EQ(grab->texture, camera->yuv_filter()->get_texture_at_index(0));
  TextureObject* first = grab->texture;
  // No new frame data was set, yet the target is updated again and gets the same texture object.
  camera->update_targets(4);
  EXPECT_EQ(grab->texture, first);

  // An RGBA texture after the planes goes to the targets as it is.
  GLuint rgba = 0;
  glGenTextures(1, &rgba);
  glBindTexture(GL_TEXTURE_2D, rgba);
  std::vector<unsigned char> px(w * h * 4, 77);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // The texture has no mipmaps, and GL's default minifying filter would make it incomplete for
  // sampling.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  camera->set_rgba_texture(rgba, w, h, ae::NO_ROTATION);
  camera->update_targets(5);
  EXPECT_EQ(grab->texture, camera->get_texture_object());
  EXPECT_EQ(grab->texture->get_texture(), rgba);
  EXPECT_EQ(grab->pixels[0], 77);
  camera->remove_all_targets();
  grab->release();
  camera->release();
  EXPECT_EQ(glIsTexture(rgba), GL_TRUE);  // a caller's texture is never deleted
  glDeleteTextures(1, &rgba);
}

// Halving is integer division: 641 × 481 gives chroma of 320 × 240, and the chroma buffer is sized
// to match.
TEST_F(SourceCameraTest, OddSizesHalveTheChromaAndANewSizeRemakesTheRing) {
  ae::SourceCamera* camera = ae::SourceCamera::create();
  std::vector<unsigned char> luma(641 * 481, 100);
  std::vector<unsigned char> chroma(320 * 240 * 2, 128);
  camera->set_frame_data(luma.data(), chroma.data(), 641, 481, ae::NO_ROTATION);
  EXPECT_EQ(camera->chroma_texture()->width, 320);
  EXPECT_EQ(camera->chroma_texture()->height, 240);
  auto* grab = new Grab();
  camera->add_target(grab);
  camera->update_targets(1);
  EXPECT_EQ(grab->width, 641);
  std::vector<unsigned char> small(16 * 8, 100);
  std::vector<unsigned char> small_chroma(8 * 4 * 2, 128);
  camera->set_frame_data(small.data(), small_chroma.data(), 16, 8, ae::NO_ROTATION);
  camera->update_targets(2);
  EXPECT_EQ(grab->width, 16);  // the slot was marked and remade at the new size
  camera->remove_all_targets();
  grab->release();
  camera->release();
}

TEST_F(SourceCameraTest, TheCacheRingRotatesAndFindsFramesByTime) {
  ae::TexCacheFilter* ring = ae::TexCacheFilter::create(3);
  ASSERT_NE(ring, nullptr);
  auto a = TextureObject::_s_default_texture_attributes;
  TextureObject* t = ae::Context::get_instance()->texture_cache()->fetch_object(4, 4, &a);
  std::vector<int> slots;
  for (int frame = 1; frame <= 5; ++frame) {
    ring->set_input_texture_object(t, ae::NO_ROTATION, 0);
    ring->update(frame * 100);
    slots.push_back(ring->cache_index());
  }
  // Writing starts at slot 0 and wraps after the third frame, so frames 4 and 5 replace 1 and 2.
  EXPECT_EQ(slots, (std::vector<int>{0, 1, 2, 0, 1}));
  // Index -1 wraps to the last slot, number 2, which still holds the frame stamped 300.
  EXPECT_EQ(ring->get_texture_at_index(-1)->get_timestamp(), 300);
  // Slots now hold 400, 500, 300.
  EXPECT_EQ(ring->get_texture_by_pts(350)->get_timestamp(), 400);
  // A look-up by time returns the earliest frame at or after the given time: 350 finds 400, and
  // past 500 there is none, hence null.
  EXPECT_EQ(ring->get_texture_by_pts(501), nullptr);
  // Counts the frames up to the given time: 300 and 400 are not later than 450, 500 is.
  EXPECT_EQ(ring->get_valid_cache_size(450), 2);
  // Resizing empties slot 0 and restarts the rotation, so the next frame goes to slot 0 again.
  ring->resize_cache_count(2);
  EXPECT_EQ(ring->get_texture_at_index(0), nullptr);
  ring->set_input_texture_object(t, ae::NO_ROTATION, 0);
  ring->update(900);
  EXPECT_EQ(ring->cache_index(), 0);
  EXPECT_EQ(ring->get_valid_cache_size(1000), 2);
  // A ring asked for no slots keeps one: the slot numbers are taken modulo
  // the count.
  ring->resize_cache_count(0);
  ring->set_input_texture_object(t, ae::NO_ROTATION, 0);
  ring->update(1100);
  EXPECT_EQ(ring->cache_index(), 0);
  // Index 5 modulo one slot is 0, so it finds the only frame.
  ASSERT_NE(ring->get_texture_at_index(5), nullptr);
  EXPECT_EQ(ring->get_texture_at_index(5)->get_timestamp(), 1100);
  ring->release();
  t->release(true);
}

}  // namespace
