#include "areffect/filters/track_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "areffect/filters/tests/reference/sampling.h"
#include "areffect/filters/tests/reference/track_reference.h"
#include "areffect/render/tests/gl_capture.h"
#include "areffect/render/tests/gl_test_context.h"

namespace {

using ae::TextureObject;
using ae::TrackFilter;
using ae::Vector2;
using ae_reference::TrackStroke;

// An alpha mask as a grey picture to look at.
ae_reference::Picture as_picture(const std::vector<unsigned char>& alpha, int w, int h) {
  ae_reference::Picture p;
  p.width = w, p.height = h;
  for (const unsigned char a : alpha) p.rgba.insert(p.rgba.end(), {a, a, a, 255});
  return p;
}

class TrackFilterTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    track_ = TrackFilter::create();
    ASSERT_NE(track_, nullptr);
    capture_ = new ae_test::Capture();
    camera_.add_target(track_);
    track_->add_target(capture_);
    auto attrs = TextureObject::_s_default_texture_attributes;
    image_ = ae::Context::get_instance()->texture_cache()->fetch_object(64, 64, &attrs);
    std::vector<unsigned char> grey(64 * 64 * 4, 128);
    image_->upload_pixels(grey.data());
    image_->get_texture();
  }
  void TearDown() override {
    camera_.remove_all_targets();
    track_->remove_all_targets();
    track_->Source::release();
    capture_->release();
    image_->release(true);
    GLTest::TearDown();
  }
  // One frame; the mask's alpha as drawn.
  std::vector<unsigned char> draw() {
    camera_.release_texture_object(true);
    camera_.set_texture_object(image_, ae::NO_ROTATION);
    camera_.update_targets(++time_);
    std::vector<unsigned char> alpha;
    for (size_t i = 3; i < capture_->pixels.size(); i += 4) alpha.push_back(capture_->pixels[i]);
    return alpha;
  }
  // A touch at window pixels (x, y) and the stroke the next frame draws.
  TrackStroke move(float x, float y) {
    track_->set_property("u_curr_position", Vector2(x, y));
    const Vector2 c = track_->current_position(), l = track_->last_position();
    return {c.x, c.y, l.x, l.y, track_->touch_state()};
  }
  // Drawn and reference may differ only where the reference itself changes
  // within a pixel: on the rim of a dot or a segment.
  void expect_mask(const std::vector<unsigned char>& drawn, const std::vector<TrackStroke>& strokes,
                   const char* what) {
    const int w = track_->mask_width(), h = track_->mask_height();
    ASSERT_EQ(capture_->width, w);
    ASSERT_EQ(capture_->height, h);
    const auto reference = ae_reference::track_reference(w, h, track_->track_width(), strokes);
    int inside = 0, wrong = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const unsigned char r = reference[static_cast<size_t>(y * w + x)];
        inside += r != 0;
        if (drawn[static_cast<size_t>(y * w + x)] == r) continue;
        bool rim = false;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < w && ny < h &&
                reference[static_cast<size_t>(ny * w + nx)] != r)
              rim = true;
          }
        }
        wrong += !rim;
      }
    }
    EXPECT_EQ(wrong, 0) << what;
    bool draws = false;
    for (const TrackStroke& s : strokes) draws = draws || s.state != 0;
    if (draws) {
      EXPECT_GT(inside, 0) << what;
    }
    ae_reference::save_pictures(std::string("track_") + what, as_picture(drawn, w, h),
                                as_picture(drawn, w, h), as_picture(reference, w, h));
  }

  ae::Source camera_;
  TrackFilter* track_ = nullptr;
  ae_test::Capture* capture_ = nullptr;
  TextureObject* image_ = nullptr;
  int64_t time_ = 0;
};

TEST_F(TrackFilterTest, TheTrailBuildsUpFrameByFrame) {
  // The first frame clears the mask.
  expect_mask(draw(), {}, "first frame");
  std::vector<TrackStroke> strokes;
  // After a touch ends the first position only marks where the finger is.
  track_->set_property("touch_state", std::string("touch_end"));
  strokes.push_back(move(360, 400));
  EXPECT_EQ(track_->touch_state(), TrackFilter::TOUCH_IDLE);
  expect_mask(draw(), strokes, "first position");
  // The second draws both ends and the segment between them.
  strokes.push_back(move(200, 700));
  EXPECT_EQ(track_->touch_state(), TrackFilter::TOUCH_FIRST_MOVE);
  expect_mask(draw(), strokes, "first move");
  strokes.push_back(move(520, 980));
  EXPECT_EQ(track_->touch_state(), TrackFilter::TOUCH_MOVING);
  expect_mask(draw(), strokes, "moving");
  // The same position again leaves the mask as it was.
  strokes.push_back(move(520, 980));
  EXPECT_EQ(track_->touch_state(), TrackFilter::TOUCH_IDLE);
  expect_mask(draw(), strokes, "standing still");
  // Two moves between frames make one segment from where the last frame was.
  move(600, 300);
  strokes.push_back(move(150, 200));
  EXPECT_FLOAT_EQ(strokes.back().last_x, 520.0f / 720.0f);
  expect_mask(draw(), strokes, "two moves in a frame");
}

TEST_F(TrackFilterTest, PositionsAreLetterboxedIntoTheMask) {
  // A window of the mask's own aspect maps straight through.
  track_->set_property("u_curr_position", Vector2(180, 960));
  EXPECT_FLOAT_EQ(track_->current_position().x, 0.25f);
  EXPECT_FLOAT_EQ(track_->current_position().y, 0.75f);
  // A wider window squeezes x about the centre; a taller one y.
  struct {
    Vector2 screen, position, expected;
  } cases[] = {
      {{1280, 1280}, {0, 640}, {-0.5f * (640.0f / 360.0f) + 0.5f, 0.5f}},
      {{720, 1600}, {360, 0}, {0.5f, -0.5f * 1.25f + 0.5f}},
  };
  for (const auto& c : cases) {
    track_->set_property("screen_size", c.screen);
    track_->set_property("u_curr_position", c.position);
    EXPECT_NEAR(track_->current_position().x, c.expected.x, 1e-4) << c.screen.x;
    EXPECT_NEAR(track_->current_position().y, c.expected.y, 1e-4) << c.screen.y;
  }
  // Sizes at or below zero are ignored.
  track_->set_property("screen_size", Vector2(0, 500));
  track_->set_property("screen_size", Vector2(-5, -5));
  track_->set_property("u_curr_position", Vector2(360, 1200));
  EXPECT_NEAR(track_->current_position().y, 0.25f * 1.25f + 0.5f, 1e-4);
  // A size that is no number is ignored too; one past an int's range is
  // held at its largest.
  track_->set_property("screen_size", Vector2(std::nanf(""), 500));
  track_->set_property("u_curr_position", Vector2(360, 1200));
  EXPECT_NEAR(track_->current_position().y, 0.25f * 1.25f + 0.5f, 1e-4);
  track_->set_property("screen_size", Vector2(4e9f, 4e9f));
  track_->set_property("u_curr_position", Vector2(1073741824.0f, 1073741824.0f));
  EXPECT_NEAR(track_->current_position().x, 0.5f, 1e-4);
  EXPECT_NEAR(track_->current_position().y, 0.5f, 1e-4);
}

TEST_F(TrackFilterTest, TheClassIsCreatedByName) {
  ae::Filter* f = ae::Filter::create("TrackFilter");
  ASSERT_NE(f, nullptr);
  EXPECT_NE(dynamic_cast<TrackFilter*>(f), nullptr);
  f->Source::release();
}

}  // namespace
