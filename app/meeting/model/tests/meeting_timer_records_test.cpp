// The timer records: what is left on the service's clock, their JSON forms,
// and what a reader does with a value that is no map.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "app/meeting/model/data/conf_timer_entity.h"
#include "app/meeting/model/data/conference_parts.h"
#include "app/meeting/model/tests/model_test_support.h"

namespace {

// A fixed moment in milliseconds, passed in by hand so that no result depends on the real clock.
constexpr int64_t kNow = 1'700'000'000'000;

// The time left is the stored ttl, less the time since the stamp while the timer runs: 90000 with
// a stamp 30000 ago gives 60000. A stamp ahead of now takes nothing off, so the result is 90000
// and not 95000. Running without a ttl or a stamp gives 0. The result is not held at zero: 1000
// less 1001 gives -1.
TEST(MeetingTimerRecordsTest, WhatIsLeftOnTheServiceClock) {
  struct Case {
    const char* what;
    bool running;
    std::optional<int64_t> ttl, serverTimestamp;
    int64_t now, left;
  };
  const Case cases[] = {
      {"paused keeps its ttl", false, 90000, kNow - 50000, kNow, 90000},
      {"paused without ttl", false, std::nullopt, kNow, kNow, 0},
      {"running loses the time since", true, 90000, kNow - 30000, kNow, 60000},
      {"stamped ahead of the clock", true, 90000, kNow + 5000, kNow, 90000},
      {"running without a stamp", true, 90000, std::nullopt, kNow, 0},
      {"running without ttl", true, std::nullopt, kNow, kNow, 0},
      {"one ms past its end", true, 1000, kNow - 1001, kNow, -1},
  };
  for (const Case& c : cases) {
    CustomTimerEntity custom;
    custom.running = c.running;
    custom.ttl = c.ttl;
    custom.serverTimestamp = c.serverTimestamp;
    EXPECT_EQ(custom.calculateReserveTime(c.now), c.left) << c.what;
    // A topic timer counts the same way, running being status 10.
    TimerBean topic;
    // Status 20 stands for the paused rows, so the stamp must not count there either.
    topic.status = c.running ? 10 : 20;
    topic.reserveTime = c.ttl;
    topic.opTimestamp = c.serverTimestamp;
    EXPECT_EQ(topic.calculateReserveTime(c.now), c.left) << c.what;
  }
  // Status 1 without a stamp still gives the full reserve time; with status 10 the missing stamp
  // would give 0.
  TimerBean notStarted;
  notStarted.status = 1;
  notStarted.reserveTime = 300000;
  EXPECT_EQ(notStarted.calculateReserveTime(kNow), 300000);
}

// The rounding goes towards minus infinity, unlike integer division, which cuts towards zero: -1 /
// 1000 is 0, but a timer 1 ms past its end has to give -1, and -1001 gives -2.
TEST(MeetingTimerRecordsTest, WholeSecondsRoundDown) {
  const std::pair<int64_t, int64_t> cases[] = {
      {59999, 59}, {60000, 60}, {0, 0}, {-1, -1}, {-1000, -1}, {-1001, -2}};
  for (const auto& [ms, s] : cases) EXPECT_EQ(timerWholeSeconds(ms), s) << ms;
}

TEST(MeetingTimerRecordsTest, TopicTimersWriteTheirKeysInOrder) {
  // The input has version first and username before uid, while the expected text has version last
  // and corpId first, so the writer sets the order and does not echo the input. The text in
  // responseTimestamp and the object in refer come back unchanged.
  const Json given = Json::parse(R"({"version":3,"timerId":"t1","eventId":"e","topic":"Agenda",
      "totalTime":600000,"reserveTime":300000,"opTimestamp":5,"createTimestamp":1,
      "updateTimestamp":2,"status":20,"opSource":"pc",
      "opUser":{"username":"Ann","uid":7,"corpId":"c1"},"costTime":1.5,
      "responseTimestamp":"9","cid":42,"refer":{"x":1}})");
  const TimerBean t = TimerBean::fromJson(given);
  EXPECT_EQ(t.toJson().dump(),
            R"({"eventId":"e","timerId":"t1","topic":"Agenda","totalTime":600000,)"
            R"("reserveTime":300000,"opTimestamp":5,"createTimestamp":1,"updateTimestamp":2,)"
            R"("status":20,"opSource":"pc","opUser":{"corpId":"c1","uid":7,"username":"Ann"},)"
            R"("costTime":1.5,"responseTimestamp":"9","cid":42,"refer":{"x":1},"version":3})");
  // An unset operator is left out altogether, while an unset timerId is written as null.
  const Json bare = TimerBean::fromJson(Json::object()).toJson();
  EXPECT_FALSE(bare.contains("opUser"));
  EXPECT_TRUE(bare["timerId"].is_null());

  TimerListData list = TimerListData::fromJson(Json::parse(R"({"version":2})"));
  // The list of timers stays unset when its key is missing and is then not written, whereas
  // topicOrder becomes an empty array.
  EXPECT_FALSE(list.timerList);
  EXPECT_TRUE(list.topicOrder.empty());
  EXPECT_EQ(list.toJson().dump(),
            R"({"version":2,"costTime":null,"responseTimestamp":null,"topicOrder":[],)"
            R"("activityTimer":null})");
}

// Takes the shared fixture because the reads below log, and its sink collects the lines they are
// checked against.
class MeetingTimerReadersTest : public MeetingModelTest {};

TEST_F(MeetingTimerReadersTest, ValuesThatAreNoMapAreLoggedAndReadAsEmpty) {
  EXPECT_FALSE(TimerBean::fromJson(Json("x")).timerId);
  EXPECT_FALSE(OpUser::fromJson(Json::array()).uid);
  EXPECT_FALSE(TimerListData::fromJson(Json(7)).version);
  // A list item that is no map still takes its place, empty.
  const TimerListData list =
      TimerListData::fromJson(Json::parse(R"({"timerList":[{"timerId":"a"},5]})"));
  ASSERT_EQ(list.timerList->size(), 2u);
  EXPECT_FALSE(list.timerList->at(1)->timerId);
  std::vector<std::string> logged;
  for (const auto& l : lines)
    if (l.level == 'e') logged.push_back(l.tag + " " + l.text);
  // One line for each bad value in the order of the reads, the last from the list's second item.
  // The tag is TimerBean for the operator and list readers as well.
  EXPECT_EQ(logged, (std::vector<std::string>{"TimerBean [VideoConf][normal]格式错误 json: \"x\"",
                                              "TimerBean [VideoConf][normal]格式错误 json: []",
                                              "TimerBean [VideoConf][normal]格式错误 json: 7",
                                              "TimerBean [VideoConf][normal]格式错误 json: 5"}));
  // A present key of another kind fails the read.
  for (const char* bad : {R"({"reserveTime":"300"})", R"({"opUser":{"uid":"7"}})",
                          R"({"status":1.5})", R"({"opSource":3})"})
    EXPECT_THROW(TimerBean::fromJson(Json::parse(bad)), MeetingTypeError) << bad;
  EXPECT_THROW(TimerListData::fromJson(Json::parse(R"({"topicOrder":[1]})")), MeetingTypeError);
}

TEST_F(MeetingTimerReadersTest, TheCustomTimerTravelsAsItsMap) {
  const Json given = Json::parse(
      R"({"expiry":180000,"ttl":170000,"running":true,"ringing":true,"opTimestamp":5,)"
      R"("opUserId":7,"creator":8,"timerStatusSeq":3,"serverTimestamp":100,"costTime":2})");
  const CustomTimerEntity t = CustomTimerEntity::fromJson(given);
  EXPECT_EQ(t.toJson().dump(), given.dump());
  // Every absent key leaves its field unset, written back as null.
  const CustomTimerEntity bare = CustomTimerEntity::fromJson(Json::parse(R"({"expiry":60000})"));
  EXPECT_EQ(bare.running, std::nullopt);
  EXPECT_EQ(bare.ringing, std::nullopt);
  EXPECT_EQ(bare.toJson().dump(),
            R"({"expiry":60000,"ttl":null,"running":null,"ringing":null,"opTimestamp":null,)"
            R"("opUserId":null,"creator":null,"timerStatusSeq":null,"serverTimestamp":null,)"
            R"("costTime":null})");
  // Unset is not running: a paused timer's time left.
  CustomTimerEntity unsaid = bare;
  unsaid.ttl = 5000;
  // If unset counted as running, the 4000 since the stamp at 0 would leave 1000 and not 5000.
  unsaid.serverTimestamp = 0;
  EXPECT_EQ(unsaid.calculateReserveTime(4000), 5000);
  EXPECT_FALSE(CustomTimerEntity::fromJson(Json("timer")).expiry);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& l) {
    return l.tag + " " + l.text == "CustomTimerEntity [VideoConf][normal]格式错误 json: \"timer\"";
  }));
  // No kind is converted: text is not a number, 1 is not a bool and 1.5 is not cut to a whole
  // number.
  for (const char* bad : {R"({"expiry":"60000"})", R"({"running":1})", R"({"ttl":1.5})"})
    EXPECT_THROW(CustomTimerEntity::fromJson(Json::parse(bad)), MeetingTypeError) << bad;
}

}  // namespace
