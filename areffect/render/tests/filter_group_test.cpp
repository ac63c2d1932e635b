#include "areffect/render/filter/filter_group.h"

#include <gtest/gtest.h>

#include "areffect/render/filter/utility_filters.h"
#include "areffect/render/gl/texture_object.h"
#include "gl_test_context.h"

namespace {

using ae::Filter;
using ae::FilterGroup;

// Counts the signals a producer gets from its consumer.
struct Producer : ae::OnUpdatedCallback {
  void on_updated() override { ++signals; }
  int signals = 0;
};

// Records the texture each frame brings.
class Probe : public ae::Target {
 public:
  Probe() : ae::Target(1) {}
  void update(int64_t) override {
    const auto in = inputs_.find(0);
    received = in == inputs_.end() ? nullptr : in->second.texture;
    ++frames;
    un_prepare();
    notify_updated();
  }
  ae::TextureObject* received = nullptr;
  int frames = 0;
};

class FilterGroupTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    for (auto*& f : members_) f = ae::Tex2DFilter::create();
    auto ta = ae::TextureObject::_s_default_texture_attributes;
    input_ = ae::Context::get_instance()->texture_cache()->fetch_object(8, 8, &ta);
  }
  void TearDown() override {
    for (Filter* f : members_) f->Source::release();
    input_->release(true);
    GLTest::TearDown();
  }
  // a -> b -> c, then the group of all three.
  FilterGroup* chain_group() {
    members_[0]->add_target(members_[1]);
    members_[1]->add_target(members_[2]);
    FilterGroup* group = FilterGroup::create();
    for (Filter* f : members_) group->add_filter(f);
    return group;
  }

  Filter* members_[3] = {};
  ae::TextureObject* input_ = nullptr;
};

TEST_F(FilterGroupTest, ThreeMembersSignalTheProducersOnce) {
  FilterGroup* group = chain_group();
  EXPECT_EQ(group->terminal_filter(), members_[2]);
  group->add_filter(members_[1]);  // already a member
  group->add_filter(nullptr);
  EXPECT_EQ(group->get_filters().size(), 3u);

  Producer producer;
  group->add_on_updated_callback(&producer);
  Probe probe;
  group->add_target(&probe);
  EXPECT_TRUE(members_[2]->has_target(&probe));  // the terminal feeds the group's targets
  EXPECT_TRUE(group->has_target(&probe));
  EXPECT_TRUE(group->is_prepared());

  group->set_input_texture_object(input_, ae::NO_ROTATION, 0);
  group->update(1);
  EXPECT_EQ(producer.signals, 1);
  EXPECT_EQ(probe.frames, 1);
  ASSERT_NE(probe.received, nullptr);
  EXPECT_NE(probe.received, input_);  // drawn by the last member
  EXPECT_EQ(group->pending_updates(), 0);
  EXPECT_EQ(group->get_texture_object(), nullptr);  // the kept input is dropped

  group->remove_target(&probe, true);
  group->remove_on_updated_callback(&producer);
  group->Source::release();
}

TEST_F(FilterGroupTest, ADisabledGroupPassesItsInputThroughTheTerminal) {
  FilterGroup* group = chain_group();
  Probe probe;
  group->add_target(&probe);
  ASSERT_TRUE(group->set_property("is_enable", 0));
  EXPECT_FALSE(group->is_enable());
  EXPECT_FALSE(members_[2]->is_enable());
  EXPECT_TRUE(members_[0]->is_enable());

  group->set_input_texture_object(input_, ae::NO_ROTATION, 0);
  group->update(2);
  EXPECT_EQ(probe.frames, 1);
  EXPECT_EQ(probe.received, input_);                      // unchanged
  EXPECT_EQ(members_[0]->get_texture_object(), nullptr);  // the first member never ran
  group->remove_target(&probe, true);
  group->Source::release();
}

TEST_F(FilterGroupTest, AnEmptyGroupDoesNothing) {
  FilterGroup* group = FilterGroup::create();
  EXPECT_TRUE(group->is_prepared());
  EXPECT_EQ(group->terminal_filter(), nullptr);
  EXPECT_TRUE(group->get_targets().empty());
  Probe probe;
  group->add_target(&probe);
  group->update(1);
  EXPECT_EQ(group->pending_updates(), 0);
  group->Source::release();

  // A list given at creation predicts from its last member.
  members_[0]->add_target(members_[1]);
  FilterGroup* listed = FilterGroup::create({members_[0], members_[2]});
  EXPECT_EQ(listed->terminal_filter(), members_[2]);
  listed->remove_filter(members_[2]);
  EXPECT_FALSE(listed->has_filter(members_[2]));
  EXPECT_EQ(listed->terminal_filter(), members_[2]);  // left as it was
  listed->Source::release();
  members_[0]->remove_target(members_[1], true);
}

}  // namespace
