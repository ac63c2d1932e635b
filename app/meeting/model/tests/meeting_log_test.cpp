#include "app/meeting/model/report/meeting_log.h"

#include "app/meeting/model/tests/model_test_support.h"

using MeetingLogTest = MeetingModelTest;

TEST_F(MeetingLogTest, linesCarryMarkerContextAndLevel) {
  MeetingLog::info("member", MeetingContext::normal, "hello");
  MeetingLog::waring("share", MeetingContext::screenShare, "w");
  MeetingLog::error("AudioTag", MeetingContext::AudioException, "e");
  MeetingLog::debug(MeetingContext::audio, "never");
  ASSERT_EQ(lines.size(), 3u);
  const LoggedLine want[] = {{'i', "member", "[VideoConf][normal]hello"},
                             {'w', "share", "[VideoConf][screenShare]w"},
                             {'e', "AudioTag", "[VideoConf][AudioException]e"}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i].level, want[i].level);
    EXPECT_EQ(lines[i].tag, want[i].tag);
    EXPECT_EQ(lines[i].text, want[i].text);
  }
}
