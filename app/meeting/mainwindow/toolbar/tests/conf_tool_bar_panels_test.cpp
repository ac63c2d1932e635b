/*
 * Checks how the toolbar opens and closes the notes and the summary template beside a running
 * meeting. A test makes a conference current, clicks a button or calls the opening method
 * directly, and then compares what left the bar: host messages, HTTP requests, toasts and usage
 * reports. The booking lookup travels over a real loopback connection, so tests poll for its
 * effects with until or runLive, while the bar's own delays run on the virtual clock and pass when
 * a test moves it. Sent messages pile up within a test, so counts are taken before an action or
 * the log is cleared between rounds.
 */
#include <gtest/gtest.h>

#include "app/meeting/mainwindow/toolbar/tests/tool_bar_fixture.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/service/tests/meeting_web_fixture.h"

namespace toolbar_testing {
namespace {

using meeting_testing::kMeetingCid;
using meeting_testing::kMeetingNumber;

// No meeting is scheduled under this id, so a conference given it makes the booking lookup fail.
constexpr int64_t kUnknownCid = 770099;

// The panels against the booking endpoints of the scenario world on loopback.
class ToolBarPanelsTest : public meeting_testing::WithMeetingWeb<ToolBarTest> {
 protected:
  // Books one meeting for the user and Bob with Alice as organizer, which the lookups in the tests
  // then find.
  ToolBarPanelsTest() {
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    // The host takes the meeting commands (a call becoming a meeting pushes
    // the conference to the other windows).
    host.answer(kMeetingToHostCommand, [](const Value&) {
      return std::optional<Value>(channels::EncodableList{Value()});
    });
    // Drain first, then clear: work still queued from the setup would otherwise send its messages
    // later and be counted in a test.
    clock.runUntilIdle();
    host.clearSent();
  }
  // The panels' tasks run detached: none may end in an error.
  ~ToolBarPanelsTest() override {
    // Checked in the destructor so that it covers each test of the fixture after its body, while
    // the base class's list still exists.
    EXPECT_TRUE(uncaught.empty()) << (uncaught.empty() ? "" : uncaught[0]);
  }

  // A click, run until the bar has sent what it sends for it.
  void click(ConfButton button, const std::string& settlesWith) {
    // The count is taken before the click because a test may click the same button twice. Waiting
    // for a message merely to exist would be satisfied at once by the first click's message.
    const size_t before = host.sentMessages(settlesWith).size();
    EXPECT_TRUE(bar->onButtonClick(button));
    EXPECT_TRUE(until([&] { return host.sentMessages(settlesWith).size() > before; }))
        << settlesWith;
  }
  // A message sent without params becomes a null Json, so it still counts and keeps its place in
  // the order.
  std::vector<Json> messages(const std::string& event) const {
    std::vector<Json> out;
    for (const auto& m : host.sentMessages(event))
      out.push_back(m.params ? Json::parse(*m.params) : Json());
    return out;
  }
  // The whole body the host should get for the booked meeting. Tests compare it as one object, so
  // a missing or extra field fails as well as a wrong one. Closing sends the same document with
  // show false.
  static Json documentOf(bool show, bool openWindow) {
    return Json{{"show", show},      {"openWindow", openWindow},
                {"id", kMeetingCid}, {"masterId", kMeetingCid},
                {"recurringId", 0},  {"eventId", "ev-" + std::to_string(kMeetingCid)}};
  }
};

// The first click runs the lookup, selects the notes and drops the member list; the second only
// closes them.
TEST_F(ToolBarPanelsTest, NoteTwiceOpensAndClosesTheNotes) {
  current(ConfClientStatus::onGoing);
  bar->setSelectMember(true);
  click(ConfButton::note, "conf_layout_switch");
  EXPECT_TRUE(bar->selectNote());
  EXPECT_FALSE(bar->selectMember());
  // The booked meeting was looked up once for its document.
  EXPECT_EQ(httpPaths(), (std::vector<std::string>{"/voip/api/meeting/invitation",
                                                   "/appointment/get/fileAndSummaryInfo"}));
  click(ConfButton::note, "conf_layout_switch");
  EXPECT_FALSE(bar->selectNote());
  // Still the two requests of the first click: closing asks the service nothing.
  EXPECT_EQ(httpPaths().size(), 2u);

  // The right panel is told 3 for the notes and 0 for closed.
  EXPECT_EQ(layoutSwitches(),
            (std::vector<Json>{Json{{"rightPanelSel", 3}}, Json{{"rightPanelSel", 0}}}));
  EXPECT_EQ(messages("conf_open_note"),
            (std::vector<Json>{documentOf(true, false), documentOf(false, false)}));
  // Only opening hands the notes the join-mid-way notice.
  EXPECT_EQ(messages("conf_notify_note_joinmidway_change"), std::vector<Json>{Json::object()});
  // Queued reports must be out before they are counted, or the check for an absent report would
  // pass too early.
  clock.runUntilIdle();
  EXPECT_EQ(reportsOf("20010.1.32").size(), 1u);
  EXPECT_TRUE(reportsOf("20010.1.36").empty());
  EXPECT_TRUE(toasts().empty());
}

// The notes take over the join-mid-way params the bar holds, where the plain opening above sends
// an empty object.
TEST_F(ToolBarPanelsTest, OpeningTheNotesDuringTheJoinMidWayGuideIsReported) {
  current(ConfClientStatus::onGoing);
  bar->setJoinMidWayNoteParams(Json{{"status", 1}, {"aigcNo", "a1"}});
  // Any timer id other than 0 means the guide is still running. It is set by hand here, so no real
  // timer stands behind it.
  bar->setJoinMidWayTimer(42);
  click(ConfButton::note, "conf_layout_switch");
  EXPECT_EQ(messages("conf_notify_note_joinmidway_change"),
            (std::vector<Json>{Json{{"status", 1}, {"aigcNo", "a1"}}}));
  clock.runUntilIdle();
  ASSERT_EQ(reportsOf("20010.1.36").size(), 1u);
  EXPECT_EQ(reportsOf("20010.1.36")[0]["source"], "1");
}

// With no booking behind the call, the bar first has one created. The request carries an organizer
// and a subject built from the host's name, and the resulting id is kept on the conference.
TEST_F(ToolBarPanelsTest, ACallGetsItsDocumentInTheAdminsName) {
  auto conference = current(ConfClientStatus::onGoing, false, false, {kAlice});
  conference->hostMember = conference->getMemberById(kAlice);
  // The admin is named as the meeting details name it: the staff name first.
  directory.users_[kAlice].staffName = "Alice Liddell";
  // The two names differ so that a subject made from the display name cannot pass the search for
  // the staff name below.
  directory.users_[kAlice].displayName = "Ally";
  click(ConfButton::note, "conf_layout_switch");
  EXPECT_TRUE(bar->selectNote());
  ASSERT_FALSE(server.requests().empty());
  const Json body = Json::parse(server.requests()[0].body);
  ASSERT_TRUE(body.contains("organizer")) << body.dump();
  EXPECT_NE(body.value("subject", "").find("Alice Liddell"), std::string::npos) << body.dump();
  // A missing id reads as 0 here and fails the comparison instead of throwing.
  EXPECT_EQ(conference->bookingInfo.appointmentId.value_or(0), kMeetingCid);
}

// Both buttons go through the same check. When it fails, the panel that was selected stays
// selected and the host hears nothing of a new one.
TEST_F(ToolBarPanelsTest, AFailingServiceShowsTheToastAndKeepsThePanelClosed) {
  for (ConfButton button : {ConfButton::note, ConfButton::summary}) {
    SCOPED_TRACE(confButtonText(button));
    host.clearSent();
    server.clearRequests();
    auto conference = current(ConfClientStatus::onGoing, false, false, {kAlice});
    conference->cid = kUnknownCid;
    bar->setSelectMember(true);
    // Growth from this count is what the wait looks for, so a toast from an earlier step cannot
    // end it.
    const size_t before = toasts().size();
    EXPECT_TRUE(bar->onButtonClick(button));
    ASSERT_TRUE(until([&] { return toasts().size() > before; }));
    EXPECT_EQ(toasts().back(), "Service exception, please try again");
    EXPECT_TRUE(bar->selectMember());
    EXPECT_FALSE(bar->selectNote() || bar->selectSummary());
    // A message sent late would only show up once the clock has run, so the checks for silence
    // come after it.
    clock.runUntilIdle();
    EXPECT_TRUE(layoutSwitches().empty());
    EXPECT_TRUE(messages("conf_open_note").empty());
    EXPECT_TRUE(messages("conf_open_meeting_template").empty());
  }
}

// Mirrors the notes test for the template: the panel is told 2 when it opens and 0 when it closes,
// and the notes selected beforehand give way.
TEST_F(ToolBarPanelsTest, SummaryTwiceOpensAndClosesTheTemplate) {
  current(ConfClientStatus::onGoing);
  bar->setSelectNote(true);
  click(ConfButton::summary, "conf_layout_switch");
  EXPECT_TRUE(bar->selectSummary());
  EXPECT_FALSE(bar->selectNote());
  click(ConfButton::summary, "conf_layout_switch");
  EXPECT_FALSE(bar->selectSummary());
  EXPECT_EQ(layoutSwitches(),
            (std::vector<Json>{Json{{"rightPanelSel", 2}}, Json{{"rightPanelSel", 0}}}));
  EXPECT_EQ(messages("conf_open_meeting_template"),
            (std::vector<Json>{documentOf(true, false), documentOf(false, false)}));
  clock.runUntilIdle();
  EXPECT_EQ(reportsOf("20003.9.28").size(), 1u);
  EXPECT_EQ(reportsOf("20003.9.29").size(), 1u);
  // Both clicks are reported under this id, told apart by type: "1" for opening and "2" for
  // closing.
  const auto summaries = reportsOf("20003.9.31");
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_EQ(summaries[0]["type"], "1");
  EXPECT_EQ(summaries[1]["type"], "2");
  EXPECT_EQ(reportsOf("12001.2.25").size(), 2u);
}

// No click is involved: the state change makes the bar ask about the document, and the answer that
// it was edited opens the panel and clears the red dot.
TEST_F(ToolBarPanelsTest, AnEditedTemplateOpensByItselfWhenTheMeetingRuns) {
  web.setDocEdited(kMeetingCid, true);
  // The template is offered to a known, named user.
  directory.current_->isAnonymous = false;
  auto conference = current(ConfClientStatus::onGoing);
  // The call state and the red dot are set before the notification, because the bar reacts to the
  // state it finds then.
  conference->sdkCallState = ZelkTeklCallStateType::connected;
  bar->setShowSummaryRedDot(true);
  bar->onConferenceStateChanged();
  ASSERT_TRUE(until([&] { return !messages("conf_open_meeting_template").empty(); }));
  EXPECT_TRUE(bar->selectSummary());
  EXPECT_FALSE(bar->showSummaryRedDot());
  EXPECT_EQ(messages("conf_open_meeting_template"), std::vector<Json>{documentOf(true, false)});
  // The template's timer state follows half a second later.
  clock.advance(499);
  // At 499 ms nothing may have gone out; the next millisecond completes the 500. This conference
  // was given no timer list, so the command is a bare set_timer without a timer's details.
  EXPECT_TRUE(hostCommands("notify_fe_timer_change").empty());
  clock.advance(1);
  EXPECT_EQ(hostCommands("notify_fe_timer_change"),
            (std::vector<Json>{Json{{"action", "set_timer"}}}));
}

// The document is not marked as edited here, and the query is run directly rather than through a
// state change.
TEST_F(ToolBarPanelsTest, AnUneditedTemplateOnlyClearsTheRedDot) {
  auto conference = current(ConfClientStatus::onGoing);
  bar->setShowSummaryRedDot(true);
  runLive(bar->queryConfFileAndSummaryInfo());
  EXPECT_FALSE(bar->showSummaryRedDot());
  EXPECT_FALSE(bar->selectSummary());
  EXPECT_TRUE(messages("conf_open_meeting_template").empty());
}

// With the order t-running (status 10), t-next (status 1), the first entry is passed over and the
// second is sent with its id and timestamp.
TEST_F(ToolBarPanelsTest, TheTimerStateNamesTheFirstTimerNotStarted) {
  auto conference = current(ConfClientStatus::onGoing);
  auto list = std::make_shared<TimerListData>();
  list->topicOrder = {"t-running", "t-next"};
  auto running = std::make_shared<TimerBean>();
  running->timerId = "t-running";
  running->status = 10;
  auto next = std::make_shared<TimerBean>();
  next->timerId = "t-next";
  next->status = 1;
  next->opTimestamp = 1767225600123;
  list->timerList = std::vector<TimerBeanPtr>{running, next};
  conference->timerEntity.setTimerListBean(list);
  // Kept as a future because the task finishes only after the half-second delay, which passes when
  // the test advances the clock.
  auto opened = engine::toFuture(bar->openMeetingTemplate());
  ASSERT_TRUE(until([&] { return !messages("conf_open_meeting_template").empty(); }));
  clock.advance(500);
  EXPECT_TRUE(opened.isCompleted());
  EXPECT_EQ(hostCommands("notify_fe_timer_change"),
            (std::vector<Json>{Json{
                {"action", "detail"}, {"opTimestamp", 1767225600123}, {"timerId", "t-next"}}}));
  // A timer without its time or id still names one.
  next->opTimestamp.reset();
  next->timerId.reset();
  // The entry stays under its old key, so the topic order still leads to it although the timer
  // itself no longer has an id. The missing fields go out as 0 and an empty string.
  conference->timerEntity.timerMap["t-next"] = next;
  host.clearSent();
  auto timerSent = engine::toFuture(bar->_notifyTimerChanged());
  clock.advance(500);
  EXPECT_TRUE(timerSent.isCompleted());
  EXPECT_EQ(hostCommands("notify_fe_timer_change"),
            (std::vector<Json>{Json{{"action", "detail"}, {"opTimestamp", 0}, {"timerId", ""}}}));
}

// The hidden button stops the opening before the lookup, which is why the server must have seen no
// request.
TEST_F(ToolBarPanelsTest, TheTemplateOpensOnlyWithItsButton) {
  current(ConfClientStatus::onGoing);
  bar->setShowSummaryBtn(false);
  runLive(bar->openMeetingTemplate());
  EXPECT_FALSE(bar->selectSummary());
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(messages("conf_open_meeting_template").empty());
}

// The second argument asks for a separate window. The document still goes to the host, now with
// openWindow true, but the member list stays selected and no layout switch is sent.
TEST_F(ToolBarPanelsTest, NotesInTheirOwnWindowLeaveThePanelAlone) {
  current(ConfClientStatus::onGoing);
  bar->setSelectMember(true);
  runLive(bar->openAINote(true, true));
  EXPECT_TRUE(bar->selectMember());
  EXPECT_FALSE(bar->selectNote());
  EXPECT_EQ(messages("conf_open_note"), std::vector<Json>{documentOf(true, true)});
  EXPECT_TRUE(layoutSwitches().empty());
}

// Opening at an item sends its own event, with the usual document fields plus aigcModel.
TEST_F(ToolBarPanelsTest, NotesOpenAtAnItem) {
  current(ConfClientStatus::onGoing);
  bar->setSelectSummary(true);
  // A marked caption, as the minutes' records write it; the host is given
  // the place the notes scroll to, its locate descriptor.
  const Json item{{"type", "flag"},
                  {"content", "Ship on Friday"},
                  {"textId", "7"},
                  {"manualMarkTagsCount", 2},
                  {"deleted", false}};
  runLive(bar->openNoteAndLocate(item));
  EXPECT_TRUE(bar->selectNote());
  EXPECT_FALSE(bar->selectSummary());
  // Of the item just two things reach the host: its text id, and its type "flag" turned into
  // "tag". The caption text, mark count and deleted flag are left out.
  Json expected = documentOf(true, false);
  expected["aigcModel"] = Json{{"type", "tag"}, {"textId", "7"}};
  // Without an item the notes still open, at no place, after an error line.
  runLive(bar->openNoteAndLocate(std::nullopt, true));
  Json withoutItem = documentOf(true, true);
  // The key must be present with a null value; an object without it would not compare equal.
  withoutItem["aigcModel"] = nullptr;
  EXPECT_EQ(messages("conf_open_note_and_locate"), (std::vector<Json>{expected, withoutItem}));
  EXPECT_EQ(messages("conf_notify_note_joinmidway_change").size(), 2u);
  EXPECT_TRUE(logged("openNoteAndLocate contentItem is null"));
}

// The failed document check shows its own service-exception toast, as for
// every caller; the notes at an item add only their log line.
TEST_F(ToolBarPanelsTest, NotesAtAnItemStopAfterAFailedCheck) {
  auto conference = current(ConfClientStatus::onGoing, false, false, {kAlice});
  conference->cid = kUnknownCid;
  // The failed lookup ends the opening before the item is used, so neither the selection nor the
  // host message changes. The toast list is compared whole, so a second toast would fail.
  runLive(bar->openNoteAndLocate(Json{{"textId", 7}}));
  EXPECT_FALSE(bar->selectNote());
  EXPECT_TRUE(messages("conf_open_note_and_locate").empty());
  EXPECT_TRUE(logged("openNoteAndLocate queryResult== false"));
  EXPECT_EQ(toasts(), std::vector<std::string>{"Service exception, please try again"});
}

// A disposed bar may still have a request under way. Its answer, good or bad, must not lead to a
// toast, a message or a selection.
TEST_F(ToolBarPanelsTest, ABarDisposedDuringTheCheckSendsNothing) {
  for (bool known : {true, false}) {
    SCOPED_TRACE(known ? "the service answers" : "the service fails");
    auto conference = current(ConfClientStatus::onGoing, false, false, {kAlice});
    if (!known) conference->cid = kUnknownCid;
    // The delayed answer keeps the request open while dispose runs; an immediate one could finish
    // first and miss the case.
    web.setDelay("/voip/api/meeting/invitation", 50);
    server.clearRequests();
    host.clearSent();
    // Each round disposes a bar of its own, leaving the fixture's bar usable.
    auto bar2 = ConfToolBarStateChangeNotifier::create(window);
    EXPECT_TRUE(bar2->onButtonClick(ConfButton::note));
    bar2->dispose();
    // A successful check makes two requests, the invitation and then the file info; a failing one
    // stops after the first.
    const size_t paths = known ? 2 : 1;
    ASSERT_TRUE(until([&] { return server.requests().size() >= paths; }));
    // The last answer's reaction gets its turn.
    QDeadlineTimer settle(100);
    // Silence gives no event to wait for, so the loop keeps running until the 100 ms deadline has
    // passed.
    until([&] { return settle.hasExpired(); }, 200);
    EXPECT_TRUE(toasts().empty());
    EXPECT_TRUE(messages("conf_open_note").empty());
    EXPECT_TRUE(layoutSwitches().empty());
    EXPECT_FALSE(bar2->selectNote());
  }
}

}  // namespace
}  // namespace toolbar_testing
