/*
 * Checks when a SourceTexture shows the frames it caches, and which timestamp travels with them.
 * Without sync, an update delivers the copy made on the update before; with sync, a frame is
 * chosen by its pts. Requests to switch sync on or off take effect at the next update_targets.
 * Textures given to a source stay the test's property, so the test deletes them itself.
 */
#include "areffect/render/source/source_texture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "areffect/render/base/context.h"
#include "areffect/render/filter/utility_filters.h"
#include "areffect/render/gl/gl_api.h"
#include "areffect/render/gl/texture_object.h"
#include "gl_test_context.h"

namespace {

using ae::TextureObject;

// Records two times per update, the stamp on the cached texture and the time passed along, since a
// delayed frame makes them differ.
struct Seen : ae::Target {
  Seen() : Target(1) {}
  void update(int64_t time) override {
    stamps.push_back(inputs_.begin()->second.texture->get_timestamp());
    times.push_back(time);
    Target::update(time);
  }
  std::vector<int64_t> stamps;
  std::vector<int64_t> times;
};

class SourceTextureTest : public GLTest {
 protected:
  // Returns a texture filled with 60 in each byte; the caller owns the name and must delete it.
  GLuint make_texture(int w, int h) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    std::vector<unsigned char> px(static_cast<size_t>(w * h * 4), 60);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
  }
};

TEST_F(SourceTextureTest, WithoutSyncEachFrameShowsThePreviousCopy) {
  const GLuint name = make_texture(8, 8);
  auto* source = new ae::SourceTexture(ae::NO_ROTATION, 1, 0);
  auto* seen = new Seen();
  source->add_target(seen);
  source->set_texture_id(name, 8, 8, GL_TEXTURE_2D);
  EXPECT_EQ(source->get_texture_id(), name);
  source->update_targets(100);
  EXPECT_TRUE(seen->stamps.empty());  // the first frame shows nothing
  source->update_targets(200);
  source->update_targets(300);
  // The update at 200 shows the copy stamped 100, and the one at 300 shows the copy stamped 200.
  EXPECT_EQ(seen->stamps, (std::vector<int64_t>{100, 200}));
  EXPECT_EQ(seen->times, (std::vector<int64_t>{200, 300}));  // shown at the new pts
  source->remove_all_targets();
  seen->release();
  source->release();
  EXPECT_EQ(glIsTexture(name), GL_TRUE);
  glDeleteTextures(1, &name);
}

TEST_F(SourceTextureTest, SyncSwitchesWaitForTheNextFrame) {
  auto* source = new ae::SourceTexture(ae::NO_ROTATION, 1, 2);
  source->active_sync_frame(0);
  source->active_sync_frame(0);  // twice is once
  EXPECT_FALSE(source->sync_mode());
  source->set_pts_param(55);  // not synchronised yet: ignored
  // -1 means that no pts has been set. The value 55 is dropped while sync is merely requested, and
  // must be sent again after the next update.
  EXPECT_EQ(source->current_pts(), -1);
  source->update_targets(1);
  EXPECT_TRUE(source->sync_mode());
  source->set_pts_param(55);
  EXPECT_EQ(source->current_pts(), 55);
  source->deactive_sync_frame();
  EXPECT_TRUE(source->sync_mode());
  source->update_targets(2);
  EXPECT_FALSE(source->sync_mode());
  source->release();
}

TEST_F(SourceTextureTest, AnAbsoluteSyncSourceWithoutLiveReadersNeverWaits) {
  const GLuint name = make_texture(4, 4);
  auto* source = new ae::SourceAbsoluteSync(ae::NO_ROTATION, 1, 1);
  EXPECT_TRUE(source->sync_mode());
  auto* seen = new Seen();
  source->add_target(seen);
  source->set_texture_id(name, 4, 4, GL_TEXTURE_2D);
  // The frame is stamped with the source's own clock in milliseconds, the time base it works in.
  const int64_t now = ae::SourceAbsoluteSync::get_system_time_in_ms();
  const auto start = std::chrono::steady_clock::now();
  source->update_targets(now);
  // A generous limit: it catches a real wait without failing on a slow machine. steady_clock is
  // used so that a change of the system time cannot disturb the measurement.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  // pts is -1: the one cached frame (stamped now) is at or after it.
  ASSERT_EQ(seen->stamps.size(), 1u);
  EXPECT_EQ(seen->stamps[0], now);
  source->remove_all_targets();
  seen->release();
  source->release();
  glDeleteTextures(1, &name);
}

}  // namespace
