/*
 * Checks that a ConferenceMessage survives reading and writing as JSON, fills in defaults for
 * absent keys, rejects bad input with the right error type and formats its send time. Defaults for
 * the time come from the test clock, while the formatting test switches the time zone of the whole
 * process and has to restore it.
 */
#include "app/meeting/model/data/conference_message.h"

#include <cstdlib>
#include <ctime>

#include "app/meeting/model/tests/model_test_support.h"

using ConferenceMessageTest = MeetingModelTest;

TEST_F(ConferenceMessageTest, fixtureRoundTrip) {
  Json wire = jsonFixture("chat_message.json");
  auto m = ConferenceMessage::fromJson(wire);
  EXPECT_EQ(m.fromUid, 2001);
  EXPECT_EQ(m.corpId, 7);
  ASSERT_TRUE(m.msgContents);
  ASSERT_EQ(m.msgContents->size(), 3u);
  EXPECT_EQ((*m.msgContents)[1]->type, MessageContentType::face);
  // static_pointer_cast does no check at run time, so the type is compared first.
  EXPECT_EQ(std::static_pointer_cast<MessageContentFace>((*m.msgContents)[1])->faceName, "smile");
  EXPECT_EQ(std::static_pointer_cast<MessageContentLink>((*m.msgContents)[2])->ref, "");
  EXPECT_EQ(m.toJson().dump(), wire.dump());
}

TEST_F(ConferenceMessageTest, defaultsAndContents) {
  // isSelfMsg is the one key that must be present; the failure cases show that an empty object
  // throws.
  auto m = ConferenceMessage::fromJson(Json{{"isSelfMsg", true}});
  EXPECT_EQ(m.fromUid, 0);
  EXPECT_EQ(m.corpId, 1);
  EXPECT_EQ(m.referFrom, "user");
  EXPECT_EQ(m.msgId, 0);
  EXPECT_EQ(m.baseMsgId, 0);
  EXPECT_FALSE(m.msgContents);
  EXPECT_EQ(m.sendTime, clock.now());
  EXPECT_TRUE(m.isSelfMsg);
  Json written = m.toJson();
  // Missing contents are written as null, and null is read back as missing, not as an empty list.
  EXPECT_TRUE(written["msgContents"].is_null());
  EXPECT_FALSE(ConferenceMessage::fromJson(written).msgContents);

  // The link has no ref and the text block has no text. Both are written as empty strings and so
  // come back as empty strings, no longer unset.
  ConferenceMessage withNone(
      1, std::nullopt, std::nullopt, 1, 2, 3, "user",
      std::vector<std::shared_ptr<MessageContent>>{std::make_shared<MessageContentLink>("u"),
                                                   std::make_shared<MessageContentText>()},
      99);
  EXPECT_EQ(withNone.toJson()["msgContents"].dump(),
            R"([{"type":2,"urlStr":"u","ref":""},{"type":0,"text":""}])");
  auto back = ConferenceMessage::fromJson(withNone.toJson());
  EXPECT_EQ(std::static_pointer_cast<MessageContentLink>((*back.msgContents)[0])->ref, "");
  EXPECT_EQ(std::static_pointer_cast<MessageContentText>((*back.msgContents)[1])->text, "");
  EXPECT_EQ(back.sendTime, 99);
}

TEST_F(ConferenceMessageTest, failures) {
  struct Case {
    Json map;
    bool range;
  };
  // A value of the wrong type or a missing isSelfMsg is a type error. Content type 3 is a proper
  // integer that names no known content, so it alone is a range error.
  const Case cases[] = {
      {Json::object(), false},
      {Json{{"isSelfMsg", 1}}, false},
      {Json{{"isSelfMsg", true}, {"msgId", "5"}}, false},
      {Json{{"isSelfMsg", true}, {"msgContents", Json::object()}}, false},
      {Json{{"isSelfMsg", true}, {"msgContents", Json::array({5})}}, false},
      {Json{{"isSelfMsg", true}, {"msgContents", Json::array({Json{{"type", 3}}})}}, true},
      {Json{{"isSelfMsg", true}, {"msgContents", Json::array({Json{{"type", 0}, {"text", 1}}})}},
       false},
  };
  for (const auto& c : cases) {
    if (c.range) {
      EXPECT_THROW(ConferenceMessage::fromJson(c.map), MeetingRangeError) << c.map.dump();
    } else {
      EXPECT_THROW(ConferenceMessage::fromJson(c.map), MeetingTypeError) << c.map.dump();
    }
  }
}

TEST_F(ConferenceMessageTest, showTimeIsLocalHourAndMinute) {
  const char* zones[] = {"UTC", "Asia/Shanghai", "America/New_York"};
  for (const char* zone : zones) {
    setenv("TZ", zone, 1);
    // Changing TZ has no sure effect on local time until tzset reads it.
    tzset();
    const std::pair<std::tuple<int, int>, const char*> cases[] = {
        {{9, 5}, "09:05"}, {{23, 59}, "23:59"}, {{0, 0}, "00:00"}};
    for (const auto& [hm, want] : cases) {
      std::tm t{};
      // tm_year counts from 1900 and tm_mon from 0, so this is 1 June 2024.
      t.tm_year = 124;
      t.tm_mon = 5;
      t.tm_mday = 1;
      t.tm_hour = std::get<0>(hm);
      t.tm_min = std::get<1>(hm);
      // Lets mktime work out daylight saving, which New York observes in June. A fixed 0 would
      // move its times by an hour.
      t.tm_isdst = -1;
      // The extra 999 ms must be cut off, not rounded: 23:59:00.999 still shows as 23:59.
      int64_t ms = int64_t(std::mktime(&t)) * 1000 + 999;
      ConferenceMessage m(1, std::nullopt, std::nullopt, 1, 1, 1, "user", std::nullopt, ms);
      EXPECT_EQ(m.getShowTime(), want) << zone;
    }
  }
  // The zone is process-wide, so the last one in the list must not leak into later tests.
  unsetenv("TZ");
  tzset();
}
