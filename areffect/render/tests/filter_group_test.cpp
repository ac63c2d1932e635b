/*
 * Runs a FilterGroup between a source and a capturing target, and checks which members draw, how
 * often the update callback is heard and what the target receives. A frame goes from feed through
 * camera_ to the group, along the chain to its terminal filter, and from there to the targets
 * added to the group. The tests own the filters they make and release them after the group.
 */
#include "areffect/render/filter/filter_group.h"

#include <gtest/gtest.h>

#include <vector>

#include "areffect/render/base/context.h"
#include "areffect/render/gl/texture_object.h"
#include "gl_capture.h"
#include "gl_test_context.h"

namespace {

using ae::Filter;
using ae::FilterGroup;
using ae::TextureObject;

struct Counter : ae::OnUpdatedCallback {
  void on_updated() override { ++count; }
  int count = 0;
};

// A copy pass that counts its frames.
struct CountingCopy : Filter {
  static CountingCopy* make() {
    auto* f = new CountingCopy();
    f->init_with_fragment_shader_string(Filter::k_default_fragment_shader, 1);
    return f;
  }
  void update(int64_t time) override {
    ++frames;
    Filter::update(time);
  }
  int frames = 0;
};

// Gives the tests one 8 × 4 input texture, red 200 and opaque, and a source to push it through.
// The texture comes from the context's cache, so the base SetUp has to run first, and TearDown
// gives it back before the base TearDown.
class FilterGroupTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    auto attrs = TextureObject::_s_default_texture_attributes;
    input_ = ae::Context::get_instance()->texture_cache()->fetch_object(8, 4, &attrs);
    std::vector<unsigned char> px(8 * 4 * 4, 0);
    for (size_t i = 0; i < px.size(); i += 4) px[i] = 200, px[i + 3] = 255;
    input_->upload_pixels(px.data());
    input_->get_texture();
  }
  void TearDown() override {
    input_->release(true);
    GLTest::TearDown();
  }
  // The source lets go of the previous frame's texture first, so one test can feed several frames
  // with the same input_.
  void feed(int64_t time) {
    camera_.release_texture_object(true);
    camera_.set_texture_object(input_, ae::NO_ROTATION);
    camera_.update_targets(time);
  }

  ae::Source camera_;
  TextureObject* input_ = nullptr;
};

TEST_F(FilterGroupTest, MembersRunAndTheProducersHearOnceAfterTheLast) {
  FilterGroup* group = FilterGroup::create();
  ASSERT_NE(group, nullptr);
  CountingCopy* a = CountingCopy::make();
  CountingCopy* b = CountingCopy::make();
  CountingCopy* c = CountingCopy::make();
  for (Filter* f : {static_cast<Filter*>(a), static_cast<Filter*>(b), static_cast<Filter*>(c)}) {
    group->add_filter(f);
  }
  // Present or none: ignored.
  group->add_filter(b);
  group->add_filter(nullptr);
  EXPECT_EQ(group->get_filters().size(), 3u);
  // The filters were added without links between them. The group chains them in the order of
  // adding, which makes the last one the terminal and the holder of the group's targets.
  EXPECT_EQ(group->terminal_filter(), c);
  auto* capture = new ae_test::Capture();
  group->add_target(capture);
  EXPECT_TRUE(c->has_target(capture));
  EXPECT_TRUE(group->has_target(capture));
  EXPECT_EQ(&group->get_targets(), &c->get_targets());
  camera_.add_target(group);
  Counter heard;
  group->add_on_updated_callback(&heard);

  feed(1);
  EXPECT_EQ(a->frames, 1);
  EXPECT_EQ(b->frames, 1);
  EXPECT_EQ(c->frames, 1);
  EXPECT_EQ(heard.count, 1);
  EXPECT_EQ(camera_.pending_updates(), 0);
  EXPECT_EQ(group->get_texture_object(), nullptr);  // the kept input went with the frame
  ASSERT_EQ(capture->frames, 1);
  EXPECT_NEAR(capture->pixels[0], 200, 1);

  group->remove_filter(b);
  EXPECT_FALSE(group->has_filter(b));
  camera_.remove_all_targets();
  group->remove_all_targets();
  // The counter is a local, so the group must drop its pointer before the test returns.
  group->remove_on_updated_callback(&heard);
  group->release();
  for (Filter* f : {static_cast<Filter*>(a), static_cast<Filter*>(b), static_cast<Filter*>(c)}) {
    f->release();
  }
  capture->release();
}

TEST_F(FilterGroupTest, ADisabledGroupHandsItsInputToTheTerminalAlone) {
  FilterGroup* group = FilterGroup::create();
  CountingCopy* first = CountingCopy::make();
  CountingCopy* last = CountingCopy::make();
  first->add_target(last);
  group->add_filter(first);  // the chain as it stands: first → last
  EXPECT_EQ(group->terminal_filter(), last);
  auto* capture = new ae_test::Capture();
  group->add_target(capture);
  camera_.add_target(group);
  Counter heard;
  group->add_on_updated_callback(&heard);

  ASSERT_TRUE(group->set_property("is_enable", 0));
  EXPECT_FALSE(group->is_enable());
  EXPECT_FALSE(last->is_enable());
  feed(2);
  EXPECT_EQ(first->frames, 0);
  EXPECT_EQ(last->frames, 1);
  ASSERT_EQ(capture->frames, 1);
  // The terminal ran once, yet the capture got the input texture itself: a disabled filter passes
  // its input on instead of drawing a copy. After enabling, the capture gets a different texture.
  EXPECT_EQ(capture->texture, input_);
  // The terminal is no member, yet the frame ends: the producers hear of it once.
  EXPECT_EQ(heard.count, 1);
  EXPECT_EQ(camera_.pending_updates(), 0);
  EXPECT_EQ(group->get_texture_object(), nullptr);

  group->set_property("is_enable", 1);
  feed(3);
  EXPECT_EQ(first->frames, 1);
  EXPECT_EQ(last->frames, 2);
  EXPECT_EQ(heard.count, 2);
  EXPECT_NE(capture->texture, input_);

  camera_.remove_all_targets();
  group->remove_all_targets();
  first->remove_all_targets();
  group->remove_on_updated_callback(&heard);
  group->release();
  first->release();
  last->release();
  capture->release();
}

TEST_F(FilterGroupTest, AnEmptyGroupIsAlwaysPreparedAndForwardsNothing) {
  FilterGroup* group = FilterGroup::create();
  EXPECT_TRUE(group->is_prepared());
  auto* capture = new ae_test::Capture();
  EXPECT_EQ(group->add_target(capture), nullptr);
  EXPECT_FALSE(group->has_target(capture));
  EXPECT_TRUE(group->get_targets().empty());
  group->update(5);
  EXPECT_EQ(group->pending_updates(), 0);
  group->set_property("is_enable", 0);
  group->update(6);  // no terminal: nothing to pass on
  EXPECT_EQ(capture->frames, 0);

  // A group made from a list takes its members without listening to them.
  CountingCopy* a = CountingCopy::make();
  FilterGroup* listed = FilterGroup::create({a});
  ASSERT_NE(listed, nullptr);
  EXPECT_TRUE(listed->has_filter(a));
  EXPECT_EQ(listed->terminal_filter(), a);
  // One reference is the creator's and one the group's; releasing the group gives back just its
  // own.
  EXPECT_EQ(a->get_reference_count(), 2);
  listed->release();
  EXPECT_EQ(a->get_reference_count(), 1);
  a->release();
  group->release();
  capture->release();
}

// The terminal is the end of the chain however long it is; a chain that
// comes back onto itself ends at the last filter before the repeat.
TEST_F(FilterGroupTest, TheTerminalEndsAChainOfAnyLength) {
  std::vector<Filter*> chain;
  for (int i = 0; i < 5000; ++i) chain.push_back(new Filter());
  for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i]->add_target(chain[i + 1]);
  FilterGroup* group = FilterGroup::create();
  group->add_filter(chain[0]);
  EXPECT_EQ(group->terminal_filter(), chain.back());
  // The last filter now feeds number 2500, which closes a loop. After chain[1] is added, the
  // search for the end runs up to 4999 and stops there, since the next step would return to a
  // filter already passed.
  chain.back()->add_target(chain[2500]);
  group->add_filter(chain[1]);
  EXPECT_EQ(group->terminal_filter(), chain.back());
  group->release();
  // All links are cut before the first release, so that no filter in the loop is still tied to
  // another one when it goes.
  for (Filter* f : chain) f->remove_all_targets();
  for (Filter* f : chain) f->release();
}

}  // namespace
