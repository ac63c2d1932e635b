#include "areffect/render/node/node.h"

#include <gtest/gtest.h>

#include "areffect/render/gl/texture_object.h"

namespace {

using ae::Source;
using ae::Target;
using ae::TextureObject;

// Textures that never reach GL: released for good at their last reference.
TextureObject* plain_texture(int w, int h) {
  return TextureObject::create(w, h, nullptr);
}

struct CountingTarget : Target {
  explicit CountingTarget(int required) : Target(required) {}
  void update(int64_t time) override {
    ++updates;
    last_time = time;
    Target::update(time);
  }
  int updates = 0;
  int64_t last_time = 0;
};

struct Filterish : Source, Target {
  Filterish() : Target(1) {}
};

TEST(NodeTest, AttachingTwiceKeepsOneEntryAndOneReference) {
  Source source;
  auto* t = new CountingTarget(1);
  EXPECT_EQ(source.add_target(t), nullptr);  // not a source itself
  source.add_target(t, 3);
  EXPECT_EQ(t->get_reference_count(), 2);
  EXPECT_EQ(source.get_targets().at(t), 0);  // kept its first index
  EXPECT_EQ(t->get_next_available_texture_index(), 1);
  source.remove_target(t, false);  // keeps its reference and registration
  EXPECT_FALSE(source.has_target(t));
  EXPECT_EQ(t->get_reference_count(), 2);
  source.add_target(t);  // attached anew: one more reference
  EXPECT_EQ(t->get_reference_count(), 3);
  source.remove_target(t, true);
  EXPECT_EQ(t->get_reference_count(), 2);
  EXPECT_EQ(t->get_next_available_texture_index(), 0);
  source.remove_target(nullptr, true);
  EXPECT_EQ(source.add_target(nullptr), nullptr);
  t->release();  // the one the detach without release left
  t->release();
}

TEST(NodeTest, TheSecondSourceGetsIndexOneAndFiltersChain) {
  Source a, b;
  auto* f = new Filterish();
  EXPECT_EQ(a.add_target(f), f);
  b.add_target(f);
  EXPECT_EQ(a.get_targets().at(f), 0);
  EXPECT_EQ(b.get_targets().at(f), 1);
  a.remove_all_targets();
  b.remove_all_targets();
  EXPECT_EQ(f->get_reference_count(), 1);
  f->release();
}

TEST(NodeTest, AFrameGoesToPreparedTargetsAndComesBackConsumed) {
  Source source;
  TextureObject* frame = plain_texture(640, 480);
  source.set_texture_object(frame, ae::ROTATE_RIGHT);
  frame->release(false);  // the source holds the only reference now
  EXPECT_EQ(source.get_rotated_texture_width(), 480);
  EXPECT_EQ(source.get_rotated_texture_height(), 640);
  auto* one = new CountingTarget(1);
  auto* two = new CountingTarget(2);
  source.add_target(one);
  source.add_target(two);
  source.update_targets(7);
  EXPECT_EQ(one->updates, 1);
  EXPECT_EQ(one->last_time, 7);
  EXPECT_EQ(two->updates, 0);  // one input of two
  EXPECT_EQ(source.pending_updates(), 1);  // `one` reported, `two` did not
  EXPECT_FALSE(one->is_prepared());  // its input went back after the update
  EXPECT_TRUE(two->inputs().at(0).texture == frame);
  EXPECT_EQ(frame->get_reference_count(), 2);  // the source's and two's input

  // A kept input counts as present and survives the update.
  TextureObject* lut = plain_texture(4, 4);
  two->set_input_texture_object(lut, true, ae::NO_ROTATION, 1);
  lut->release(false);
  EXPECT_TRUE(two->is_prepared());
  EXPECT_TRUE(source.proceed(true, 8));
  EXPECT_EQ(two->updates, 1);
  EXPECT_TRUE(two->inputs().at(1).texture == lut);
  EXPECT_EQ(two->inputs().at(0).texture, nullptr);
  EXPECT_EQ(source.pending_updates(), 0);
  EXPECT_TRUE(source.proceed(false, 9));
  EXPECT_EQ(one->updates, 2);  // from the frame before, not this one

  // Setting the same texture again at an input keeps it alive.
  two->set_input_texture_object(lut, true, ae::NO_ROTATION, 1);
  EXPECT_EQ(lut->get_reference_count(), 1);
  EXPECT_EQ(lut->width, 4);
  source.remove_all_targets();
  one->release();
  two->release();
}

TEST(NodeTest, RotationsThatSwapTheSize) {
  Source source;
  EXPECT_EQ(source.get_rotated_texture_width(), 0);
  TextureObject* t = plain_texture(640, 480);
  for (int r = 0; r < 8; ++r) {
    source.set_texture_object(t, static_cast<ae::RotationMode>(r));
    const bool swapped = r == 1 || r == 2 || r == 5 || r == 6;
    EXPECT_EQ(source.get_rotated_texture_width(), swapped ? 480 : 640) << r;
  }
  // Setting the held texture again takes no reference the source would keep.
  EXPECT_EQ(t->get_reference_count(), 2);
  source.release_texture_object(false);
  EXPECT_EQ(source.get_texture_object(), nullptr);
  EXPECT_EQ(t->get_reference_count(), 1);
  t->release(false);
}

}  // namespace
