// The chat's call records: a record when a video call reaches the user, one
// record when a conference ends (or its creation failed), none for audio.
#include "app/meeting/service/tests/meeting_world_fixture.h"

namespace {

using namespace meeting_testing;

class CallMessageTest : public MeetingWorldTest {
 protected:
  void step(int64_t ms = 50) { clock.advance(ms); }
  std::vector<Json> records(const std::string& name) const { return hostCommands(name); }

  // A meeting whose states the test walks through.
  std::shared_ptr<Conference> meeting(int64_t cid) {
    auto c = meetingRecord(cid);
    c->inviter = ConferenceMember::create(kAlice, std::nullopt, "Alice");
    c->callDirection = 1;
    service().currentConf = c;
    return c;
  }
  void walk(Conference& c, std::initializer_list<ConfClientStatus> states) {
    for (auto s : states) {
      c.setClientStatus(s);
      if (s == ConfClientStatus::onGoing) c.hasBeenOnGoing = true;
      service().notifyConferenceStateChanged();
    }
  }
};

TEST_F(CallMessageTest, AVideoCallReachingTheUserLeavesACreateRecord) {
  world.startCall(660001, kAlice, kSelf);
  step();
  const auto created = records("precipitationCreateMeetingMsg");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0]["from"], kAlice);
  EXPECT_EQ(created[0]["double"], true);
  EXPECT_EQ(created[0]["createSuccess"], true);
  EXPECT_EQ(created[0]["clientStatus"], 2);
  EXPECT_FALSE(created[0].contains("disconnectCause"));
  engine::detach(service().rejectConference(service().currentConf));
  step(3000);
  // An audio call leaves none.
  host.clearSent();
  world.startCall(660002, kAlice, kSelf, 0);
  step();
  EXPECT_TRUE(records("precipitationCreateMeetingMsg").empty());
}

TEST_F(CallMessageTest, AConferenceEndsWithExactlyOneRecord) {
  auto c = meeting(710001);
  walk(*c, {ConfClientStatus::connecting, ConfClientStatus::connected, ConfClientStatus::onGoing,
            ConfClientStatus::onGoing});
  EXPECT_TRUE(records("precipitationMeetingEndMsg").empty());
  clock.advance(4000);
  c->disconnectCause = 2;
  walk(*c, {ConfClientStatus::ended});
  service().notifyConferenceStateChanged();
  const auto ended = records("precipitationMeetingEndMsg");
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0]["to"], kMeetingNumber);
  EXPECT_EQ(ended[0]["oppsiteUid"], kAlice);
  EXPECT_EQ(ended[0]["disconnectCause"], 2);
  EXPECT_EQ(ended[0]["clientStatus"], 6);
  EXPECT_GE(ended[0]["callDuration"].get<int64_t>(), 4000);
}

TEST_F(CallMessageTest, AFailedCreateIsACreateRecordAndANeverConnectedOneHasNoDuration) {
  auto c = meeting(710002);
  c->disconnectCause = 56;
  walk(*c, {ConfClientStatus::connecting, ConfClientStatus::ended});
  const auto created = records("precipitationCreateMeetingMsg");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0]["createSuccess"], false);
  EXPECT_EQ(created[0]["disconnectCause"], 56);
  EXPECT_EQ(created[0]["callDuration"], -1);
  EXPECT_TRUE(records("precipitationMeetingEndMsg").empty());
}

}  // namespace
