// The content area's life cycle and host events with the real tool bar: the
// side-panel events from the event bus, the timer pages other engines ask
// for, device changes, and what disposal ends.
#include <limits>

#include "app/meeting/mainwindow/title/conf_title_bar_view_model.h"
#include "app/meeting/mainwindow/window/conf_main_window_channel.h"
#include "app/meeting/mainwindow/window/tests/main_content_lifecycle_fixture.h"
#include "app/meeting/model/data/booking_info.h"
#include "app/shell/device_change_event_util.h"

namespace {

using namespace window_testing;

// The content area is disposed with a countdown running and its event listeners in place. 70
// seconds go past the wait of 60 without a hang-up. The note event would clear the selection if it
// were still heard, and the listener count of 0 shows that it was really unregistered.
TEST_F(MainContentLifecycleTest, DisposalStopsTheCountdownAndTheEvents) {
  content->onIdleShouldCancel("60", "300");
  bar->setSelectNote(true);
  content->dispose();
  for (int i = 0; i < 70; ++i) second();
  EXPECT_EQ(hangups(), 0);
  fire(AINotePannelEvent{Json{{"show", false}}});
  EXPECT_TRUE(bar->selectNote());
  EXPECT_EQ(Api2FrontImpl::getEventBus().listenerCount(typeid(AINotePannelEvent)), 0u);
}

// A "show" of false clears the button's selection. A true one clicks the button, but only when it
// is not selected yet, because a click on a selected button would act as a toggle.
TEST_F(MainContentLifecycleTest, NoteAndSummaryEventsFollowTheToolBar) {
  bar->setSelectNote(true);
  bar->setSelectSummary(true);
  fire(AINotePannelEvent{Json{{"show", false}}});
  fire(MeetingSummaryPannelEvent{Json{{"show", false}}});
  EXPECT_FALSE(bar->selectNote());
  EXPECT_FALSE(bar->selectSummary());
  EXPECT_TRUE(logged("[MEETING_SUMMARY] parseMeetingSummaryEventInfo : {\"show\":false}"));
  // Already selected: no second click.
  bar->setSelectNote(true);
  // Empties the log so that the missing click line speaks for this event alone.
  logs.clear();
  fire(AINotePannelEvent{Json{{"show", true}}});
  EXPECT_FALSE(logged("onButtonClick"));
  EXPECT_TRUE(bar->selectNote());
  // Not selected: the button is clicked.
  bar->setSelectNote(false);
  fire(AINotePannelEvent{Json{{"show", true}}});
  EXPECT_TRUE(logged("onButtonClick: button=ConfButton.note"));
  logs.clear();
  // "show" is a truth value: an event without one fails, for the engine's report.
  uncaught.clear();
  // An absent value, a text and a number are each refused, not read as true or false. That makes
  // three reported errors and no click.
  for (const Json& bad : {Json::object(), Json{{"show", "true"}}, Json{{"show", 1}}})
    fire(AINotePannelEvent{bad});
  EXPECT_FALSE(logged("onButtonClick"));
  EXPECT_EQ(uncaught.size(), 3u);
  uncaught.clear();
}

// Two conditions have to hold together: the pinned member's type is lumShare and the minutes are
// opened. The first event fails on the minutes, the last on the type.
TEST_F(MainContentLifecycleTest,
       TheScreenShotEventShowsTheButtonOnlyForAKnowledgeShareWithMinutes) {
  MemberPtr bob = conf().getMemberById(kBob);
  bob->localForceMasterType = ZelkMeetingForceMasterType::lumShare;
  conf().forceMasterMember = bob;
  conf().aigcStatus = ConferenceAigcStatus::closed;
  fire(ScreenShotEvent{});
  EXPECT_EQ(window->animationType(), ConfShotBtnAnimationType::hidden);
  conf().aigcStatus = ConferenceAigcStatus::opened;
  fire(ScreenShotEvent{});
  EXPECT_EQ(window->animationType(), ConfShotBtnAnimationType::show);
  // Shown already: left as it is.
  fire(ScreenShotEvent{});
  EXPECT_EQ(window->animationType(), ConfShotBtnAnimationType::show);
  bob->localForceMasterType = ZelkMeetingForceMasterType::shareScreen;
  // Hidden again by hand, because an event leaves a shown button as it is and the last check would
  // then prove nothing.
  window->setAnimationType(ConfShotBtnAnimationType::hidden);
  fire(ScreenShotEvent{});
  EXPECT_EQ(window->animationType(), ConfShotBtnAnimationType::hidden);
}

// The event carries its reason as a number: 3 arrives as shareevent and 1 as manual.
TEST_F(MainContentLifecycleTest, InterviewEventsRefreshWithTheirReasonAndBadOnesFail) {
  conf().meetingSource = MeetingSource::interview;
  auto detail = std::make_shared<InterviewInfo>();
  detail->interviewType = QeBMInterviewType::SignlePerson;
  detail->interviewUrl = "https://hr.example/resume";
  detail->resumeOwnerID = kSelf;
  // The code assessment does not open without a coding address, so the last event of this test
  // needs one.
  detail->codingUrl = "https://code.example/room";
  conf().bookingInfo.interviewDetail = detail;
  fire(InterviewSpaceEvent{Json{{"show", true}, {"reason", 3}}});
  EXPECT_TRUE(content->interviewSpaceInfo.show);
  EXPECT_EQ(content->interviewSpaceInfo.reason, EHRSpaceChangeReason::shareevent);
  // Four of these ask to close the open space, so a value applied before the whole event was
  // checked would show. Out of range, negative, text and absent reasons fail, as does an absent
  // "show", each with one error.
  for (const Json& bad :
       {Json{{"show", false}, {"reason", 9}}, Json{{"show", false}, {"reason", -1}},
        Json{{"show", false}, {"reason", "3"}}, Json{{"show", false}}, Json{{"reason", 1}}}) {
    uncaught.clear();
    fire(InterviewSpaceEvent{bad});
    EXPECT_TRUE(content->interviewSpaceInfo.show) << bad.dump();
    EXPECT_EQ(uncaught.size(), 1u) << bad.dump();
  }
  uncaught.clear();
  fire(CodingPannelEvent{Json{{"show", true}, {"reason", 1}}});
  EXPECT_TRUE(content->codeAssessmentInfo.show);
  EXPECT_EQ(content->codeAssessmentInfo.reason, EHRSpaceChangeReason::manual);
}

// The stored reason decides what happens at the end of sharing: shareevent opens the space again
// and stays as its reason, manual keeps it closed.
TEST_F(MainContentLifecycleTest, TheInterviewSpaceComesBackWhenSharingStops) {
  conf().meetingSource = MeetingSource::interview;
  auto detail = std::make_shared<InterviewInfo>();
  detail->interviewType = QeBMInterviewType::SignlePerson;
  detail->interviewUrl = "https://hr.example/resume";
  detail->resumeOwnerID = kSelf;
  conf().bookingInfo.interviewDetail = detail;
  // Closed by a share: it comes back.
  content->updateInterviewSpaceStatus(false, EHRSpaceChangeReason::shareevent);
  content->exitSharingMode();
  clock.runUntilIdle();
  EXPECT_TRUE(content->interviewSpaceInfo.show);
  EXPECT_EQ(content->interviewSpaceInfo.reason, EHRSpaceChangeReason::shareevent);
  EXPECT_TRUE(logged("exitSharingMode"));
  // Closed by hand: it stays closed.
  content->updateInterviewSpaceStatus(false, EHRSpaceChangeReason::manual);
  content->exitSharingMode();
  clock.runUntilIdle();
  EXPECT_FALSE(content->interviewSpaceInfo.show);
}

// Start, stop and pause each send one report of their own and one timer request. Setting a timer
// takes another way, through the title bar, and has stricter rules for its values.
TEST_F(MainContentLifecycleTest, TimerPageActionsReportAndAskTheTimerService) {
  struct Case {
    const char* action;
    const char* report;
  };
  for (const Case& c : {Case{"startTimer", "20004.2.4"}, Case{"stopTimer", "20004.2.6"},
                        Case{"pauseTimer", "20004.2.5"}}) {
    clearTraffic();
    deliver("timer_status_page_action", Json{{"action", c.action}, {"timer_id", ""}});
    EXPECT_EQ(reportIds(), std::vector<std::string>{c.report}) << c.action;
    EXPECT_EQ(sentCount("multimedia:timer"), 1) << c.action;
  }
  // "setTimer" goes through the title bar, in minutes.
  auto title = ConfTitleBarViewModel::create();
  // The title bar has to be attached before "setTimer" is delivered, because the content area
  // hands that action on to it.
  content->setTitleBar(title);
  clearTraffic();
  deliver("timer_status_page_action",
          Json{{"action", "setTimer"}, {"duration", 5}, {"playVoice", true}});
  EXPECT_EQ(reportIds(), std::vector<std::string>{"20003.9.56"});
  EXPECT_EQ(sentCount("multimedia:timer"), 1);
  clearTraffic();
  // An unknown name, a payload that is not an object and an action that is not text lead to no
  // report and no request.
  deliver("timer_status_page_action", Json{{"action", "dance"}});
  deliver("timer_status_page_action", Json::array({"startTimer"}));
  deliver("timer_status_page_action", Json{{"action", 1}});
  // "duration" is an integer and "playVoice" a truth value, both given: else
  // the action fails, as does a duration the timer's milliseconds overflow.
  uncaught.clear();
  // The first two values are not integers. The largest signed number of minutes overflows when
  // turned into milliseconds, and the largest unsigned one does not even fit the signed type.
  for (const Json& duration :
       {Json("five"), Json(1.5), Json(std::numeric_limits<int64_t>::max()),
        Json(std::numeric_limits<uint64_t>::max())})
    deliver("timer_status_page_action",
            Json{{"action", "setTimer"}, {"duration", duration}, {"playVoice", false}});
  deliver("timer_status_page_action", Json{{"action", "setTimer"}, {"duration", 5}});
  deliver("timer_status_page_action",
          Json{{"action", "setTimer"}, {"duration", 5}, {"playVoice", "no"}});
  EXPECT_TRUE(reportIds().empty());
  EXPECT_EQ(sentCount("multimedia:timer"), 0);
  // Four bad durations, one absent "playVoice" and one given as text make six errors. The three
  // unknown actions came before the list was cleared and are not counted.
  EXPECT_EQ(uncaught.size(), 6u);
  uncaught.clear();
  title->dispose();
  // Opening the set-up page still reports after the title bar is disposed, and it needs no
  // payload.
  deliver("show_setup_timer_page", Json());
  EXPECT_EQ(reportIds(), std::vector<std::string>{"20003.9.55"});
}

// The page is 216 wide, so half of that, 108, is taken from the anchor's middle. For left 100 and
// width 60.5 this gives 100 + 30.25 - 108 = 22.25. The top is the anchor's own, and numbers may
// come as text.
TEST_F(MainContentLifecycleTest, TheTimerStatusPageIsCentredOnItsAnchor) {
  deliver("show_timer_status_page",
          Json{{"rect", {{"left", "100"}, {"top", 40}, {"width", "60.5"}, {"height", 20}}}});
  auto pages = messages("show_global_float_page");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0]["page"], "conf_template_timer");
  // With no timer set, the page still opens, with a null timer map and an empty name.
  EXPECT_EQ(pages[0]["param"],
            (Json{{"floatPage", true}, {"timerMap", nullptr}, {"opUserName", ""}}));
  EXPECT_EQ(pages[0]["mac_windowLevel"], 20);
  EXPECT_DOUBLE_EQ(pages[0]["rect"]["left"].get<double>(), 100 + 60.5 / 2 - 108);
  EXPECT_DOUBLE_EQ(pages[0]["rect"]["top"].get<double>(), 40);
  EXPECT_DOUBLE_EQ(pages[0]["rect"]["width"].get<double>(), 216);
  EXPECT_DOUBLE_EQ(pages[0]["rect"]["height"].get<double>(), 134);

  host.clearSent();
  conf().customTimerEntity.expiry = 300;
  conf().customTimerEntity.ttl = 120000;
  conf().customTimerEntity.running = true;
  conf().customTimerEntity.opUserId = kBob;
  // An anchor at 0 without width gives -108: the position is not held inside the screen. The
  // height is left out here, and the page opens without it.
  deliver("show_timer_status_page", Json{{"rect", {{"left", 0}, {"top", 0}, {"width", 0}}}});
  pages = messages("show_global_float_page");
  ASSERT_EQ(pages.size(), 1u);
  // The timer stores a user id, and the page gets that member's shown name.
  EXPECT_EQ(pages[0]["param"]["opUserName"], conf().getMemberById(kBob)->_getShowName());
  EXPECT_EQ(pages[0]["param"]["timerMap"]["expiry"], 300);
  EXPECT_EQ(pages[0]["param"]["timerMap"]["running"], true);
  EXPECT_EQ(pages[0]["param"]["timerMap"]["ringing"], false);
  EXPECT_DOUBLE_EQ(pages[0]["rect"]["left"].get<double>(), -108);

  // Each value reads through its text as a decimal number: a rectangle that
  // does not read opens no page.
  for (const Json& rect : {Json("nonsense"), Json{{"left", "inf"}, {"top", 0}, {"width", 0}},
                           Json{{"left", 0}, {"top", "nan"}, {"width", 0}},
                           Json{{"left", 0}, {"top", 0}, {"width", "12px"}},
                           Json{{"left", 0}, {"top", true}, {"width", 0}},
                           Json{{"left", 0}, {"width", 0}}}) {
    // The six rectangles cover a value that is no object, infinity, not-a-number, digits with a
    // unit, a boolean and an absent top. Each one ends in a single error and no page, not in a
    // page at a wrong place.
    SCOPED_TRACE(rect.dump());
    host.clearSent();
    uncaught.clear();
    deliver("show_timer_status_page", Json{{"rect", rect}});
    EXPECT_TRUE(messages("show_global_float_page").empty());
    EXPECT_EQ(uncaught.size(), 1u);
  }
  uncaught.clear();
}

// The two kinds must not be mixed up: the output change names the speaker and the input change the
// microphone, although they come right after each other. The speaker's name also goes into the
// conference's trace report.
TEST_F(MainContentLifecycleTest, DeviceChangesNameTheDeviceOfTheirKind) {
  DeviceChangeEventUtil::outputAudioDeviceChangeEvent("USB Speaker");
  DeviceChangeEventUtil::inputAudioDeviceChangeEvent("USB Mic");
  clock.runUntilIdle();
  EXPECT_EQ(ConfMainContentStateChangeNotifier::currentSpeakerName(), "USB Speaker");
  EXPECT_EQ(ConfMainContentStateChangeNotifier::currentMicrophoneName(), "USB Mic");
  EXPECT_EQ(conf().traceReport.speakerName, "USB Speaker");
  EXPECT_TRUE(logged("DeviceChangeHandler deviceType:outputAudio deviceName:USB Speaker"));
}

}  // namespace
