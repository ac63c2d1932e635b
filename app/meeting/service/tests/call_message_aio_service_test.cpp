// The chat's call records: a record when a video call reaches the user, one
// record when a conference ends (or its creation failed), none for audio.
#include "app/meeting/service/tests/meeting_world_fixture.h"

namespace {

using namespace meeting_testing;

// Tests either let the scenario world ring the user or build a conference by hand and walk it
// through its states. Both ways end in the commands recorded by the host, where the records are
// counted.
class CallMessageTest : public MeetingWorldTest {
 protected:
  void step(int64_t ms = 50) { clock.advance(ms); }
  std::vector<Json> records(const std::string& name) const { return hostCommands(name); }

  // A meeting whose states the test walks through.
  std::shared_ptr<Conference> meeting(int64_t cid) {
    auto c = meetingRecord(cid);
    c->inviter = ConferenceMember::create(kAlice, std::nullopt, "Alice");
    c->callDirection = 1;
    // Made current without a join, so that the states come from walk() alone and not from the
    // world.
    service().currentConf = c;
    return c;
  }
  // Sets each state and notifies, as the records are made on the notification. hasBeenOnGoing is
  // set before it, so a listener sees the flag together with the state.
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
  // Rejects the call and lets 3000 ms pass, so that the audio call does not meet a user who is
  // still busy.
  engine::detach(service().rejectConference(service().currentConf));
  step(3000);
  // An audio call leaves none.
  host.clearSent();
  // The last argument 0 makes this an audio call; the call above leaves it out and is a video
  // call.
  world.startCall(660002, kAlice, kSelf, 0);
  step();
  EXPECT_TRUE(records("precipitationCreateMeetingMsg").empty());
}

TEST_F(CallMessageTest, AConferenceEndsWithExactlyOneRecord) {
  auto c = meeting(710001);
  // onGoing is notified twice, and the end is notified once more below, so a record made per
  // notification would show up as a second one.
  walk(*c, {ConfClientStatus::connecting, ConfClientStatus::connected, ConfClientStatus::onGoing,
            ConfClientStatus::onGoing});
  EXPECT_TRUE(records("precipitationMeetingEndMsg").empty());
  // Time spent in the running meeting; the duration in the end record must cover at least these
  // 4000 ms.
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
  // Goes from connecting to ended without onGoing. With cause 56 this counts as a failed creation:
  // a create record with createSuccess false and duration -1 takes the place of the end record.
  walk(*c, {ConfClientStatus::connecting, ConfClientStatus::ended});
  const auto created = records("precipitationCreateMeetingMsg");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0]["createSuccess"], false);
  EXPECT_EQ(created[0]["disconnectCause"], 56);
  EXPECT_EQ(created[0]["callDuration"], -1);
  EXPECT_TRUE(records("precipitationMeetingEndMsg").empty());
}

// The host reads a record's keys in the record's own order: "disconnectCause"
// after "clientStatus" when the record has one.
TEST_F(CallMessageTest, RecordsKeepTheirKeysInTheRecordsOrder) {
  // Lists the keys as the parsed record holds them, so comparing two lists also compares their
  // order.
  auto keys = [](const Json& record) {
    std::vector<std::string> out;
    for (const auto& [key, value] : record.items()) out.push_back(key);
    return out;
  };
  const std::vector<std::string> withCause = {
      "from",          "to",           "double",          "oppsiteUid",
      "sBaseMsgId",    "isVideoCall",  "clientStatus",    "disconnectCause",
      "callDuration",  "disconnectReason", "createSuccess", "isAddMemberNotify",
      "isMeeting"};
  // Derived from the full list, so the two can differ in nothing but the cause.
  std::vector<std::string> withoutCause = withCause;
  withoutCause.erase(std::find(withoutCause.begin(), withoutCause.end(), "disconnectCause"));

  // A create record has no cause.
  world.startCall(660003, kAlice, kSelf);
  step();
  auto created = records("precipitationCreateMeetingMsg");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(keys(created[0]), withoutCause);
  engine::detach(service().rejectConference(service().currentConf));
  step(3000);

  // A member added to a running call: cause 0.
  host.clearSent();
  // Alice calls Bob, who joins, and only then is the user invited. That makes the user an added
  // member, whose create record has the cause key with 0, while a direct call leaves the key out.
  world.startCall(660004, kAlice, kBob);
  world.join(660004, kBob);
  world.invite(660004, kSelf, kAlice);
  step();
  created = records("precipitationCreateMeetingMsg");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0]["disconnectCause"], 0);
  EXPECT_EQ(keys(created[0]), withCause);

  // An end record.
  host.clearSent();
  auto c = meeting(710003);
  // No cause is set here, and yet the end record must carry the key.
  walk(*c, {ConfClientStatus::onGoing, ConfClientStatus::ended});
  const auto ended = records("precipitationMeetingEndMsg");
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(keys(ended[0]), withCause);
}

}  // namespace
