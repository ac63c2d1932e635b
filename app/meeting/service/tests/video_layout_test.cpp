// The layout pass as a table: each case builds a conference, runs the four
// steps and compares the parameters the engine would get.
#include <gtest/gtest.h>

#include <functional>

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_video_render_view.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/service/zelk_meeting_video_service.h"

namespace {

// The texture ranges do not overlap, so the first number of an expected entry tells which view it
// is: 100 big, 101 share, 200 to 208 the nine small views.
constexpr int64_t kSelf = 10001;
constexpr int64_t kBigTexture = 100;
constexpr int64_t kShareTexture = 101;
constexpr int64_t kFirstSmallTexture = 200;

// The conference starts with the current member alone, in the call, joined and visible. It counts
// as one of the members when the big view is chosen, yet gets no small view in the cases below.
struct Fixture {
  std::shared_ptr<Conference> conf = std::make_shared<Conference>();
  VideoLayoutViews views;

  Fixture() {
    conf->cid = 7;
    auto self = ConferenceMember::create(kSelf, std::nullopt, "Me");
    self->setStatus(ConfMemberStatus::inCall);
    conf->assignCurrentMember(self);
    conf->allMembersMap.put(kSelf, self);
    conf->joinedMembers.push_back(self);
    views.bigView = view(kBigTexture, ZelkVideoRenderType::big);
    views.shareView = view(kShareTexture, ZelkVideoRenderType::share);
    for (int i = 0; i < 9; ++i)
      views.smallViews.push_back(view(kFirstSmallTexture + i, ZelkVideoRenderType::small));
    views.localTextureId = 1;
    views.localVideoMuted = false;
    conf->videoLayoutData.visibleMembers.push_back(self);
  }
  static RenderViewRef view(int64_t id, ZelkVideoRenderType type) {
    return std::make_shared<ZelkVideoRenderView>(CommSdkTextureWidget{}, id, type);
  }
  // Adds a joined, visible member at party position `position`.
  MemberPtr add(int64_t uid, int64_t position) {
    // The member is entered in the map, the joined list and the visible list, and the same pointer
    // is returned. A case can thus change its status or pin type afterwards and the conference
    // sees it.
    auto m = ConferenceMember::create(uid, std::nullopt, "M" + std::to_string(uid));
    m->setStatus(ConfMemberStatus::inCall);
    m->partySequence = position;
    conf->allMembersMap.put(uid, m);
    conf->joinedMembers.push_back(m);
    conf->videoLayoutData.visibleMembers.push_back(m);
    return m;
  }
  // The steps run in one fixed order on the same views. A small view keeps the user id it was
  // given, so a second pass on one fixture starts from the assignment of the first.
  void pass() {
    _updateCurrentMemberState(*conf, views);
    _updateBigParams(*conf, views);
    _updateContentParams(*conf, views);
    _updateSmallParams(*conf, views);
  }
};

// An entry such as 100:2:2:0 reads as texture 100, user 2, type 2 for big, not global. Share is
// type 1 and small type 0. An empty user leaves two colons in a row, as in 100::2:0.
std::string text(const std::vector<ZKRtcVideoLayoutParam>& params) {
  std::string out;
  for (const auto& p : params) {
    if (!out.empty()) out += " ";
    out += std::to_string(p.textureId) + ":" + p.userName + ":" + std::to_string(p.type) + ":" +
           std::to_string(p.global);
  }
  return out;
}

struct LayoutCase {
  const char* name;
  std::function<void(Fixture&)> setup;
  const char* expected;  // allLayoutParams as texture:user:type:global
};

// The expected text lists big, then content, then small parameters. A setup changes just what its
// case is about and leaves the rest as the fixture made it.
std::vector<LayoutCase> layoutCases() {
  return {
      {"gallery has no big and no content",
       [](Fixture& f) {
         f.add(2, 0);
         f.conf->videoLayoutMode = ZelkVideoDisplayMode::gallery;
         // A remote sharer is set on purpose: in speaker mode it would add an entry for texture
         // 101, and gallery has to leave that out too.
         f.conf->shareData.shareType = ZelkMeetingShareType::screen;
         f.conf->shareData.shareMember = f.conf->getMemberById(2);
       },
       "200:2:0:0"},
      {"speaker with two members names the other",
       [](Fixture& f) { f.add(2, 0); }, "100:2:2:0 200:2:0:0"},
      {"speaker with more members lets the engine choose",
       [](Fixture& f) {
         // Member 2 is added first but sits at position 1, so member 3 at position 0 gets texture
         // 200. Small views follow party position, not the order of joining.
         f.add(2, 1);
         f.add(3, 0);
       },
       "100::2:0 200:3:0:0 201:2:0:0"},
      {"speaker follows a member pinned as speaker",
       [](Fixture& f) {
         f.add(2, 0);
         auto m = f.add(3, 1);
         m->localForceMasterType = ZelkMeetingForceMasterType::speaker;
         f.conf->forceMasterMember = m;
       },
       "100:3:2:0 200:2:0:0 201:3:0:0"},
      {"pin for all goes out global",
       [](Fixture& f) {
         f.add(2, 0);
         auto m = f.add(42, 1);
         // The pin for all is read from videoLayoutData.memberInfo together with the type all. The
         // local speaker pin in the case before uses forceMasterMember, and its entry is not
         // global.
         m->localForceMasterType = ZelkMeetingForceMasterType::all;
         f.conf->videoLayoutData.memberInfo = m;
       },
       "100:42:2:1 200:2:0:0 201:42:0:0"},
      {"release of the pin for all sends an empty global choice",
       [](Fixture& f) {
         f.add(2, 0);
         auto m = f.add(42, 1);
         // memberInfo still points at member 42, but its type was not set to all. That pair means
         // a release: the user is empty and global stays 1, so the choice is withdrawn for all and
         // not just locally.
         f.conf->videoLayoutData.memberInfo = m;
       },
       "100::2:1 200:2:0:0 201:42:0:0"},
      {"remote screen share adds content for the sharer",
       [](Fixture& f) {
         f.add(2, 0);
         f.add(3, 1);
         // The content entry comes in addition to the others: member 3 keeps its small view 201
         // while its share is shown in 101.
         f.conf->shareData.shareType = ZelkMeetingShareType::screen;
         f.conf->shareData.shareMember = f.conf->getMemberById(3);
       },
       "100::2:0 101:3:1:0 200:2:0:0 201:3:0:0"},
      {"own screen share adds no content",
       [](Fixture& f) {
         f.add(2, 0);
         f.conf->shareData.shareType = ZelkMeetingShareType::screen;
         f.conf->shareData.shareMember = f.conf->currentMember();
       },
       "100:2:2:0 200:2:0:0"},
      {"a forced sharer leaves no big view",
       [](Fixture& f) {
         auto m = f.add(2, 0);
         m->localForceMasterType = ZelkMeetingForceMasterType::shareScreen;
         f.conf->forceMasterMember = m;
       },
       "200:2:0:0"},
      {"twelve visible give the nine lowest positions",
       [](Fixture& f) {
         // Uid 100 + i gets position 11 - i, so uid 111 is at 0 and uid 103 at 8. These nine fill
         // textures 200 to 208, and uids 102, 101 and 100 at positions 9 to 11 get none.
         for (int i = 0; i < 12; ++i) f.add(100 + i, 11 - i);
       },
       "100::2:0 200:111:0:0 201:110:0:0 202:109:0:0 203:108:0:0 204:107:0:0 205:106:0:0 "
       "206:105:0:0 207:104:0:0 208:103:0:0"},
      {"paused application gets no small views",
       [](Fixture& f) {
         f.add(2, 0);
         f.views.appPaused = true;
       },
       "100:2:2:0"},
      {"members out of the call get no small view",
       [](Fixture& f) {
         f.add(2, 0);
         // Member 3 is excluded by its status and member 4 by having no party position. Both
         // remain in joinedMembers, and the big view still names nobody, as with more than two
         // members.
         f.add(3, 1)->setStatus(ConfMemberStatus::leave);
         f.add(4, ConferenceMember::kNoPartySequence);
       },
       "100::2:0 200:2:0:0"},
      {"missing render views give -1 and are still sent",
       [](Fixture& f) {
         f.add(2, 0);
         // The two kinds differ: a missing big view still yields an entry, with texture -1, while
         // an empty small list yields no small entries at all.
         f.views.bigView = nullptr;
         f.views.smallViews.clear();
       },
       "-1:2:2:0"},
  };
}

TEST(VideoLayoutTest, ComputesTheParametersOfEachCase) {
  for (const auto& c : layoutCases()) {
    // Each case gets a fresh fixture, since a pass writes user ids into the views and these would
    // steer the next case.
    Fixture f;
    c.setup(f);
    f.pass();
    EXPECT_EQ(text(f.conf->videoLayoutData.allLayoutParams()), c.expected) << c.name;
  }
}

TEST(VideoLayoutTest, SmallViewsKeepTheirMemberAndFreeViewsAreHandedOut) {
  Fixture f;
  f.add(2, 0);
  f.add(3, 1);
  // Member 3 is already shown in the fifth view; 2 gets the first free one.
  f.views.smallViews[4]->userId = 3;
  f.pass();
  EXPECT_EQ(text(f.conf->videoLayoutData.smallParams), "200:2:0:0 204:3:0:0");
  // The pass writes the new user into the view, and this is what lets the next pass find member 2
  // there again.
  EXPECT_EQ(f.views.smallViews[0]->userId, 2);
}

TEST(VideoLayoutTest, WithoutFreeViewsTheFarthestOccupiedOneIsTaken) {
  Fixture f;
  // Nine views show members at positions 0..8 who are no longer visible.
  for (int i = 0; i < 9; ++i) {
    auto m = f.add(300 + i, i);
    f.views.smallViews[i]->userId = m->uid;
  }
  // Resetting the visible list has to come before member 400 is added, because add appends to that
  // list. Afterwards the current member and 400 are visible, while the nine views still carry the
  // ids 300 to 308.
  f.conf->videoLayoutData.visibleMembers = {f.conf->currentMember()};
  // From position 20 the distance to position 0 is 20 and to position 8 is 12, so the view of
  // member 300, texture 200, is taken. The other eight views yield no entries, as their members
  // are not visible.
  auto late = f.add(400, 20);
  f.pass();
  // The candidate sits at 20: the view of position 0 (first in scan order)
  // is farthest from it.
  EXPECT_EQ(text(f.conf->videoLayoutData.smallParams), "200:400:0:0");
  (void)late;
}

TEST(VideoLayoutTest, CurrentMemberShowsTheLocalTextureUnlessMuted) {
  Fixture f;
  f.pass();
  EXPECT_EQ(f.conf->currentMember()->masterStreamId.value(), 1);
  EXPECT_EQ(f.conf->currentMember()->smallStreamId.value(), 1);
  // The same fixture is used again, so the pass has to clear the stream ids set by the first one
  // and not merely skip setting them.
  f.views.localVideoMuted = true;
  f.pass();
  EXPECT_EQ(f.conf->currentMember()->masterStreamId.value(), std::nullopt);
  EXPECT_EQ(f.conf->currentMember()->smallStreamId.value(), std::nullopt);
}

TEST(VideoLayoutTest, SendsOnlyWhenConnectedAndChanged) {
  Fixture f;
  f.add(2, 0);
  f.pass();
  EXPECT_FALSE(_shouldSetLayout(*f.conf, false)) << "not connected";
  EXPECT_TRUE(_shouldSetLayout(*f.conf, true)) << "never sent";
  // Mode and parameters are recorded by hand as the last sent layout. The decision compares the
  // current layout with this pair.
  f.conf->videoLayoutData.appliedMode = f.conf->videoLayoutMode;
  f.conf->videoLayoutData.appliedParams = f.conf->videoLayoutData.allLayoutParams();
  f.pass();
  EXPECT_FALSE(_shouldSetLayout(*f.conf, true)) << "same layout again";
  // No pass follows this change, so the parameters still equal the applied ones and the mode alone
  // makes the layout due.
  f.conf->videoLayoutMode = ZelkVideoDisplayMode::gallery;
  EXPECT_TRUE(_shouldSetLayout(*f.conf, true)) << "mode changed";
  // Going back to the applied mode leaves the list as the one difference: a third member empties
  // the user of the big entry and adds a small one for 3.
  f.conf->videoLayoutMode = ZelkVideoDisplayMode::speaker;
  f.add(3, 1);
  f.pass();
  EXPECT_TRUE(_shouldSetLayout(*f.conf, true)) << "list changed";
}

// The last member shown leaves the gallery: the video service forgets what
// it sent, and the empty layout that follows goes out so that the engine
// stops drawing that member.
TEST(VideoLayoutTest, AnEmptyLayoutAfterTheLastSentWasForgottenIsSent) {
  Fixture f;
  // Gallery has no big entry, so the list can become empty. In speaker mode a big entry would
  // remain.
  f.conf->videoLayoutMode = ZelkVideoDisplayMode::gallery;
  auto alice = f.add(2, 0);
  f.pass();
  ASSERT_EQ(text(f.conf->videoLayoutData.allLayoutParams()), "200:2:0:0");
  f.conf->videoLayoutData.appliedMode = f.conf->videoLayoutMode;
  f.conf->videoLayoutData.appliedParams = f.conf->videoLayoutData.allLayoutParams();
  // Alice stays in the visible list; her status alone takes away the small view.
  alice->setStatus(ConfMemberStatus::leave);
  // No remembered list differs from a remembered empty one. After the reset an empty layout is
  // due, but once an empty list is stored as applied, the same empty layout is not.
  f.conf->videoLayoutData.appliedParams.reset();
  f.pass();
  EXPECT_EQ(text(f.conf->videoLayoutData.allLayoutParams()), "");
  EXPECT_TRUE(_shouldSetLayout(*f.conf, true));
  // Once that empty layout was accepted, the same again is not sent.
  f.conf->videoLayoutData.appliedParams = f.conf->videoLayoutData.allLayoutParams();
  EXPECT_FALSE(_shouldSetLayout(*f.conf, true));
}

}  // namespace
