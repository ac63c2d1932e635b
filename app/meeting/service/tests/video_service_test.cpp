// The video service in a meeting of the scenario world: party order from the
// RTC stand-in, layouts sent once per change, frames bound to members.
#include "app/meeting/service/zelk_meeting_video_service.h"

#include "app/meeting/service/tests/meeting_world_fixture.h"

namespace {

using namespace meeting_testing;

class CountingDelegate : public ZelkMeetingVideoServiceDelegate {
 public:
  void videoRenderOrderChanged() override { ++changes; }
  int changes = 0;
};

class VideoServiceTest : public MeetingWorldTest {
 protected:
  VideoServiceTest() {
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    world.join(kMeetingCid, kAlice);
    clock.runUntilIdle();
  }
  ZelkMeetingVideoService& video() {
    return *ZelkMeetingModuleCenter::shared().read<ZelkMeetingVideoServiceProtocol>();
  }
  std::shared_ptr<Conference> joinMeeting() {
    auto conference = meetingRecord();
    run(service().joinConference(conference));
    clock.runUntilIdle();
    host.rtcCalls.clear();
    return conference;
  }
  std::vector<std::string> layouts() const {
    std::vector<std::string> out;
    for (const auto& c : host.rtcCalls)
      if (c.rfind("videoSetLayout", 0) == 0) out.push_back(c);
    return out;
  }
  RenderViewRef smallView(size_t i) { return ZelkTeklSdkWrapper::instance().smallRenderViews.at(i); }
};

class VideoServiceLifecycleTest : private WithGuiApplication, public VideoServiceTest {};

TEST_F(VideoServiceLifecycleTest, FollowsTheApplicationState) {
  const std::vector<std::pair<Qt::ApplicationState, std::string>> cases = {
      {Qt::ApplicationSuspended, "paused"},
      {Qt::ApplicationHidden, "hidden"},
      {Qt::ApplicationInactive, "inactive"},
      {Qt::ApplicationActive, "resumed"},
  };
  for (const auto& [state, text] : cases) {
    SCOPED_TRACE(text);
    emit qGuiApp->applicationStateChanged(state);
    EXPECT_EQ(video().appLifecycleState, text);
  }
}

TEST_F(VideoServiceTest, IsRegisteredAndHearsTheConference) {
  ASSERT_NE(ZelkMeetingModuleCenter::shared().read<ZelkMeetingVideoServiceProtocol>(), nullptr);
}

TEST_F(VideoServiceTest, LayoutIsSentOnceConnectedAndNotAgainWhenUnchanged) {
  auto conf = joinMeeting();
  ASSERT_EQ(ZelkTeklSdkWrapper::instance().sdkCallState(kMeetingCid),
            ZelkTeklCallStateType::connected);
  auto alice = conf->getMemberById(kAlice);
  ASSERT_NE(alice, nullptr);
  // The party order gives Alice her position first.
  video().teklOrderListChanged(kMeetingCid);
  clock.runUntilIdle();
  ASSERT_LT(alice->videoIndex(), ConferenceMember::kNoPartySequence);
  host.rtcCalls.clear();
  video().updateVisibleMembers({conf->currentMember(), alice});
  clock.runUntilIdle();
  const auto first = layouts();
  ASSERT_EQ(first.size(), 1u);
  // Two joined: the big view names Alice, her small view too.
  EXPECT_NE(first[0].find("\"userName\":\"10002\""), std::string::npos) << first[0];
  for (int i = 0; i < 3; ++i) video().layoutAllRenderView();
  clock.runUntilIdle();
  EXPECT_EQ(layouts().size(), 1u);
  // The engine asks for a fresh layout: the same one goes out again, once.
  video().teklVideoFrameNeedToUpdate();
  clock.runUntilIdle();
  EXPECT_EQ(layouts().size(), 2u);
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST_F(VideoServiceTest, NothingIsSentBeforeTheCallConnects) {
  auto conf = meetingRecord();
  service().currentConf = conf;
  video().updateVisibleMembers({conf->currentMember()});
  video().teklSdkCreateComplete();
  clock.runUntilIdle();
  EXPECT_TRUE(layouts().empty());
}

TEST_F(VideoServiceTest, PartyOrderSetsPositionsClearsVideoTexturesAndTellsDelegates) {
  auto conf = joinMeeting();
  auto delegate = std::make_shared<CountingDelegate>();
  video().registerListener(delegate);
  auto alice = conf->getMemberById(kAlice);
  alice->smallStreamId.setValue(205);
  const size_t before = conf->allMembersMap.size();
  video().teklOrderListChanged(kMeetingCid);
  video().teklOrderListChanged(999);  // another conference: ignored
  clock.runUntilIdle();
  EXPECT_EQ(rtcCount("getVideoConfPartySequence"), 1);
  EXPECT_EQ(delegate->changes, 1);
  EXPECT_LT(alice->partySequence, ConferenceMember::kNoPartySequence);
  EXPECT_EQ(alice->smallStreamId.value(), std::nullopt);
  EXPECT_EQ(conf->allMembersMap.size(), before);
}

// A party whose name is no uid ends the run: the limiter logs the error, no
// member moves and the delegates hear nothing.
TEST_F(VideoServiceTest, APartyNameThatIsNoUidEndsThePartyOrderRun) {
  auto conf = joinMeeting();
  auto delegate = std::make_shared<CountingDelegate>();
  video().registerListener(delegate);
  auto alice = conf->getMemberById(kAlice);
  const int64_t place = alice->partySequence;
  host.rtcOverrides["getVideoConfPartySequence"] = EncodableValue(channels::EncodableList{
      channels::EncodableMap{{EncodableValue("userName"), EncodableValue("guest")},
                             {EncodableValue("audioFlag"), EncodableValue(int64_t{1})},
                             {EncodableValue("videoFlag"), EncodableValue(int64_t{0})}},
      channels::EncodableMap{{EncodableValue("userName"), EncodableValue(std::to_string(kAlice))},
                             {EncodableValue("audioFlag"), EncodableValue(int64_t{1})},
                             {EncodableValue("videoFlag"), EncodableValue(int64_t{1})}}});
  host.clearSent();
  video().teklOrderListChanged(kMeetingCid);
  clock.runUntilIdle();
  EXPECT_EQ(delegate->changes, 0);
  EXPECT_EQ(alice->partySequence, place);
  bool logged = false;
  for (const auto& m : host.sentMessages("log_event"))
    logged |= m.params->find("refresh refreshFun error: not an integer") != std::string::npos;
  EXPECT_TRUE(logged);
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(VideoServiceTest, MembersListedAfterThePartyOrderWasReadGetTheirPlaceInIt) {
  auto conf = joinMeeting();
  auto alice = conf->getMemberById(kAlice);
  ASSERT_NE(alice, nullptr);
  video().teklOrderListChanged(kMeetingCid);
  clock.runUntilIdle();
  ASSERT_LT(alice->videoIndex(), ConferenceMember::kNoPartySequence);
  host.rtcCalls.clear();
  // Everybody placed: a change of the joined list only lays out.
  service().notifyJoinedMemberChanged();
  clock.runUntilIdle();
  EXPECT_EQ(rtcCount("getVideoConfPartySequence"), 0);
  // Alice, as if the member list had named her only after the order was
  // read: the order is read again and gives her a place, and video.
  alice->partySequence = ConferenceMember::kNoPartySequence;
  service().notifyJoinedMemberChanged();
  clock.runUntilIdle();
  EXPECT_EQ(rtcCount("getVideoConfPartySequence"), 1);
  EXPECT_LT(alice->videoIndex(), ConferenceMember::kNoPartySequence);
  host.rtcCalls.clear();
  video().updateVisibleMembers({conf->currentMember(), alice});
  clock.runUntilIdle();
  const auto sent = layouts();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find("\"userName\":\"10002\""), std::string::npos) << sent[0];
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

// On the join's own road: the engine's order is read when the call connects,
// before the member list names Alice, who was in the meeting already; a
// member who joins later gets a place too.
TEST_F(VideoServiceTest, MembersAlreadyInTheMeetingHaveAPlaceAfterTheJoin) {
  auto conf = joinMeeting();
  auto alice = conf->getMemberById(kAlice);
  ASSERT_TRUE(alice);
  EXPECT_EQ(alice->status(), ConfMemberStatus::inCall);
  EXPECT_LT(alice->videoIndex(), ConferenceMember::kNoPartySequence);
  world.join(kMeetingCid, kBob);
  clock.runUntilIdle();
  auto bob = conf->getMemberById(kBob);
  ASSERT_TRUE(bob);
  EXPECT_EQ(bob->status(), ConfMemberStatus::inCall);
  EXPECT_LT(bob->videoIndex(), ConferenceMember::kNoPartySequence);
}

TEST_F(VideoServiceTest, ABurstOfPartyStatesGivesOneQueryNowAndOneAfterThePause) {
  auto conf = joinMeeting();
  for (int i = 0; i < 6; ++i)
    video().teklSDKPartyStateChanged(kMeetingCid, kAlice, ZelkTeklCallStateType::connected);
  clock.runUntilIdle();
  EXPECT_EQ(rtcCount("getVideoConfPartySequence"), 2);
}

TEST_F(VideoServiceTest, PartyDisconnectResetsPositionAndVideoButNotShare) {
  auto conf = joinMeeting();
  auto alice = conf->getMemberById(kAlice);
  alice->smallStreamId.setValue(200);
  alice->masterStreamId.setValue(100);
  alice->shareStreamId.setValue(101);
  video().teklSDKPartyStateChanged(kMeetingCid, kAlice, ZelkTeklCallStateType::disconnected);
  EXPECT_EQ(alice->partySequence, ConferenceMember::kNoPartySequence);
  EXPECT_EQ(alice->smallStreamId.value(), std::nullopt);
  EXPECT_EQ(alice->masterStreamId.value(), std::nullopt);
  EXPECT_EQ(alice->shareStreamId.value(), 101);
  // A party the conference does not know yet becomes a member of it, and a
  // force to all from the engine pins it for everyone.
  const size_t before = conf->allMembersMap.size();
  video().teklSDKPartyStateChanged(kMeetingCid, 5555, ZelkTeklCallStateType::disconnected);
  EXPECT_EQ(conf->allMembersMap.size(), before + 1);
  auto party = conf->getMemberById(5555);
  ASSERT_TRUE(party);
  EXPECT_EQ(party->partySequence, ConferenceMember::kNoPartySequence);
  video().teklSDKVideoMediaForce(5556);
  ASSERT_TRUE(conf->getMemberById(5556));
  EXPECT_EQ(conf->getMemberById(5556)->localForceMasterType, ZelkMeetingForceMasterType::all);
  clock.runUntilIdle();
}

TEST_F(VideoServiceTest, FramesBindTexturesToMembers) {
  auto conf = joinMeeting();
  auto alice = conf->getMemberById(kAlice);
  auto bob = conf->getMember(kBob);
  auto view = smallView(0);
  const int64_t id = view->textureId;
  view->userId = kAlice;
  video().teklVideoFrameStart(view);
  EXPECT_EQ(alice->smallStreamId.value(), id);
  // The view now shows Bob: Alice loses it, since her small id is that view.
  view->userId = kBob;
  video().teklVideoFrameStart(view);
  EXPECT_EQ(alice->smallStreamId.value(), std::nullopt);
  EXPECT_EQ(bob->smallStreamId.value(), id);
  EXPECT_EQ(conf->videoLayoutData.textureMembers.at(id), bob);
  // A stop of a view Bob no longer shows leaves his current id alone.
  bob->smallStreamId.setValue(id + 1);
  video().teklVideoFrameStop(view);
  EXPECT_EQ(bob->smallStreamId.value(), id + 1);
  bob->smallStreamId.setValue(id);
  video().teklVideoFrameStop(view);
  EXPECT_EQ(bob->smallStreamId.value(), std::nullopt);

  auto local = std::make_shared<ZelkVideoRenderView>(CommSdkTextureWidget{}, 77,
                                                     ZelkVideoRenderType::local);
  local->userId = kSelf;
  std::vector<std::string> logs;
  MeetingLog::setSink([&](char, const std::string&, const std::string& text) {
    logs.push_back(text);
  });
  video().teklVideoFrameStart(local);
  MeetingLog::setSink(nullptr);
  EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const std::string& line) {
    return line.find("[videoStream]videoframestart: textureId:77,oldMember:") !=
               std::string::npos &&
           line.find(", newMember:" + std::to_string(kSelf)) != std::string::npos;
  })) << (logs.empty() ? "" : logs.back());
  EXPECT_EQ(conf->currentMember()->smallStreamId.value(), 77);
  EXPECT_EQ(conf->currentMember()->masterStreamId.value(), 77);
}

TEST_F(VideoServiceTest, CallStateIsStoredAndConnectedQueriesTheOrder) {
  auto conf = joinMeeting();
  video().teklSDKCallStateChanged(kMeetingCid, ZelkTeklCallStateType::connected,
                                  ZelkTeklCallStateReasonType{});
  clock.runUntilIdle();
  EXPECT_EQ(conf->sdkCallState, ZelkTeklCallStateType::connected);
  EXPECT_GE(rtcCount("getVideoConfPartySequence"), 1);
}

}  // namespace
