/*
 * Checks how a member's network quality is read from and written to its comma-separated text, how
 * audio statistics are sorted into a status, and how a conference room is filled from its map. Two
 * kinds of failure are kept apart: quality text that cannot be used gives no value, while a map
 * value of the wrong kind throws MeetingTypeError.
 */
#include "app/meeting/model/data/member_network_quality.h"

#include <cmath>

#include "app/meeting/model/data/conference_room.h"
#include "app/meeting/model/tests/model_test_support.h"

TEST(MemberNetworkQuality, parsesQualityTexts) {
  // Rows that do not parse leave the last members at their defaults, which the loop does not look
  // at.
  struct Case {
    std::optional<std::string> text;
    bool parses;
    MemberNetworkStatus status;
    double send, recv;
    int64_t delay;
  };
  // The fields are status, send loss, receive loss and delay. Unknown whole numbers such as 7 or
  // -1 become unKnow, and an empty loss reads as 0. A null field is passed over: in
  // 2,0.1,0.2,null,7 the 7 becomes the delay. Infinity is accepted, inf is not.
  const Case cases[] = {
      {"1,0.05,0.02,120", true, MemberNetworkStatus::medium, 0.05, 0.02, 120},
      {"null,null,null,null", false},
      {"", false},
      {std::nullopt, false},
      {"3,0.5,0.5", false},
      {"7,0,0,0", true, MemberNetworkStatus::unKnow, 0, 0, 0},
      {"-1,0,0,0", true, MemberNetworkStatus::unKnow, 0, 0, 0},
      {"1,,0.2,5", true, MemberNetworkStatus::medium, 0, 0.2, 5},
      {"0,a,0.2,5", false},
      {"2,0.1,0.2,null,7", true, MemberNetworkStatus::bad, 0.1, 0.2, 7},
      {"3,1e-3,0,0", true, MemberNetworkStatus::disconnect, 0.001, 0, 0},
      {"1.5,0,0,0", false},
      {"1,inf,0,0", false},
      {"1,Infinity,0,0", true, MemberNetworkStatus::medium, INFINITY, 0, 0},
  };
  for (const auto& c : cases) {
    auto q = MemberNetworkQuality::fromString(c.text);
    ASSERT_EQ(q.has_value(), c.parses) << c.text.value_or("<none>");
    if (!q) continue;
    EXPECT_EQ(q->status, c.status);
    EXPECT_DOUBLE_EQ(*q->sendLostRate, c.send);
    EXPECT_DOUBLE_EQ(*q->recvLostRate, c.recv);
    EXPECT_EQ(q->delay, c.delay);
  }
}

TEST(MemberNetworkQuality, writesQualityText) {
  EXPECT_EQ(MemberNetworkQuality::fromString("1,0.05,0.02,120")->toString(), "1,0.05,0.02,120");
  MemberNetworkQuality empty;
  EXPECT_EQ(empty.toString(), "null,null,null,null");
  MemberNetworkQuality q;
  q.status = MemberNetworkStatus::unKnow;
  q.sendLostRate = 1;
  q.recvLostRate = 1e-7;
  // A whole rate keeps its .0 and the exponent has no padding, where printf's %g would give 1 and
  // 1e-07.
  EXPECT_EQ(q.toString(), "4,1.0,1e-7,null");
  // A missing field does not read back.
  EXPECT_FALSE(MemberNetworkQuality::fromString(q.toString()));
}

TEST(MemberNetworkQuality, classifiesAudioStatistics) {
  struct Case {
    double send, recv;
    int64_t delay;
    MemberNetworkStatus want;
  };
  // The rows sit near the limits: delay is good at 449, medium at 450 and bad at 901; a loss of
  // 0.3 is still medium and 0.31 is bad. NaN compares false with every number, so it cannot count
  // as below a limit, and its row becomes medium, or bad by the delay.
  const Case cases[] = {
      {0.05, 0.05, 450, MemberNetworkStatus::medium}, {0.05, 0.05, 449, MemberNetworkStatus::good},
      {0.05, 0.05, 901, MemberNetworkStatus::bad},    {0.3, 0.05, 500, MemberNetworkStatus::medium},
      {0.31, 0.05, 100, MemberNetworkStatus::bad},    {0.05, 0.1, 100, MemberNetworkStatus::medium},
      {NAN, 0.05, 100, MemberNetworkStatus::medium},  {NAN, NAN, 2000, MemberNetworkStatus::bad},
  };
  for (const auto& c : cases) {
    // The statistics take the delay first, unlike the rows.
    auto q = MemberNetworkQuality::fromAudioStatis({c.delay, c.send, c.recv});
    EXPECT_EQ(q.status, c.want) << c.send << " " << c.recv << " " << c.delay;
    EXPECT_EQ(q.delay, c.delay);
  }
}

TEST(MemberNetworkQuality, audioStatisticsFromTheEngineMap) {
  // recvLostRate comes as a whole number and is still read as a double, while a delay of 1.5 is
  // refused.
  auto s = audioStatisticsFromJson(
      Json{{"delay", 120}, {"sendLostRate", 0.05}, {"recvLostRate", 0}});
  EXPECT_EQ(s.delay, 120);
  EXPECT_DOUBLE_EQ(s.sendLostRate, 0.05);
  EXPECT_DOUBLE_EQ(s.recvLostRate, 0);
  EXPECT_EQ(MemberNetworkQuality::fromAudioStatis(s).status, MemberNetworkStatus::good);
  EXPECT_THROW(audioStatisticsFromJson(Json{{"delay", 1.5}}), MeetingTypeError);
  EXPECT_THROW(audioStatisticsFromJson(Json{{"sendLostRate", "0.1"}}), MeetingTypeError);
}

TEST(ConferenceRoom, readsAndWritesTheRoomMap) {
  Json map = MeetingModelTest::jsonFixture("room_map.json");
  auto room = ConferenceRoom::fromMap(map);
  EXPECT_EQ(room.roomId, "r-12");
  EXPECT_EQ(room.name, "Lake");
  EXPECT_EQ(room.location, "3F");
  EXPECT_TRUE(room.isVideo);
  EXPECT_EQ(room.oskUid, 77);
  EXPECT_FALSE(room.quorbUid);
  EXPECT_EQ(room.tvPhone, "555");
  EXPECT_EQ(room.toJson().dump(), map.dump());

  // Missing and null keys keep what the room had.
  room.updateWithInfo(Json{{"name", nullptr}, {"location", "4F"}});
  EXPECT_EQ(room.name, "Lake");
  EXPECT_EQ(room.location, "4F");
  EXPECT_EQ(ConferenceRoom::fromMap(Json::object()).name, "");

  // A wrong kind stops at its key, the keys before it applied.
  ConferenceRoom partial;
  EXPECT_THROW(partial.updateWithInfo(
                   Json{{"name", "A"}, {"room_id", "1"}, {"is_video", "yes"}, {"osk_uid", 5}}),
               MeetingTypeError);
  EXPECT_EQ(partial.name, "A");
  EXPECT_EQ(partial.roomId, "1");
  EXPECT_FALSE(partial.oskUid);
}

// An empty number counts the same as none, and a filled tvPhone or ciscoNum is enough by itself.
TEST(ConferenceRoom, canPhone) {
  ConferenceRoom room;
  room.tvPhone = "";
  room.lyncNum = "";
  room.ciscoNum = "";
  EXPECT_FALSE(room.canPhone());
  room.ciscoNum = "900";
  EXPECT_TRUE(room.canPhone());
  ConferenceRoom tv;
  tv.tvPhone = "1";
  EXPECT_TRUE(tv.canPhone());
  EXPECT_FALSE(ConferenceRoom().canPhone());
}
