#include "platform/host/aigc_scenarios.h"

#include <gtest/gtest.h>

#include <QString>
#include <memory>

#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

// The meeting-room AI window shows a meeting's and a room's name whole up to
// 13 characters and cuts a longer one to 13 and "...": the scenarios' names
// are whole in both languages, and English in the English window.
TEST(AigcScenariosTest, RoomMeetingNamesReadWholeInTheirLanguage) {
  for (const bool en : {true, false}) {
    SCOPED_TRACE(en ? "en" : "zh");
    const RoomMeeting meeting = roomMeeting(en);
    for (const std::string& name : {meeting.confName, meeting.roomName}) {
      const QString text = QString::fromStdString(name);
      EXPECT_FALSE(text.isEmpty());
      EXPECT_LE(text.size(), 13) << name;
      bool latin = true;
      for (QChar ch : text) latin = latin && ch.unicode() < 0x80;
      EXPECT_EQ(latin, en) << name;
    }
  }
}

// The minutes and the captions name the world's colleagues of the weekly
// meeting as each window's language names them: the point's author, the
// answer's signer and every caption's speaker.
TEST(AigcScenariosTest, MinutesAndCaptionsNameTheWorldsPeopleInTheWindowsLanguage) {
  const auto world = service::ScenarioWorld::withDefaultScenario();
  struct Case {
    bool en;
    const char* lead;
    const char* second;
    const char* answer;
  };
  const Case cases[] = {
      {true, "Xiaoming Wang", "Hua Li", "Hua Li, after legal review"},
      {false, "王小明", "李华", "法务审核后由李华签署"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.en ? "en" : "zh");
    const nlohmann::ordered_json minutes = aigcMinutes(world.get(), c.en);
    int points = 0, answers = 0;
    for (const auto& entry : minutes) {
      if (entry["type"] == "point") {
        ++points;
        EXPECT_EQ(entry["uid"], 10002);
        EXPECT_EQ(entry["uname"], c.lead);
      }
      if (entry["type"] == "qa") {
        ++answers;
        EXPECT_EQ(entry["answerer"], c.answer);
      }
    }
    EXPECT_EQ(points, 1);
    EXPECT_EQ(answers, 1);
    const nlohmann::ordered_json captions = subtitleHistory(world.get(), c.en);
    ASSERT_EQ(captions.size(), 5u);
    for (const auto& line : captions) {
      const int64_t uid = line["speakerUid"].get<int64_t>();
      ASSERT_TRUE(uid == 10002 || uid == 10003) << uid;
      EXPECT_EQ(line["member"]["uid"], uid);
      EXPECT_EQ(line["member"]["display_name"], uid == 10002 ? c.lead : c.second);
    }
  }
  // Without a world the people go by their uids.
  EXPECT_EQ(subtitleHistory(nullptr, true)[0]["member"]["display_name"], "10002");
}

}  // namespace
}  // namespace devhost
