// The meeting timers on the virtual clock: the shared countdown against the
// scenario world (set, pause, resume, cancel by the user and by others, stale
// states), the template timers of a booked meeting, and the display states.
#include "app/l10n/s.h"
#include "app/meeting/channels/http/meeting_timer_http_channel.h"
#include "app/meeting/service/conf_timer_state.h"
#include "app/meeting/service/tests/meeting_web_fixture.h"
#include "app/meeting/service/zelk_meeting_timer_service.h"
#include "platform/engine/future.h"

namespace {

using namespace meeting_testing;

class MeetingTimersTest : public MeetingWorldTest {
 protected:
  // Alice joins before the user, so the conference is already running when the service joins it.
  // The listener is registered and the sent requests are cleared last, which keeps the traffic of
  // joining out of the tests' counts.
  MeetingTimersTest() {
    MeetingTimerHttpChannel::resetForTest();
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    world.join(kMeetingCid, kAlice);
    clock.runUntilIdle();
    run(service().joinConference(meetingRecord()));
    clock.runUntilIdle();
    listener = std::make_shared<Listener>();
    timers().registerListener(listener);
    sent.clear();
  }

  struct Listener : ZelkMeetingTimerServiceDelegate {
    int changed = 0;
    std::vector<int64_t> left;
    int templateChanged = 0;
    std::vector<std::string> templateTicks;
    void onCustomTimerChanged() override { ++changed; }
    void onCustomTimerPeriod(int64_t remaining) override { left.push_back(remaining); }
    void onTemplateTimerChanged() override { ++templateChanged; }
    void onTemplateTimerPeriod(const TimerBean& t) override {
      templateTicks.push_back(t.timerId.value_or(""));
    }
  };

  // Read by its concrete class, because the tests also look at the ticker, at the active template
  // timer and at the list processing, beyond the notifications.
  ZelkMeetingTimerService& timers() {
    return *ZelkMeetingModuleCenter::shared().read<ZelkMeetingTimerService>();
  }
  Conference& conf() { return *service().currentConf; }
  // While a ticker repeats, only what is due now may run: the clock moves
  // only when a test step moves it.
  void runNow(QCoro::Task<void> task) {
    // Each flush runs what is due at the present moment. Running until idle would not do with a
    // repeating ticker, which leaves new work behind each time. The bound of 100 turns a task that
    // waits for time to pass into a failure, not an endless loop.
    auto done = engine::toFuture(std::move(task));
    for (int i = 0; i < 100 && !done.isCompleted(); ++i) clock.flush();
    ASSERT_TRUE(done.isCompleted());
    done.get();
  }
  // A timer notify of another member, as the service pushes it.
  void othersTimer(int64_t uid, const std::string& action, int64_t seq, int64_t ttl, bool running) {
    // Numbers and flags travel as text. The sender is written both as uid and as op_user, while
    // the creator stays Alice whoever acts. The sequence number is what lets the service tell a
    // stale state from a new one.
    pushNotify("timer_notify",
               {{"uid", std::to_string(uid)},
                {"cid", std::to_string(kMeetingCid)},
                {"action", action},
                {"expiry", "60000"},
                {"ttl", std::to_string(ttl)},
                {"running", running ? "1" : "0"},
                {"ringing", "0"},
                {"op_timestamp", std::to_string(clock.now())},
                {"op_user", std::to_string(uid)},
                {"creator", std::to_string(kAlice)},
                {"timer_status_seq", std::to_string(seq)},
                {"server_timestamp", std::to_string(clock.now())},
                {"cost_time", "0"}},
               {}, false);
  }

  std::shared_ptr<Listener> listener;
};

TEST_F(MeetingTimersTest, TheSharedCountdownFollowsEveryChange) {
  const S s;
  struct Step {
    std::string name;
    std::function<void()> act;
    std::vector<std::string> keys;
    std::vector<std::string> toasts;
    bool running;
    std::vector<int64_t> leftOverThreeSeconds;
  };
  // The steps run on one conference and depend on their order. After the resume at 200000 ms three
  // ticks lead down to 197000; Bob's cancel has sequence 99, below the 100 already taken, so the
  // countdown goes on to 196000 while his tip still appears. Alice's 101 is newer and pauses it.
  const Step steps[] = {
      {"set without expiry is refused",
       [&] { runNow(timers().opConfTimer(TimerAction::set, 0)); },
       {},
       {},
       false,
       {}},
      {"the user sets five minutes",
       [&] { runNow(timers().opConfTimer(TimerAction::set, 300000, true)); },
       {"multimedia:timer"},
       {},
       true,
       {299000, 298000, 297000}},
      {"the user pauses",
       [&] { runNow(timers().opConfTimer(TimerAction::pause)); },
       {"multimedia:timer"},
       {},
       false,
       {}},
      {"Alice resumes with 200 s left",
       [&] { othersTimer(kAlice, "resume", 100, 200000, true); },
       {},
       {s.meeting_template_timer_start_tips("Alice")},
       true,
       {199000, 198000, 197000}},
      {"an older state of Bob is shown but not taken",
       [&] { othersTimer(kBob, "cancel", 99, 0, false); },
       {},
       {s.meeting_template_timer_stop_tips("Bob")},
       true,
       {196000, 195000, 194000}},
      {"Alice pauses",
       [&] { othersTimer(kAlice, "pause", 101, 150000, false); },
       {},
       {s.meeting_template_timer_pause_tips("Alice")},
       false,
       {}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    sent.clear();
    host.clearSent();
    listener->left.clear();
    // The change count runs on over all steps, so each step compares with its own start value.
    const int changedBefore = listener->changed;
    step.act();
    // Delivers the pushed notify and pending callbacks without moving time, so the first tick
    // still lies a full second ahead.
    clock.flush();
    EXPECT_EQ(sentKeys(), step.keys);
    EXPECT_EQ(toasts(), step.toasts);
    EXPECT_EQ(conf().customTimerEntity.running, step.running);
    // Each step that sends or shows something tells the listener exactly once, the stale cancel
    // included. The refused set does neither and is left out of this check.
    if (!step.keys.empty() || !step.toasts.empty()) EXPECT_EQ(listener->changed, changedBefore + 1);
    // Three seconds must bring three ticks while the timer runs and none while it is paused, which
    // also shows that a pause really stops the ticker.
    clock.advance(3000);
    EXPECT_EQ(listener->left, step.leftOverThreeSeconds);
  }
  EXPECT_TRUE(logged("opConfTimer action:set 参数错误 expiry is null"));
  // The world keeps the state the user set: a query answers it.
  EXPECT_EQ(conf().customTimerEntity.ttl.value_or(0), 150000);
  // The last step was a pause, after which no ticker may be left registered; 0 stands for none.
  EXPECT_EQ(timers().customTimerTicker, 0u);
}

TEST_F(MeetingTimersTest, TheUsersOwnNotifyIsIgnoredAndFutureStampsKeepTheFullTime) {
  runNow(timers().opConfTimer(TimerAction::set, 60000));
  clock.flush();
  // The world echoed the change to the user's connection too; no tip.
  EXPECT_TRUE(toasts().empty());
  // Alice's outbox shows that the change did go out to the others, so the missing toast above is
  // not due to a missing notify.
  ASSERT_EQ(world.outbox(kAlice).back().command, "timer_notify");
  // A running timer stamped in the future of the service's clock.
  CustomTimerEntity future;
  future.running = true;
  future.ttl = 60000;
  // The stamp lies 10 s ahead, so the elapsed time would be negative. It is held at zero: the
  // result is 60000 and not 70000.
  future.serverTimestamp = clock.now() + 10000;
  EXPECT_EQ(future.calculateReserveTime(clock.now()), 60000);
  future.running = false;
  // A paused timer keeps its stored time however far the clock moves on.
  EXPECT_EQ(future.calculateReserveTime(clock.now() + 99999), 60000);
}

TEST_F(MeetingTimersTest, TemplateTimersTickWhileTheirActiveTimerRuns) {
  // Makes a list with the single timer t1, which is also the active one, so that version and
  // status are all that differ between the steps.
  auto list = [](int64_t version, int64_t status) {
    TimerListData d;
    d.version = version;
    d.activityTimer = "t1";
    d.topicOrder = {"t1"};
    auto t = std::make_shared<TimerBean>();
    t->timerId = "t1";
    t->status = status;
    t->reserveTime = 300;
    d.timerList = std::vector<TimerBeanPtr>{t};
    return d;
  };
  struct Step {
    std::string name;
    TimerListData data;
    int changes;            // change callbacks afterwards
    size_t ticksPerSecond;  // 0: no ticker
  };
  // An equal version is taken again and reported, a lower one is dropped without a callback. The
  // dropped list carries another status, so the ticks that go on prove that nothing of it was
  // used.
  const Step steps[] = {
      {"version 2 running", list(2, 10), 1, 1},
      {"version 2 again: taken, still one ticker", list(2, 10), 2, 1},
      {"version 1: older, dropped", list(1, 40), 2, 1},
      {"version 3 paused", list(3, 20), 3, 0},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    timers()._processTimerList(step.data);
    EXPECT_EQ(listener->templateChanged, step.changes);
    // Cleared after the list is processed, so that just the ticks of the following three seconds
    // are counted.
    listener->templateTicks.clear();
    clock.advance(3000);
    // A second ticker started by the repeated version 2 would give six ticks here where three are
    // expected.
    EXPECT_EQ(listener->templateTicks.size(), 3 * step.ticksPerSecond);
  }
  EXPECT_TRUE(logged("_processTimerList current data is newest, current version:2"));
  EXPECT_FALSE(timers().activeTemplateTimer);
  EXPECT_EQ(conf().timerEntity.timerListData->version.value_or(0), 3);
  // A running template timer's remaining milliseconds on the service's clock.
  TimerBean running;
  running.status = 10;
  running.reserveTime = 300000;
  running.opTimestamp = clock.now();
  // From 300000 ms the 75500 ms since the stamp are taken off, which leaves 224500. A clock 5 s
  // before the stamp gives the full time and not more.
  EXPECT_EQ(running.calculateReserveTime(clock.now() + 75500), 224500);
  EXPECT_EQ(running.calculateReserveTime(clock.now() - 5000), 300000);
}

class TemplateTimerWebTest : public WithMeetingWeb<MeetingWorldTest> {
 protected:
  TemplateTimerWebTest() {
    MeetingTimerHttpChannel::resetForTest();
    auto conference = meetingRecord();
    // The timer list is fetched for the booked event, so the conference needs this id, and it must
    // equal the one under which the web side stores its list.
    conference->bookingInfo.eventId = "ev-1";
    service().currentConf = conference;
  }
  ZelkMeetingTimerService& timers() {
    return *ZelkMeetingModuleCenter::shared().read<ZelkMeetingTimerService>();
  }
};

TEST_F(TemplateTimerWebTest, TheListOfTheBookedEventIsKeptAndAFailedFetchReachesTheCaller) {
  web.setTimerList("ev-1", R"({"version":4,"activityTimer":"t1","timerList":[]})");
  runLive(timers().initQueryTimerList());
  ASSERT_TRUE(service().currentConf->timerEntity.timerListData);
  EXPECT_EQ(service().currentConf->timerEntity.timerListData->version.value_or(0), 4);
  EXPECT_EQ(httpPaths(), std::vector<std::string>{"/workflow/api/meeting/web/timer/list"});
  // The service answers with an error status: the client's failure is the caller's.
  server.route("/workflow/api/meeting/web/timer/list",
               [](auto ex) { ex->respondJson(404, R"({})"); });
  // The exception has to pass through the service unchanged. The log check after it shows that the
  // failure was not caught and logged on the way.
  EXPECT_THROW(runLive(timers().initQueryTimerList()), HttpClientError);
  EXPECT_FALSE(logged("queryConfTimerList http error"));
  // The failed fetch must not wipe what was loaded before: version 4 stays.
  EXPECT_EQ(service().currentConf->timerEntity.timerListData->version.value_or(0), 4);
}

TEST(TimerDisplayTest, StatesDigitsAndColours) {
  struct Case {
    int64_t type, seconds;
    TimerState state;
    TimerNumState digits;
  };
  // 6000 s would be 100:00, more than two minute digits can hold, so it is shown as 99:59. Ending
  // begins below 60 s: 60 is still green, 59 is red. Overtime shows the amount without its sign,
  // so -75 reads 01:15. Type 30 is Stop although 125 s, shown as 02:05, remain.
  const Case cases[] = {
      {10, 6000, TimerState::Running, {9, 9, 5, 9, TimerColor::Green}},
      {10, 60, TimerState::Running, {0, 1, 0, 0, TimerColor::Green}},
      {10, 59, TimerState::Ending, {0, 0, 5, 9, TimerColor::Red}},
      {20, 30, TimerState::Ending, {0, 0, 3, 0, TimerColor::Red}},
      {10, -75, TimerState::Overtime, {0, 1, 1, 5, TimerColor::Orange}},
      {30, 125, TimerState::Stop, {0, 2, 0, 5, TimerColor::Default}},
      {40, 0, TimerState::Undefine, {0, 0, 0, 0, TimerColor::Default}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.seconds));
    // A new object for each case, so that no state carries over. The result is checked twice
    // because the call both returns the state and stores it.
    ConfTimerStateInfo info;
    EXPECT_EQ(info.processTimerState(c.type, c.seconds), c.state);
    EXPECT_EQ(info.state, c.state);
    EXPECT_EQ(TimerMeetingTopicController::getTimerNumStateWith(c.state, c.seconds), c.digits);
  }
  // The members in their declared order.
  EXPECT_EQ(static_cast<int>(TimerState::Undefine), 0);
  EXPECT_EQ(static_cast<int>(TimerState::Pause), 5);
  EXPECT_EQ(static_cast<int>(TimerState::Stop), 4);
  EXPECT_EQ(static_cast<int>(TimerColor::Red), 1);
  EXPECT_EQ(static_cast<int>(TimerColor::Green), 2);
  // A newly created template timer has the custom timer's title, the unknown flag and no timer
  // entity behind it.
  const auto t = ConfTemplateTimer::create();
  EXPECT_EQ(t.title, S().meeting_custom_timer());
  EXPECT_EQ(t.flag, ConfTimerFlag::unknown);
  EXPECT_FALSE(t.customTimerEntity);
}

}  // namespace
