/*
 * Checks the text a log call produces and where it ends up. One test reads the lines collected by
 * the shared fixture; the other takes the sink away and reads the log_event messages a scripted
 * host receives, so level, tag and text are checked at both ends.
 */
#include "app/meeting/model/report/meeting_log.h"

#include "app/meeting/model/tests/model_test_support.h"
#include "app/services/testing/host_api_script.h"

using MeetingLogTest = MeetingModelTest;

TEST_F(MeetingLogTest, linesCarryMarkerContextAndLevel) {
  MeetingLog::info("member", MeetingContext::normal, "hello");
  MeetingLog::waring("share", MeetingContext::screenShare, "w");
  MeetingLog::error("AudioTag", MeetingContext::AudioException, "e");
  // Debug lines are dropped: four calls leave three lines.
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

TEST_F(MeetingLogTest, linesReachTheHostThroughTheAppLogger) {
  // With no sink set, the lines go on to the host. They are read there after the clock is flushed,
  // with the tag moved into the message text, as in [member]--.
  MeetingLog::setSink(nullptr);
  app_testing::HostApiScript host;
  MeetingLog::info("member", MeetingContext::normal, "hello");
  MeetingLog::error("rz", MeetingContext::rezizodivi, "bad");
  MeetingLog::debug(MeetingContext::normal, "never");
  clock.flush();
  auto sent = host.sentMessages("log_event");
  ASSERT_EQ(sent.size(), 2u);
  auto first = Json::parse(sent[0].params.value_or("{}"));
  auto second = Json::parse(sent[1].params.value_or("{}"));
  EXPECT_EQ(first["msg"], "[member]--[VideoConf][normal]hello");
  EXPECT_EQ(first["log_level"], "i");
  EXPECT_EQ(second["msg"], "[rz]--[VideoConf][rezizodivi]bad");
  EXPECT_EQ(second["log_level"], "e");
}
