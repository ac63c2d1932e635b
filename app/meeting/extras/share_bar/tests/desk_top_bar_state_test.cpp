// The screen-share bar's display state in its own engine: the conference
// copy turned into fields, the commands the engine delivers, the custom
// timer's look on the virtual clock, and what the bar sends back.
#include <gtest/gtest.h>

#include "app/l10n/s.h"
#include "app/meeting/extras/share_bar/desk_top_bar_forms.h"
#include "app/meeting/extras/share_bar/desk_top_bar_menus.h"
#include "app/meeting/extras/share_bar/desk_top_bar_state_change_notifier.h"
#include "app/meeting/extras/share_bar/desk_top_bar_window_channel.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/state/tests/engine_state_fixture.h"
#include "app/services/event_bus.h"
#include "app/services/user_manager.h"

namespace {

using Json = nlohmann::ordered_json;

// Every test gets a fresh bar notifier joined to a fake host and a virtual clock. A test changes
// the engine's conference copy or sends a command, then checks the bar's fields, the messages the
// host received and the errors gathered in uncaught.
class DeskTopBarStateTest : public EngineStateFixture {
 protected:
  // The order matters. The signed-in user and the host's microphone answer are in place before the
  // bar is created, because the bar reads them while starting. The last two steps let the start-up
  // work finish and then drop its messages, such as the timer request, so a test sees only the
  // traffic it causes itself.
  DeskTopBarStateTest() {
    S::load(Locale{"en", std::nullopt, std::nullopt});
    User me;
    me.imid = 1001;
    me.isAnonymous = false;
    UserManager::instance().current = me;
    directory.current_ = me;
    MeetingUserDirectory::setCurrent(&directory);
    host.answerHostEvent("getInputAudioDeviceInfo", Value(channels::EncodableMap{{"deviceName", "Mic"}}));
    become(ConfFrontEngineType::deskTopBar);
    conference().updateCurrentMember();
    bar = DeskTopBarStateChangeNotifier::create();
    bar->addListener([this] { ++notified; });
    clock.runUntilIdle();
    host.clearSent();
  }
  // Undoes the process-wide state in which the next test would otherwise start. The wall clock may
  // be a lambda holding a reference to a test's local variable, and the current directory is a
  // member of this fixture, so neither may stay installed once the test is over. The bar is
  // disposed first, while the rest is still in place.
  ~DeskTopBarStateTest() override {
    bar->dispose();
    DeskTopBarStateChangeNotifier::setWallClock(nullptr);
    UserManager::instance().current.reset();
    MeetingUserDirectory::setCurrent(nullptr);
    ConfEngineBase::resetForTest();
  }

  // Returns the engine's own conference by reference, so a test's writes land in the state the bar
  // reads. The bar's fields follow only after refreshState() or confEngineStateSyncEvent() is
  // called.
  static Conference& conference() { return ConfEngineBase::_currentConf(); }
  MemberPtr self() { return conference().currentMember(); }

  // A null Json, the default, is sent as an empty Value, while Json::object() is sent as an empty
  // map. The tests rely on the difference, since some commands ignore or report missing parameters
  // but act on an empty map. The clock is run to idle so that effects and errors can be checked
  // straight after the call.
  void command(const std::string& name, const Json& params = Json()) {
    bar->toFrontCommand(name, params.is_null() ? Value() : toEncodable(params));
    clock.runUntilIdle();
  }

  // The engine-sync commands sent to the main engine, as "method {params}".
  std::vector<std::string> relayed() {
    // Reading also clears everything the host has received, not just the commands returned here. A
    // test that also needs other host messages must read them before calling this, as the record
    // dialog and the window activation count are below.
    std::vector<std::string> out;
    for (const auto& [name, params] : hostCommands()) {
      if (name != "engine_state_sync") continue;
      const Json& call = params["callParams"];
      out.push_back(params["callMethod"].get<std::string>() +
                    (call.is_null() || call.empty() ? "" : " " + call.dump()));
    }
    host.clearSent();
    return out;
  }

  // The default expiry of 300000 stands for a timer that is set. Passing 0 gives a timer without
  // expiry, which the bar treats as no timer at all, whatever ttl and running say.
  static Json timerMap(int64_t ttl, bool running, int64_t expiry = 300000) {
    CustomTimerEntity t;
    t.expiry = expiry;
    t.ttl = ttl;
    t.running = running;
    t.ringing = false;  // the main engine's timers always say
    return t.toJson();
  }
  // The time left appears twice, as the map's ttl and as localRemainTimeMs. Both get the same ms,
  // so a test that wants one of them missing or mistyped edits the returned Json.
  static Json timerParams(int64_t ms, bool running, int64_t expiry = 300000) {
    return Json{{"timerMap", timerMap(ms, running, expiry)},
                {"opUserName", "Alice"},
                {"localRemainTimeMs", ms}};
  }

  InMemoryUserDirectory directory;
  std::shared_ptr<DeskTopBarStateChangeNotifier> bar;
  // Counts the bar's notices from its creation on, start-up included, so tests compare it with a
  // value taken earlier rather than with a fixed number.
  int notified = 0;
};

// Joins the four tubes as "mm:ss", so digits 0, 1, 3, 0 read "01:30".
std::string digits(const ConfTemplateTimerNixieTube& t) {
  return std::to_string(t.digits[0]) + std::to_string(t.digits[1]) + ":" +
         std::to_string(t.digits[2]) + std::to_string(t.digits[3]);
}

TEST_F(DeskTopBarStateTest, StartsByAskingForTheTimerAndReadingTheMicrophone) {
  // A fresh state: the request for the custom timer went to the main engine.
  host.clearSent();
  // A second notifier beside the fixture's one, because the fixture has already thrown away the
  // messages its own bar sent at start-up. The request is expected without running the clock, so
  // create() itself must send it.
  auto other = DeskTopBarStateChangeNotifier::create();
  EXPECT_EQ(relayed(), std::vector<std::string>{"init_conf_timer"});
  EXPECT_FALSE(other->showMicError());
  EXPECT_EQ(DeskTopBarStateChangeNotifier::currentMicrophoneName(), "Mic");
  // A missing name and an empty one both count as a microphone error. Only a name with text in it,
  // such as the host's "Mic", clears it.
  other->setCurrentMicrophoneName(std::nullopt);
  EXPECT_TRUE(other->showMicError());
  other->setCurrentMicrophoneName("");
  EXPECT_TRUE(other->showMicError());
  other->dispose();
  EXPECT_TRUE(other->isDisposed());
}

TEST_F(DeskTopBarStateTest, TimerFlagsFollowTheMillisecondsLeft) {
  struct Case {
    int64_t ms;
    ConfTimerFlag flag;
    NixieTubeColor color;
    const char* digits;
  };
  // The rows sit on both sides of each limit: 60000 is still a plain countdown and 59999 is not,
  // 6000 is not yet the last five seconds and 5999 is. Digits are whole seconds rounded down, so
  // 5999 shows 00:05. Past zero the sign is dropped after rounding, so -1 ms becomes -1 s and
  // shows 00:01.
  const std::vector<Case> cases = {
      {60000, ConfTimerFlag::countdown, NixieTubeColor::green, "01:00"},
      {59999, ConfTimerFlag::lessOneMinute, NixieTubeColor::red, "00:59"},
      {6000, ConfTimerFlag::lessOneMinute, NixieTubeColor::red, "00:06"},
      {5999, ConfTimerFlag::lessFiveSecond, NixieTubeColor::red, "00:05"},
      {0, ConfTimerFlag::lessFiveSecond, NixieTubeColor::red, "00:00"},
      {-1, ConfTimerFlag::timeout, NixieTubeColor::orange, "00:01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    // The flag is checked twice, once from the bare function and once through a delivered tick, so
    // a fault in the rule can be told from one in the command's handling.
    EXPECT_EQ(DeskTopBarStateChangeNotifier::_processTimerState(10, c.ms), c.flag);
    command("timer_period", timerParams(c.ms, true));
    EXPECT_TRUE(uncaught.empty());
    const ConfTemplateTimer& shown = bar->templateTimer();
    EXPECT_EQ(shown.flag, c.flag);
    EXPECT_FALSE(shown.idle);
    EXPECT_TRUE(shown.flagShown);
    EXPECT_EQ(shown.title, "");
    EXPECT_EQ(shown.opUserName, "Alice");
    ASSERT_TRUE(shown.customTimerEntity);
    EXPECT_EQ(shown.customTimerEntity->ttl, c.ms);
    EXPECT_EQ(bar->nixieTube().color, c.color);
    EXPECT_EQ(digits(bar->nixieTube()), c.digits);
  }
  // The time left picks the flag only when the first argument is 10. With 4000 ms that would give
  // lessFiveSecond, yet 20 gives pause and 30 gives unknown whatever the time.
  EXPECT_EQ(DeskTopBarStateChangeNotifier::_processTimerState(20, 4000), ConfTimerFlag::pause);
  EXPECT_EQ(DeskTopBarStateChangeNotifier::_processTimerState(30, 4000), ConfTimerFlag::unknown);

  // Paused: the pause flag and gray digits.
  command("timer_period", timerParams(42000, false));
  EXPECT_EQ(bar->templateTimer().flag, ConfTimerFlag::pause);
  EXPECT_EQ(bar->nixieTube().color, NixieTubeColor::gray);
  EXPECT_EQ(digits(bar->nixieTube()), "00:42");

  // A change to a timer with an expiry acts as a tick; expiry 0 resets.
  command("timer_changed", timerParams(90000, true));
  EXPECT_EQ(bar->templateTimer().flag, ConfTimerFlag::countdown);
  EXPECT_EQ(digits(bar->nixieTube()), "01:30");
  // The map still says running with 90 seconds left, so the reset can come only from the expiry of
  // 0.
  command("timer_changed", timerParams(90000, true, /*expiry=*/0));
  EXPECT_TRUE(bar->templateTimer().idle);
  EXPECT_FALSE(bar->templateTimer().flagShown);
  EXPECT_EQ(bar->templateTimer().flag, ConfTimerFlag::unknown);
  EXPECT_EQ(bar->nixieTube(), ConfTemplateTimerNixieTube{});
  // A tick of a timer without expiry leaves the look alone.
  command("timer_period", timerParams(30000, true, 0));
  EXPECT_TRUE(bar->templateTimer().idle);
  // "timer_changed" without a map resets too.
  command("timer_period", timerParams(30000, true));
  command("timer_changed", Json::object());
  EXPECT_TRUE(bar->templateTimer().idle);
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(DeskTopBarStateTest, ABadTimerTickChangesNothingAndAMissingRingingFailsAfterTheDigits) {
  // The starting look is 01:30 with the countdown flag. The bad ticks below carry 3000 ms, which
  // would show 00:03 and lessFiveSecond, so even a partly applied tick would be noticed.
  command("timer_period", timerParams(90000, true));
  const ConfTemplateTimerNixieTube before = bar->nixieTube();
  // No time left given, or a map of the wrong kinds: reported, nothing half applied.
  Json noTime = timerParams(3000, true);
  noTime.erase("localRemainTimeMs");
  command("timer_period", noTime);
  Json badMap = timerParams(3000, true);
  badMap["timerMap"]["running"] = "yes";
  command("timer_period", badMap);
  command("timer_period");
  // One error for each bad command: no time left, a running flag given as text, and no parameters
  // at all.
  EXPECT_EQ(uncaught.size(), 3u);
  EXPECT_EQ(bar->nixieTube(), before);
  EXPECT_EQ(bar->templateTimer().flag, ConfTimerFlag::countdown);

  // A running timer's map must say whether it chimes, and the command who
  // set it, in text: without either the tick fails once its digits are set,
  // and the look keeps its flag and name.
  uncaught.clear();
  // Two rounds: the null value sets ringing to null, and the text "erase" removes the key. Both
  // must fail in the same way.
  for (const Json& unsaid : {Json(), Json("erase")}) {
    // Puts the digits back to 01:30 in each round, so that the 00:03 checked below must come from
    // the failing tick and not from the round before.
    command("timer_period", timerParams(90000, true));
    Json noRinging = timerParams(3000, true);
    if (unsaid.is_null())
      noRinging["timerMap"]["ringing"] = nullptr;
    else
      noRinging["timerMap"].erase("ringing");
    command("timer_period", noRinging);
    // Shows where the tick stops. The digits have moved to 00:03, but the flag is still countdown
    // although 3000 ms would mean lessFiveSecond, so the failure falls between setting the digits
    // and replacing the look.
    EXPECT_EQ(digits(bar->nixieTube()), "00:03");
    EXPECT_EQ(bar->templateTimer().flag, ConfTimerFlag::countdown);
  }
  EXPECT_EQ(uncaught.size(), 2u);
  // A timer with no expiry needs no name.
  uncaught.clear();
  // The name is removed, set to null or set to a number in turn. None of these is text, so each
  // round adds one error and the name from the last good tick stays.
  for (const Json& name : {Json("erase"), Json(nullptr), Json(7)}) {
    command("timer_period", timerParams(90000, true));
    Json unnamed = timerParams(3000, true);
    if (name == "erase")
      unnamed.erase("opUserName");
    else
      unnamed["opUserName"] = name;
    command("timer_period", unnamed);
    EXPECT_EQ(digits(bar->nixieTube()), "00:03");
    EXPECT_EQ(bar->templateTimer().flag, ConfTimerFlag::countdown);
  }
  EXPECT_EQ(uncaught.size(), 3u);
  EXPECT_EQ(bar->templateTimer().opUserName, "Alice");
  // With expiry 0 the tick is dropped before the name is looked at, so the missing name raises no
  // fourth error.
  Json stopped = timerParams(3000, true, 0);
  stopped.erase("opUserName");
  command("timer_period", stopped);
  EXPECT_EQ(uncaught.size(), 3u);
  // An empty name is still text. It is accepted and replaces "Alice", unlike a missing one.
  Json empty = timerParams(3000, true);
  empty["opUserName"] = "";
  command("timer_period", empty);
  EXPECT_EQ(uncaught.size(), 3u);
  EXPECT_EQ(bar->templateTimer().opUserName, "");
  // A map that does not say it runs is a paused timer.
  uncaught.clear();
  Json noRunning = timerParams(3000, true);
  noRunning["timerMap"].erase("running");
  command("timer_period", noRunning);
  EXPECT_TRUE(uncaught.empty());
  EXPECT_EQ(bar->templateTimer().flag, ConfTimerFlag::pause);
  EXPECT_FALSE(bar->templateTimer().ringing);
  Json ringing = timerParams(3000, true);
  ringing["timerMap"]["ringing"] = true;
  command("timer_period", ringing);
  EXPECT_TRUE(bar->templateTimer().ringing);
}

TEST_F(DeskTopBarStateTest, TheTemplateTimerNotifiesOnlyWhenItsLookChanges) {
  command("timer_period", timerParams(90000, true));
  // Taken after the first tick, whose own notices for the new flag and digits must not be counted.
  const int before = notified;
  // Same flag, same look: the timer is replaced without a notice; the
  // digits notify on their own.
  command("timer_period", timerParams(90000, true));
  EXPECT_EQ(notified, before);
  EXPECT_EQ(bar->templateTimer().customTimerEntity->ttl, 90000);
  // The flag stays countdown at 89 seconds, so the single notice comes from the digits moving from
  // 01:30 to 01:29. The stored timer is replaced all the same, as its ttl shows.
  command("timer_period", timerParams(89000, true));
  EXPECT_EQ(notified, before + 1);
  EXPECT_EQ(bar->templateTimer().customTimerEntity->ttl, 89000);
}

TEST_F(DeskTopBarStateTest, ReleaseBeforeTheMeetingRunsKeepsTheDurationTimerOff) {
  conference().startTime = 1'000'000;
  // Puts the wall clock 3,725 seconds after the start, so a duration timer that did run would show
  // 01:02:05 instead of leaving the time unset.
  DeskTopBarStateChangeNotifier::setWallClock([] { return int64_t{1'000'000 + 3'725'000}; });
  // Release comes before the meeting is ongoing. From then on a change to ongoing, which would
  // normally start the duration timer, no longer does so.
  command("release");
  conference().setClientStatus(ConfClientStatus::onGoing);
  bar->confEngineStateSyncEvent();
  EXPECT_FALSE(bar->durationTimerRunning());
  clock.advance(5000);
  EXPECT_EQ(bar->confTime(), std::nullopt);
  // The host may still set the time.
  command("conf_time_changed", Json{{"confTime", "12:34"}});
  EXPECT_EQ(bar->confTime(), "12:34");
}

TEST_F(DeskTopBarStateTest, TheDurationTicksWhileTheMeetingRuns) {
  conference().startTime = 1'000'000;
  int64_t now = 1'000'000 + 65'000;
  // Two clocks are in play. The virtual clock decides when a tick fires, and this wall clock less
  // startTime gives the duration shown. That is why the seconds stay at :05 through two ticks: 65
  // s reads 01:05, and an hour more reads 01:01:05.
  DeskTopBarStateChangeNotifier::setWallClock([&] { return now; });
  bar->confEngineStateSyncEvent();
  EXPECT_FALSE(bar->durationTimerRunning());  // not ongoing yet
  conference().setClientStatus(ConfClientStatus::onGoing);
  bar->confEngineStateSyncEvent();
  EXPECT_TRUE(bar->durationTimerRunning());
  clock.advance(1000);
  EXPECT_EQ(bar->confTime(), "01:05");
  now += 3'600'000;
  clock.advance(1000);
  EXPECT_EQ(bar->confTime(), "01:01:05");
  conference().setClientStatus(ConfClientStatus::ended);
  bar->confEngineStateSyncEvent();
  EXPECT_FALSE(bar->durationTimerRunning());
}

TEST_F(DeskTopBarStateTest, TheRecordButtonForHostAndMember) {
  conference().showSmartRecordEntry = true;
  bar->refreshState();
  EXPECT_TRUE(bar->showRecordBtn());
  EXPECT_EQ(bar->recordTitle(), "Record");
  EXPECT_TRUE(bar->recordEnable());
  // Not recording: the click asks the main engine at once.
  engine::detach(bar->handRecordClick());
  EXPECT_EQ(relayed(), std::vector<std::string>{"record_click"});

  // For a plain member a running recording is only a label. The button is disabled, and a click
  // neither asks the main engine nor opens the stop dialog.
  conference().smartRecord.isRecording = true;
  bar->refreshState();
  EXPECT_EQ(bar->recordTitle(), "REC");
  EXPECT_FALSE(bar->recordEnable());
  engine::detach(bar->handRecordClick());
  EXPECT_TRUE(relayed().empty());
  EXPECT_TRUE(host.sentMessages("event_show_native_dialog").empty());

  // Cohost rights turn the same running recording from a label into a stop button.
  self()->isCohost = true;
  bar->refreshState();
  EXPECT_EQ(bar->recordTitle(), "Stop");
  EXPECT_TRUE(bar->recordEnable());
  // The answer is matched against the dialog's buttons, Cancel at 0 and Confirm at 1. Only 1 sends
  // the click on; 0 and -1, which is no button at all, both leave the recording running.
  for (int64_t answer : {int64_t{0}, int64_t{-1}, int64_t{1}}) {
    SCOPED_TRACE(answer);
    host.clearSent();
    host.answerHostEvent("event_show_native_dialog", Value(answer));
    engine::detach(bar->handRecordClick());
    clock.runUntilIdle();
    ASSERT_EQ(host.sentMessages("event_show_native_dialog").size(), 1u);
    const Json dialog = Json::parse(*host.sentMessages("event_show_native_dialog")[0].params);
    // Read after the dialog has been parsed, because relayed() clears the host's messages.
    const auto sent = relayed();
    EXPECT_EQ(dialog["title"], "Remind");
    EXPECT_EQ(dialog["buttons"], Json::array({"Cancel", "Confirm"}));
    EXPECT_EQ(dialog["cancel_able"], true);
    EXPECT_EQ(sent, answer == 1 ? std::vector<std::string>{"record_click"}
                                : std::vector<std::string>{});
  }
}

TEST_F(DeskTopBarStateTest, EntriesMicCameraMembersAndUnreadFromTheCopy) {
  conference().showAIGCEntry = true;
  conference().joinedNum = 7;
  conference().unreadIMMsgCount = 2;
  self()->micState = DeviceState::open;
  self()->camState = DeviceState::closeBySelf;
  bar->refreshState();
  EXPECT_TRUE(bar->isShowAIGCEntry());
  EXPECT_FALSE(bar->showRecordBtn());
  EXPECT_EQ(bar->memberNum(), 7);
  EXPECT_TRUE(bar->showChatRedDot());
  EXPECT_EQ(bar->micState(), MicState::on);
  EXPECT_FALSE(bar->cameraState());
  // Speaking is a separate flag laid over an open microphone. It is left set when the microphone
  // closes a few lines below, and the bar must then show off, so the closed device wins.
  util().deskTopBar->isSpeaking = true;
  bar->refreshState();
  EXPECT_EQ(bar->micState(), MicState::speaking);
  self()->micState = DeviceState::closeBySelf;
  bar->refreshState();
  EXPECT_EQ(bar->micState(), MicState::off);

  // The unread count: absent and non-positive clear, 1 sets, text is ignored.
  command("on_unread_msg_count_changed", Json{{"unreadCount", 0}});
  EXPECT_FALSE(bar->showChatRedDot());
  command("on_unread_msg_count_changed", Json{{"unreadCount", 1}});
  EXPECT_TRUE(bar->showChatRedDot());
  command("on_unread_msg_count_changed", Json{{"unreadCount", "none"}});
  EXPECT_TRUE(bar->showChatRedDot());
  // Without any parameters the dot keeps its state and does not go out as it does for 0 or -3.
  command("on_unread_msg_count_changed");
  EXPECT_TRUE(bar->showChatRedDot());
  command("on_unread_msg_count_changed", Json{{"unreadCount", -3}});
  EXPECT_FALSE(bar->showChatRedDot());

  // Unknown anonymity hides the AI summary and notes.
  UserManager::instance().current->isAnonymous.reset();
  bar->refreshState();
  EXPECT_FALSE(bar->showSummaryBtn());
  EXPECT_FALSE(bar->showNoteBtn());
  UserManager::instance().current->isAnonymous = false;
  bar->refreshState();
  EXPECT_TRUE(bar->showSummaryBtn());
  EXPECT_TRUE(bar->showNoteBtn());
}

TEST_F(DeskTopBarStateTest, EveryConferenceUpdateCollapsesTheShownAIMinutesBar) {
  // The command alone cannot open the bar. While AI minutes are not running it is ignored, and the
  // same command works once the status is opened.
  command("aigc_bar_state_sync", Json{{"show", true}});
  EXPECT_FALSE(bar->showAigcBar());  // AI minutes do not run
  conference().aigcStatus = ConferenceAigcStatus::opened;
  bar->refreshState();
  EXPECT_EQ(bar->aigcState(), AIGCButtonState::on);
  command("aigc_bar_state_sync", Json{{"show", true}});
  EXPECT_TRUE(bar->showAigcBar());
  EXPECT_TRUE(bar->aigcOpenReported());
  // The sync event hides the bar but leaves the button on, since the minutes themselves are still
  // running. A further command can therefore show the bar again.
  bar->confEngineStateSyncEvent();
  EXPECT_FALSE(bar->showAigcBar());
  EXPECT_EQ(bar->aigcState(), AIGCButtonState::on);
  command("aigc_bar_state_sync", Json{{"show", true}});
  EXPECT_TRUE(bar->showAigcBar());
  // An empty map counts as "do not show", so leaving out the key hides the bar.
  command("aigc_bar_state_sync", Json::object());
  EXPECT_FALSE(bar->showAigcBar());
  command("aigc_bar_state_sync", Json{{"show", true}});
  conference().aigcStatus = ConferenceAigcStatus::closed;
  bar->refreshState();
  EXPECT_FALSE(bar->showAigcBar());
  EXPECT_EQ(bar->aigcState(), AIGCButtonState::off);
}

TEST_F(DeskTopBarStateTest, SelectionMarks) {
  // Button code 2 has no mark of its own and must not touch the one for code 19.
  command("update_button_select_status", Json{{"button", 2}, {"isSelect", true}});
  EXPECT_FALSE(bar->selectMore());
  command("update_button_select_status", Json{{"button", 19}, {"isSelect", true}});
  EXPECT_TRUE(bar->selectMore());
  command("update_button_select_status", Json{{"button", 19}, {"isSelect", false}});
  EXPECT_FALSE(bar->selectMore());
  // Code 11 is no arrow the bar marks. It is passed over without an error, which the count of
  // three further down confirms, while the six codes in the loop set one arrow each between them.
  command("update_arrow_select_status", Json{{"button", 11}, {"isSelect", true}});
  EXPECT_FALSE(bar->selectRecordArrow());
  for (int code : {4, 6, 8, 10, 14, 17})
    command("update_arrow_select_status", Json{{"button", code}, {"isSelect", true}});
  EXPECT_TRUE(bar->selectMicArrow() && bar->selectCameraArrow() && bar->selectShareArrow() &&
              bar->selectRecordArrow() && bar->selectMemberArrow() && bar->selecAnnotateArrow());
  // Selects the more button again so that all seven marks are set when the reset is tested.
  command("update_button_select_status", Json{{"button", 19}, {"isSelect", true}});
  // A missing or mistyped value is reported and changes nothing.
  command("update_arrow_select_status", Json{{"button", 4}});
  // The text "4" must not be read as the number 4. If it were, isSelect false would clear the
  // microphone arrow, which is checked to be still set.
  command("update_arrow_select_status", Json{{"button", "4"}, {"isSelect", false}});
  command("update_button_select_status");
  EXPECT_EQ(uncaught.size(), 3u);
  EXPECT_TRUE(bar->selectMicArrow());
  command("reset_buttons_election");
  EXPECT_FALSE(bar->selectMore() || bar->selectMicArrow() || bar->selectCameraArrow() ||
               bar->selectShareArrow() || bar->selectRecordArrow() || bar->selectMemberArrow() ||
               bar->selecAnnotateArrow());
}

TEST_F(DeskTopBarStateTest, CommandsThatNeedTheirParameters) {
  // A good value first, so that the two bad ones after it have something to leave unchanged.
  command("conf_time_changed", Json{{"confTime", "05:00"}});
  command("conf_time_changed", Json{{"confTime", 5}});
  command("conf_time_changed");
  // This one fails for want of width and height, not because left is text. Numbers written as text
  // are accepted, as a later test does with "1" to "4", but "ten" is not a number.
  command("face", Json{{"left", "10"}, {"top", 20}});
  command("face", Json{{"left", "ten"}, {"top", 20}, {"width", 5}, {"height", 5}});
  EXPECT_EQ(uncaught.size(), 4u);
  EXPECT_EQ(bar->confTime(), "05:00");
  EXPECT_FALSE(bar->isEnterEmoji());
  command("subtitle_state_sync", Json{{"show", true}});
  EXPECT_TRUE(bar->subtitleShown());
  // No parameters leave the subtitles as they were and raise no error, while the empty map that
  // follows hides them.
  command("subtitle_state_sync");
  EXPECT_TRUE(bar->subtitleShown());
  command("subtitle_state_sync", Json::object());
  EXPECT_FALSE(bar->subtitleShown());
  command("no_such_command", Json{{"x", 1}});
  EXPECT_EQ(uncaught.size(), 4u);
}

TEST_F(DeskTopBarStateTest, ButtonsGoToTheMainEngineOrTheHost) {
  // The same button asks for different things by role: a member's click sends ask_aigc, and once
  // the user is host it sends start_aigc.
  EXPECT_TRUE(bar->onButtonClick(ConfDeskTopBarButton::aigc));
  self()->isHost = true;
  EXPECT_TRUE(bar->onButtonClick(ConfDeskTopBarButton::aigc));
  EXPECT_TRUE(bar->onButtonClick(ConfDeskTopBarButton::summary));
  EXPECT_TRUE(bar->onButtonClick(ConfDeskTopBarButton::note));
  // False tells the caller that the bar did not handle the click. The microphone sends nothing to
  // the main engine here.
  EXPECT_FALSE(bar->onButtonClick(ConfDeskTopBarButton::microphone));
  clock.runUntilIdle();
  // Counted before relayed() wipes the host's messages.
  const size_t activations = host.sentMessages("active_current_app").size();
  const auto sent = relayed();
  EXPECT_EQ(sent, (std::vector<std::string>{"ask_aigc", "start_aigc", "open_meeting_template_window",
                                            "open_note_window"}));
  EXPECT_EQ(activations, 2u);

  // The topic detail is the bare code 22 to the host.
  host.clearSent();
  command("open_topic_detail");
  ASSERT_EQ(host.sentMessages("conf_button_click").size(), 1u);
  EXPECT_EQ(*host.sentMessages("conf_button_click")[0].params, R"({"button":22})");

  // The chat opens on the screen's frame; a frame of no width only clears the dot.
  bar->setShowChatRedDot(true);
  host.answerHostEvent("get_frame_of_screen", Value(channels::EncodableMap{
                                                  {"left", 0.0}, {"top", 0.0}, {"width", 0.0}, {"height", 0.0}}));
  EXPECT_TRUE(bar->onButtonClick(ConfDeskTopBarButton::chat));
  EXPECT_TRUE(relayed().empty());
  EXPECT_FALSE(bar->showChatRedDot());
  host.answerHostEvent("get_frame_of_screen",
                       Value(channels::EncodableMap{
                           {"left", 0.0}, {"top", 0.0}, {"width", 1920.0}, {"height", 1080.0}}));
  host.clearSent();
  bar->onButtonClick(ConfDeskTopBarButton::chat);
  const auto chat = relayed();
  ASSERT_EQ(chat.size(), 1u);
  // A find at position 0 is a starts-with test. Only the method and two of its parameters are
  // pinned, so other fields may change without breaking this.
  EXPECT_EQ(chat[0].rfind("open_chat_im_panel ", 0), 0u);
  EXPECT_NE(chat[0].find("\"independent\":true"), std::string::npos);
  EXPECT_NE(chat[0].find("\"width\":1920"), std::string::npos);
}

TEST_F(DeskTopBarStateTest, TheHostsShareStateSkipsWhatItCannotRead) {
  // Each key is judged on its own, so the text under sharePause does not stop annotateEnable from
  // being taken. A key that is absent later keeps its last value, and anything but a map is
  // skipped whole.
  bar->syncNativeData(Json{{"annotateEnable", false}, {"sharePause", "yes"}});
  EXPECT_FALSE(bar->annotateEnable());
  EXPECT_FALSE(bar->sharePause());
  bar->syncNativeData(Json{{"sharePause", true}});
  EXPECT_FALSE(bar->annotateEnable());
  EXPECT_TRUE(bar->sharePause());
  bar->syncNativeData(Json::array({1, 2}));
  EXPECT_TRUE(bar->sharePause());
}

TEST_F(DeskTopBarStateTest, TheWindowChannelFiresDecodedEvents) {
  EventBus bus;
  DeskTopBarWindowChannel channel(bus);
  std::vector<std::string> seen;
  auto a = bus.on<DeskTopBarStateSyncEvent>(
      [&](const DeskTopBarStateSyncEvent& e) { seen.push_back("sync " + e.map.dump()); });
  auto b = bus.on<MouseEnterExitMenuEvent>(
      [&](const MouseEnterExitMenuEvent& e) { seen.push_back("inout " + e.map.dump()); });
  auto c = bus.on<DeskTopBarShowEvent>(
      [&](const DeskTopBarShowEvent& e) { seen.push_back("show " + e.map.dump()); });
  channel.onReceiveNativeMsg("conf_desktopbar_state_sync", R"({"sharePause":true})");
  channel.onReceiveNativeMsg("float_page_mouse_inout", R"({"inside":false})");
  channel.onReceiveNativeMsg("conf_show_desktopbar", R"({"enter":true})");
  // An unknown event name is passed over without throwing, even though its text is not JSON.
  channel.onReceiveNativeMsg("something_else", "x");
  clock.runUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{R"(sync {"sharePause":true})", R"(inout {"inside":false})",
                                            R"(show {"enter":true})"}));
  // Four ways to be refused: an array where a map is needed, no text at all, JSON that breaks off,
  // and a toast whose message is a number.
  for (const auto& [name, text] : std::vector<std::pair<std::string, std::optional<std::string>>>{
           {"conf_show_desktopbar", "[true]"},
           {"conf_desktopbar_state_sync", std::nullopt},
           {"float_page_mouse_inout", "{"},
           {"event_show_toast", R"({"message":3})"}}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(channel.onReceiveNativeMsg(name, text), DeskTopBarEventError);
  }
  // Runs the clock again so that an event fired before a refusal would have time to arrive. The
  // count must still be three.
  clock.runUntilIdle();
  EXPECT_EQ(seen.size(), 3u);
  // A toast goes to the host and not onto the event bus, so the host needs an answer ready.
  host.answerHostEvent("show_native_toast", Value());
  channel.onReceiveNativeMsg("event_show_toast", R"({"message":"Saved"})");
  clock.runUntilIdle();
  ASSERT_EQ(host.sentMessages("show_native_toast").size(), 1u);
  EXPECT_NE(host.sentMessages("show_native_toast")[0].params->find("Saved"), std::string::npos);
}

// Reduces a menu to its tags, with "-" for an item of type 1. Such a separator is not asked for a
// tag.
std::vector<std::string> tags(const Json& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i["type"] == 1 ? "-" : i["tag"].get<std::string>());
  return out;
}

TEST_F(DeskTopBarStateTest, TheMoreMenusEntries) {
  using namespace desk_top_bar_menus;
  // The second argument swaps the subtitle entry between open and close. Indexes into the result
  // count the separators, so entry 2 is the subtitles and entry 10 is hangup.
  const Json all = moreMenuItems(&conference(), false, false);
  EXPECT_EQ(tags(all), (std::vector<std::string>{"share_audio_now", "-", "open_subtitle", "face",
                                                 "open_chat", "-", "setting", "-", "feedback", "-",
                                                 "hangup"}));
  EXPECT_EQ(all[0]["desc"], "Share computer audio");
  EXPECT_EQ(all[0]["value"], false);
  EXPECT_EQ(all[2]["value"], (Json{{"source", 1}, {"from", 3}}));
  EXPECT_EQ(all[10]["textColorARGB"], 0xFFF96355u);
  conference().shareAudio = true;
  const Json closing = moreMenuItems(&conference(), true, false);
  EXPECT_EQ(closing[0]["desc"], "Stop sharing computer audio");
  EXPECT_EQ(closing[0]["value"], true);
  EXPECT_EQ(closing[2]["tag"], "close_subtitle");
  EXPECT_EQ(closing[2]["desc"], "Close subtitles");
  EXPECT_EQ(closing[2]["value"], (Json{{"source", 1}, {"from", 3}}));
  // An anonymous user: no chat, and no subtitles (they need a known user).
  directory.current_->isAnonymous = true;
  EXPECT_EQ(tags(moreMenuItems(&conference(), false, true)),
            (std::vector<std::string>{"share_audio_now", "-", "face", "-", "setting", "-",
                                      "feedback", "-", "hangup"}));

  EXPECT_EQ(tags(aigcMenuItems(false, false)), std::vector<std::string>{"expand_aigc"});
  EXPECT_EQ(tags(aigcMenuItems(true, true)), (std::vector<std::string>{"close_aigc", "stop_aigc"}));
}

TEST_F(DeskTopBarStateTest, WhereTheBarsPagesGo) {
  using namespace desk_top_bar_menus;
  // The bar's window starts at x 500, so positions inside the bar gain 500 on the screen. The
  // audio button ends at 234 + 66 = 300, which is 800 on the screen, and its menu starts 12 to the
  // left of that. Its top is the button's bottom, 52.
  const QRectF window(500, 0, 700, 80);
  // A button whose right edge is at 300 hangs its menu at 788.
  const Json audio = deviceMenuParams("conf_audio_menu", window, QRectF(234, 0, 66, 52), &conference(), false);
  EXPECT_EQ(audio["originX"], 788.0);
  EXPECT_EQ(audio["originY"], 52.0);
  EXPECT_EQ(audio["arrowEdge"], 1);
  EXPECT_EQ(audio["mic"], true);
  EXPECT_TRUE(audio["params"].is_object());
  conference().locked = true;
  const Json manage = deviceMenuParams("conf_manage_menu", window, QRectF(0, 0, 66, 52), &conference(), true);
  // The Json type keeps insertion order, so this list fixes the order of the keys as well as which
  // ones are sent.
  std::vector<std::string> keys;
  for (const auto& [k, v] : manage.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"originX", "originY", "arrowEdge", "isAdmin", "isLocked",
                                            "isAnonymous", "isVideoConf"}));
  EXPECT_EQ(manage["isLocked"], true);
  // With no conference the annotation menu falls back to allowing adding and display but not
  // modifying.
  const Json annotate = deviceMenuParams("conf_annotate_menu", window, QRectF(), nullptr, false);
  EXPECT_EQ(annotate["allowAdd"], true);
  EXPECT_EQ(annotate["allowModify"], false);
  EXPECT_EQ(annotate["allowDisplay"], true);

  // The button's left is 500 + 300 = 800, and the top of 79 is its bottom edge, 72, plus 7. The
  // page is centred under the button: 800 + 50 less half of 216 gives 742. Only the height depends
  // on the flag, 134 for true and 270 for false.
  const Json placement = timerPlacement(window, QRectF(300, 52, 100, 20));
  EXPECT_EQ(placement["rect"], (Json{{"left", 800.0}, {"top", 79.0}, {"width", 100.0}, {"height", 20.0}}));
  EXPECT_EQ(timerPageRect(placement, false), QRectF(742, 79, 216, 270));
  EXPECT_EQ(timerPageRect(placement, true), QRectF(742, 79, 216, 134));
  // Centred in the same way: the icon's middle is 500 + 5 + 7 = 512, less half of 120 gives 452,
  // and the top is the icon's bottom edge at 72.
  EXPECT_EQ(networkPageRect(window, QRectF(5, 58, 14, 14)), QRectF(452, 72, 120, 112));
}

TEST_F(DeskTopBarStateTest, TheTimerButtonOpensSetupOrStatus) {
  host.answerHostEvent("get_view_frame_on_screen",
                       Value(channels::EncodableMap{
                           {"left", 500.0}, {"top", 0.0}, {"width", 700.0}, {"height", 80.0}}));
  host.answerHostEvent("show_global_float_page", Value());
  engine::detach(desk_top_bar_menus::showTimerPage(*bar, QRectF(300, 52, 100, 20), false));
  clock.runUntilIdle();
  auto pages = host.sentMessages("show_global_float_page");
  ASSERT_EQ(pages.size(), 1u);
  Json page = Json::parse(*pages[0].params);
  EXPECT_NE(page.dump().find("conf_setup_timer_page"), std::string::npos);
  const auto setup = relayed();
  ASSERT_EQ(setup.size(), 1u);
  EXPECT_EQ(setup[0].rfind("show_setup_timer_page ", 0), 0u);

  // A paused timer is enough for the status page. That page carries the timer's data itself, so
  // nothing is relayed to the main engine, whereas the setup page also sends a command there.
  command("timer_period", timerParams(90000, false));
  host.clearSent();
  engine::detach(desk_top_bar_menus::showTimerPage(*bar, QRectF(300, 52, 100, 20), true));
  clock.runUntilIdle();
  pages = host.sentMessages("show_global_float_page");
  ASSERT_EQ(pages.size(), 1u);
  page = Json::parse(*pages[0].params);
  EXPECT_NE(page.dump().find("conf_template_timer"), std::string::npos);
  EXPECT_NE(page.dump().find("\"opUserName\":\"Alice\""), std::string::npos);
  EXPECT_TRUE(relayed().empty());
}

// Adds the bar's window forms to the state above, with hooks that count or record calls instead of
// drawing. The forms refer to the bar, and as a member of this derived class they are destroyed
// before the base destructor disposes of it.
class DeskTopBarFormsTest : public DeskTopBarStateTest {
 protected:
  DeskTopBarFormsTest() {
    host.answerHostEvent("get_visible_frame_of_screen",
                         Value(channels::EncodableMap{
                             {"left", 0.0}, {"top", 25.0}, {"width", 1920.0}, {"height", 1055.0}}));
    host.answerHostEvent("set_window_frame_on_screen", Value());
    host.answerHostEvent("close_global_float_page", Value());
    host.answerHostEvent("page_ready", Value());
    DeskTopBarForms::Hooks hooks;
    hooks.redraw = [this] { ++redraws; };
    hooks.hideControlRect = [] { return QRectF(4, 4, 20, 44); };
    hooks.showMiniHint = [this](QRectF r) { hints.push_back(r); };
    hooks.dismissHint = [this] { ++dismissed; };
    forms = std::make_unique<DeskTopBarForms>(*bar, std::move(hooks));
  }
  // Leaves the clock alone, unlike command(), so a test can step through the collapse delay
  // itself.
  void enter(bool in) { forms->onShowEvent(Json{{"enter", in}}); }
  // The host messages and the engine-sync methods, in the order they went.
  std::vector<std::string> traffic() {
    clock.runUntilIdle();
    std::vector<std::string> out;
    const auto messages = host.sentMessages();
    size_t next = 0;
    for (const auto& sent : host.sent()) {
      if (sent.channel == kMeetingToHostCommand) {
        out.push_back("sync " + sent.message.as<channels::EncodableList>().at(0).as<std::string>());
      } else if (sent.channel == kApi2HostToHostMessage && next < messages.size()) {
        out.push_back(messages[next++].event.value_or(""));
      }
    }
    return out;
  }
  std::vector<Json> frames() {
    std::vector<Json> out;
    for (const auto& m : host.sentMessages("set_window_frame_on_screen")) out.push_back(Json::parse(*m.params));
    return out;
  }

  std::unique_ptr<DeskTopBarForms> forms;
  int redraws = 0;
  int dismissed = 0;
  std::vector<QRectF> hints;
};

TEST_F(DeskTopBarFormsTest, TheCollapseWaitsAndAReturnCancelsIt) {
  enter(false);
  // The collapse comes 200 ms after the pointer leaves. At 199 ms the bar is still up, and coming
  // back then must cancel the pending collapse, not just delay it.
  clock.advance(199);
  EXPECT_TRUE(forms->showTop());
  enter(true);
  clock.advance(1000);
  EXPECT_TRUE(forms->showTop());
  // A menu opened from the bar with the pointer inside keeps it too.
  forms->onMouseInOut(Json{{"inside", true}});
  enter(false);
  clock.advance(1000);
  EXPECT_TRUE(forms->showTop());
  host.clearSent();
  // The pointer had already left the bar, so leaving the menu as well removes the last reason to
  // stay and starts a new 200 ms wait. Collapsing also closes the open page, once.
  forms->onMouseInOut(Json{{"inside", false}});
  clock.advance(200);
  EXPECT_FALSE(forms->showTop());
  EXPECT_EQ(host.sentMessages("close_global_float_page").size(), 1u);
  forms->collapsedBarEntered();
  EXPECT_TRUE(forms->showTop());
  // Missing or mistyped flags are refused and change nothing.
  EXPECT_THROW(forms->onShowEvent(Json{{"enter", 1}}), DeskTopBarFormError);
  EXPECT_THROW(forms->onMouseInOut(Json::object()), DeskTopBarFormError);
  EXPECT_TRUE(forms->isEnter());
}

TEST_F(DeskTopBarFormsTest, TheFirstHoldAndTheOneShotReasons) {
  forms->firstFrameDrawn();
  clock.flush();
  EXPECT_EQ(host.sentMessages("page_ready").size(), 1u);
  // The pointer leaves during the first 3000 ms hold, which outlasts the usual delay. Only when
  // the hold ends does the 200 ms wait begin, so the bar goes at 3200 ms.
  enter(false);
  clock.advance(2999);
  EXPECT_TRUE(forms->showTop());
  clock.advance(1);  // the hold ends and the rule runs
  clock.advance(200);
  EXPECT_FALSE(forms->showTop());

  // The pointer on the strip ends a hold at once.
  forms->collapsedBarEntered();
  EXPECT_TRUE(forms->showTop());
  forms->firstFrameDrawn();
  forms->statusStripEntered();
  EXPECT_FALSE(forms->holding());

  // An emoji selector or a timer page keeps the bar up for one run only.
  enter(false);
  clock.advance(100);
  forms->timerPageOpened();
  // This run uses up the timer page's reason and cancels the collapse already 100 ms under way.
  // The next run finds no reason left, so the bar goes 200 ms after it.
  forms->updateShowTop();
  clock.advance(500);
  EXPECT_TRUE(forms->showTop());
  forms->updateShowTop();
  clock.advance(200);
  EXPECT_FALSE(forms->showTop());
  forms->collapsedBarEntered();
  enter(false);
  command("face", Json{{"left", "1"}, {"top", "2"}, {"width", "3"}, {"height", "4"}});
  EXPECT_TRUE(bar->isEnterEmoji());
  forms->updateShowTop();
  EXPECT_FALSE(bar->isEnterEmoji());
  clock.advance(500);
  EXPECT_TRUE(forms->showTop());
}

TEST_F(DeskTopBarFormsTest, TheMinimizeHintFromTheSecondDrag) {
  // The first drag never brings up the hint, however long it lasts. The second one does after 200
  // ms.
  forms->dragPressed();
  EXPECT_TRUE(forms->isDragging());
  EXPECT_FALSE(forms->showsHideAnimation());
  clock.advance(500);
  EXPECT_TRUE(hints.empty());
  // Nothing collapses while dragging.
  enter(false);
  clock.advance(500);
  EXPECT_TRUE(forms->showTop());
  forms->dragReleased();
  clock.runUntilIdle();
  ASSERT_EQ(host.sentMessages("start_drag_window").size(), 1u);
  // The bar's drag sends an empty map.
  EXPECT_EQ(host.sentMessages("start_drag_window")[0].params, std::optional<std::string>("{}"));

  enter(true);
  forms->dragPressed();
  EXPECT_TRUE(forms->showsHideAnimation());
  clock.advance(199);
  EXPECT_TRUE(hints.empty());
  clock.advance(1);
  ASSERT_EQ(hints.size(), 1u);
  // The hint is the hide control's rectangle from the hook, moved 50 to the right: 4 + 50 = 54.
  EXPECT_EQ(hints[0], QRectF(54, 4, 20, 44));
  // A plain log line of the tool bar's tag, not a meeting one.
  const auto lines = logLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[ConfToolBar]--now _showConfAISummaryGuideMini"),
            lines.end());
  forms->dragReleased();
  // Two drags have ended but only one dismissal is counted, since the first drag had no hint to
  // take away.
  EXPECT_EQ(dismissed, 1);
  EXPECT_FALSE(forms->showsHideAnimation());

  // A drag that ends within the wait shows no hint.
  forms->dragPressed();
  forms->dragReleased();
  clock.advance(500);
  EXPECT_EQ(hints.size(), 1u);
}

TEST_F(DeskTopBarFormsTest, MiniAndBack) {
  conference().cid = 42;
  host.clearSent();
  forms->enableMiniMode(true);
  EXPECT_TRUE(forms->miniMode());
  // The window moves first, then the main engine hears of the ball.
  const auto order = traffic();
  // Gives a message's position, or the length of the list if it is absent. The last comparison
  // proves that the sync was sent, and the chain of smaller positions then proves the two before
  // it.
  const auto at = [&](const std::string& what) {
    return std::find(order.begin(), order.end(), what) - order.begin();
  };
  EXPECT_LT(at("get_visible_frame_of_screen"), at("set_window_frame_on_screen"));
  EXPECT_LT(at("set_window_frame_on_screen"), at("sync engine_state_sync"));
  EXPECT_LT(at("sync engine_state_sync"), static_cast<long>(order.size()));
  auto placed = frames();
  ASSERT_EQ(placed.size(), 1u);
  // The ball is 30 wide and sits against the right edge of the 1920 screen: 1920 - 30 = 1890.
  EXPECT_EQ(placed[0]["left"], 1890.0);
  EXPECT_EQ(placed[0]["top"], 80.0);
  EXPECT_EQ(placed[0]["width"], 30.0);
  EXPECT_EQ(placed[0]["animate"], true);
  forms->floatBallPressed();
  clock.runUntilIdle();
  ASSERT_EQ(host.sentMessages("start_drag_window").size(), 1u);
  EXPECT_EQ(*host.sentMessages("start_drag_window")[0].params, R"({"isMiniMode":true})");
  EXPECT_EQ(relayed(), std::vector<std::string>{R"(floatball_window {"enable":true})"});

  // Back: the next expanded size recentres the bar and holds it again.
  forms->enableMiniMode(false);
  EXPECT_FALSE(forms->miniMode());
  EXPECT_TRUE(forms->needResetPosition());
  EXPECT_EQ(relayed(), std::vector<std::string>{R"(floatball_window {"enable":false})"});
  // Leaving mini mode moves nothing by itself. The first expanded size reported afterwards centres
  // the bar, (1920 - 800) / 2 = 560, and uses up the reset. The size after that only resizes, with
  // left sent as -1 and no animation.
  forms->sizeReported(QSizeF(800, 78));
  clock.runUntilIdle();
  placed = frames();
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0]["left"], 560.0);
  EXPECT_EQ(placed[0]["top"], 0.0);
  EXPECT_FALSE(forms->needResetPosition());
  host.clearSent();
  forms->sizeReported(QSizeF(820, 78));
  clock.flush();
  placed = frames();
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0]["left"], -1.0);
  EXPECT_EQ(placed[0]["width"], 820.0);
  EXPECT_EQ(placed[0]["animate"], false);
}

TEST_F(DeskTopBarFormsTest, LeavingMiniWhileCollapsedRecentresOnTheNextExpand) {
  enter(false);
  clock.advance(200);
  ASSERT_FALSE(forms->showTop());
  forms->enableMiniMode(true);
  forms->enableMiniMode(false);
  clock.runUntilIdle();
  host.clearSent();
  // A collapsed size must not use up the pending reset. It is sent with left -1, and the bar is
  // centred only when the expanded size of 800 arrives.
  forms->sizeReported(QSizeF(400, 26));
  clock.runUntilIdle();
  auto placed = frames();
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0]["left"], -1.0);
  EXPECT_TRUE(forms->needResetPosition());
  forms->collapsedBarEntered();
  host.clearSent();
  forms->sizeReported(QSizeF(800, 78));
  clock.runUntilIdle();
  placed = frames();
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0]["left"], 560.0);
}

}  // namespace
