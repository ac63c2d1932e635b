// The idle hang-up reminder on the virtual clock: the countdown from the
// server's seconds to 0 and the hang-up for everybody, on a clock that wall
// time steps do not move; unreadable texts; restarts and the keep button.
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/window/tests/main_content_lifecycle_fixture.h"

namespace {

using namespace window_testing;

// Follows one reminder from start to hang-up. 300 idle seconds show as 5 minutes, and a wait of 60
// gives 61 shown values, 60 down to 0. The hang-up comes with the 0 on the sixtieth second, not
// one second later.
TEST_F(MainContentLifecycleTest, TheIdleCountdownFromSixtyEndsAtZero) {
  std::vector<std::string> shown;
  content->addListener([&] {
    // The listener also hears changes of other properties, so a value is stored only when it
    // differs from the last one.
    if (shown.empty() || shown.back() != content->idleRemainSeconds)
      shown.push_back(content->idleRemainSeconds);
  });
  // Through the AI-minutes service the content registered with.
  ZelkMeetingModuleCenter::shared().read<ZelkMeetingAigcService>()->notifyIdleShouldCancel("60",
                                                                                           "300");
  EXPECT_TRUE(content->idleShouldCancel());
  EXPECT_EQ(content->idleMinutes, "5");
  EXPECT_EQ(content->idleActionWaitTime, "60");
  // The start is kept in whole seconds, while the virtual clock counts milliseconds.
  EXPECT_EQ(content->idleStartSeconds, clock.now() / 1000);
  EXPECT_TRUE(logged("msg: idleShouldCancel changed, new:true old:false"));
  for (int i = 0; i < 59; ++i) second();
  EXPECT_EQ(content->idleRemainSeconds, "1");
  EXPECT_EQ(hangups(), 0);
  second();
  EXPECT_EQ(content->idleRemainSeconds, "0");
  EXPECT_EQ(hangups(), 1);
  std::vector<std::string> expected;
  for (int s = 60; s >= 0; --s) expected.push_back(std::to_string(s));
  EXPECT_EQ(shown, expected);
  // The timer is gone: no second hang-up.
  for (int i = 0; i < 5; ++i) second();
  EXPECT_EQ(hangups(), 1);
}

// Sends idle events the way the server does, as a push with attributes and an XML body, so the
// parsing and the meeting check run too, not just the content area's own handler.
class IdleEventTest : public MainContentLifecycleTest {
 protected:
  // The meeting id is a parameter so that a test can address a meeting other than the joined one.
  void event(int64_t cid, const std::string& type, const std::string& body) {
    pushNotify("event", {{"uid", std::to_string(kAlice)}, {"cid", std::to_string(cid)},
                         {"event_type", type}, {"ctime", "555"}},
               body, false);
  }
  static std::string idleList(const std::string& wait, const std::string& idle) {
    return "<event_list action_wait_time=\"" + wait + "\" meeting_idle_time=\"" + idle +
           "\"/>";
  }
};

// After 40 seconds 20 are left. The second event restarts at 30, and 29 more seconds pass without
// a hang-up, which shows that the first countdown, due after 20, is gone.
TEST_F(IdleEventTest, TheServersIdleEventStartsAndRestartsTheCountdown) {
  event(kMeetingCid, "idle_notify_cancel", idleList("60", "300"));
  EXPECT_TRUE(logged("aigc event notify eventType = idle_notify_cancel "));
  EXPECT_TRUE(content->idleShouldCancel());
  EXPECT_EQ(content->idleMinutes, "5");
  EXPECT_EQ(content->idleRemainSeconds, "60");
  for (int i = 0; i < 40; ++i) second();
  EXPECT_EQ(content->idleRemainSeconds, "20");
  // A later event of the server starts again from its own times.
  event(kMeetingCid, "idle_notify_cancel", idleList("30", "600"));
  EXPECT_EQ(content->idleRemainSeconds, "30");
  EXPECT_EQ(content->idleMinutes, "10");
  for (int i = 0; i < 29; ++i) second();
  EXPECT_EQ(hangups(), 0);
  second();
  EXPECT_EQ(hangups(), 1);
}

// Each case breaks one condition: the meeting, the body, its element or the event type. The
// remaining time stays at "120", its value before any reminder, and three seconds pass so that a
// countdown started by mistake would show.
TEST_F(IdleEventTest, OtherMeetingsEventsOrOnesWithoutIdleTimesChangeNothing) {
  const std::vector<std::tuple<const char*, int64_t, std::string, std::string>> cases = {
      {"another meeting", kMeetingCid + 1, "idle_notify_cancel", idleList("60", "300")},
      {"no body", kMeetingCid, "idle_notify_cancel", ""},
      {"no event list", kMeetingCid, "idle_notify_cancel", R"(<other action_wait_time="60"/>)"},
      {"another event", kMeetingCid, "share", idleList("60", "300")},
      {"unknown event", kMeetingCid, "idle_notify", idleList("60", "300")},
  };
  for (const auto& [name, cid, type, body] : cases) {
    event(cid, type, body);
    for (int i = 0; i < 3; ++i) second();
    EXPECT_FALSE(content->idleShouldCancel()) << name;
    EXPECT_EQ(content->idleRemainSeconds, "120") << name;
  }
  EXPECT_EQ(hangups(), 0);
  // The other meeting's event is not even logged.
  EXPECT_EQ(std::count_if(logs.begin(), logs.end(),
                          [](const std::string& l) {
                            return l.find("aigc event notify eventType = ") != std::string::npos;
                          }),
            4);
}

TEST_F(MainContentLifecycleTest, AWallClockStepNeitherEndsNorStretchesTheCountdown) {
  // 59 idle seconds make no full minute, and the division drops the rest, so "0" is shown.
  content->onIdleShouldCancel("60", "59");
  EXPECT_EQ(content->idleMinutes, "0");
  // Ten minutes of wall time in one step while one second passes.
  idleMs += 1000;
  clock.advance(600'000);
  EXPECT_EQ(content->idleRemainSeconds, "59");
  EXPECT_EQ(hangups(), 0);
  // A clock that goes back counts no time.
  idleMs -= 30'000;
  clock.advance(1000);
  EXPECT_EQ(content->idleRemainSeconds, "60");
  // The total is 61 seconds, past the wait of 60. The end is reached although no tick fell exactly
  // on 0, and the hang-up is sent once.
  idleMs += 90'000;
  clock.advance(1000);
  EXPECT_EQ(hangups(), 1);
}

// A wait has to be plain digits within a signed 64-bit number: signs, blanks, fractions, hex and
// even "-0" are refused. The last text is one more than the largest such number. A refused wait
// starts no countdown and leaves the values untouched.
TEST_F(MainContentLifecycleTest, AnUnreadableWaitIsLoggedAndEndsNothing) {
  const std::vector<std::string> waits = {"abc", "",   "-1", "60 ",  "+60",
                                          "5.5", "x1", "0x10", "null", "-0",
                                          "-00", "9223372036854775808"};
  for (const auto& wait : waits) {
    logs.clear();
    content->onIdleShouldCancel(wait, "300");
    for (int i = 0; i < 3; ++i) second();
    EXPECT_FALSE(content->idleShouldCancel()) << wait;
    EXPECT_EQ(content->idleRemainSeconds, "120") << wait;
    EXPECT_EQ(hangups(), 0) << wait;
    EXPECT_TRUE(logged("idle reminder ignored: unreadable actionWaitTime=\"" + wait)) << wait;
  }
}

// Any whole number of seconds reads, however long the wait.
TEST_F(MainContentLifecycleTest, ALongWaitCountsDownFromItsOwnNumber) {
  // The wait does not fit in 32 bits. The idle time is the largest signed 64-bit number, which is
  // still accepted, and divided by 60 it gives the minutes below.
  content->onIdleShouldCancel("9999999999", "9223372036854775807");
  EXPECT_TRUE(content->idleShouldCancel());
  EXPECT_EQ(content->idleMinutes, "153722867280912930");
  second();
  EXPECT_EQ(content->idleRemainSeconds, "9999999998");
  EXPECT_EQ(hangups(), 0);
}

// The two texts are not equal in weight: the wait drives the countdown, while the idle time only
// fills in the minutes. When the latter is unreadable the minutes stay empty and the hang-up still
// comes after 60 seconds.
TEST_F(MainContentLifecycleTest, AnUnreadableIdleTimeStillShowsTheReminderWithoutItsMinutes) {
  // The service writes "null" when it sent no idle time.
  content->onIdleShouldCancel("60", "null");
  EXPECT_TRUE(content->idleShouldCancel());
  EXPECT_EQ(content->idleMinutes, "");
  EXPECT_EQ(content->idleRemainSeconds, "60");
  EXPECT_TRUE(logged("idle reminder: unreadable meetingIdleTime=\"null\""));
  for (int i = 0; i < 60; ++i) second();
  EXPECT_EQ(hangups(), 1);
}

TEST_F(MainContentLifecycleTest, ASecondIdleEventRestartsAndKeepEndsTheCountdown) {
  content->onIdleShouldCancel("60", "300");
  // Leaves 10 seconds of the first countdown, so the 29 seconds after the restart run well past
  // its old end.
  for (int i = 0; i < 50; ++i) second();
  content->onIdleShouldCancel("30", "600");
  EXPECT_EQ(content->idleRemainSeconds, "30");
  EXPECT_EQ(content->idleMinutes, "10");
  for (int i = 0; i < 29; ++i) second();
  EXPECT_EQ(content->idleRemainSeconds, "1");
  // The hang-up toast's keep button.
  content->stopIdleTimer();
  content->setIdleShouldCancel(false);
  for (int i = 0; i < 10; ++i) second();
  EXPECT_EQ(hangups(), 0);
  EXPECT_FALSE(content->idleShouldCancel());
}

TEST_F(MainContentLifecycleTest,
       TheIdleEventEndsAShareReturnsTheWindowToNormalAndDisablesThePanel) {
  auto panel = ConfMemberListViewModel::create();
  content->setMemberPanel(panel);
  // The window is made small first, so that its return to normal is caused by the reminder.
  run(window->changeMainWndStyle(ConfMainWndStyle::small));
  clock.runUntilIdle();
  ASSERT_EQ(window->style(), ConfMainWndStyle::small);
  // The user shares a screen: the reminder ends the share first.
  conf().shareData.shareType = ZelkMeetingShareType::screen;
  // The share is given to the own member, since it is the user's own share that the reminder has
  // to cancel.
  conf().shareData.shareMember = conf().currentMember();
  content->onIdleShouldCancel("60", "300");
  clock.runUntilIdle();
  EXPECT_TRUE(logged("sendShareAction cancel_share"));
  EXPECT_EQ(window->style(), ConfMainWndStyle::normal);
  EXPECT_FALSE(panel->buttonEnable());
  EXPECT_FALSE(hostCommands("show_conf_main_page").empty());
  panel->dispose();
}

}  // namespace
