/*
 * Clicks the tool bar's buttons, or sends the bar what other windows and the system send, and
 * checks the own member's devices, the panels and selections, the reports and what the host hears.
 * Clicks change the member and the selections at once, while reports and host messages are read
 * after the clock has run until idle. Direct commands, the meeting channel and the device event
 * all end at the same bar, and disposing it cuts off the last two. Bar, window and conference keep
 * their state within a test, so the order of steps is part of what is checked.
 */
#include <gtest/gtest.h>

#include "app/meeting/mainwindow/toolbar/tests/tool_bar_fixture.h"
#include "app/shell/device_change_event_util.h"

namespace toolbar_testing {
namespace {

using channels::EncodableMap;

class ToolBarButtonsTest : public ToolBarTest {};

TEST_F(ToolBarButtonsTest, ClicksWhileIdleOnlyEndTheIdleState) {
  auto conference = current(ConfClientStatus::onGoing);
  // Remembered rather than assumed, since this test does not set the camera itself.
  const DeviceState camera = conference->currentMember()->camState;
  window->idle = true;
  for (ConfButton b : {ConfButton::microphone, ConfButton::camera, ConfButton::member,
                       ConfButton::hangup, ConfButton::share}) {
    SCOPED_TRACE(confButtonText(b));
    // True means the click was taken, although its action is dropped. That includes share, which
    // the bar leaves to the views when it is not idle.
    EXPECT_TRUE(bar->onButtonClick(b));
  }
  // Run before the checks so that an action merely started late would show up as well.
  clock.runUntilIdle();
  EXPECT_EQ(conference->currentMember()->micState, DeviceState::open);
  EXPECT_EQ(conference->currentMember()->camState, camera);
  EXPECT_FALSE(bar->selectMember());
  EXPECT_EQ(conference->clientStatus(), ConfClientStatus::onGoing);
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(logged("onButtonClick: button=ConfButton.microphone, idleShouldCancel=true"));
}

TEST_F(ToolBarButtonsTest, ButtonsTheViewsHandleAreNotTaken) {
  current(ConfClientStatus::onGoing);
  for (ConfButton b : {ConfButton::share, ConfButton::chat, ConfButton::face, ConfButton::more,
                       ConfButton::aigc, ConfButton::inviter, ConfButton::dial}) {
    SCOPED_TRACE(confButtonText(b));
    const int before = notified;
    // False leaves the click to the view, and the unchanged counter shows that listeners are not
    // told of any change.
    EXPECT_FALSE(bar->onButtonClick(b));
    EXPECT_EQ(notified, before);
  }
  EXPECT_FALSE(bar->selectChat() || bar->selectFace() || bar->selectMore());
}

TEST_F(ToolBarButtonsTest, MicrophoneTogglesTheOwnMemberAndTellsTheHost) {
  auto conference = current(ConfClientStatus::onGoing);
  const MemberPtr self = conference->currentMember();
  // The button's state is derived from the member: open gives on, closeBySelf gives off, and open
  // while speaking gives speaking. A click brings it up to date itself; the speaking flag set
  // further down is followed by another refresh.
  bar->refreshMicAndCameraState();
  EXPECT_EQ(bar->micState(), MicState::on);
  EXPECT_TRUE(bar->onButtonClick(ConfButton::microphone));
  EXPECT_EQ(self->micState, DeviceState::closeBySelf);
  EXPECT_EQ(bar->micState(), MicState::off);
  EXPECT_TRUE(bar->onButtonClick(ConfButton::microphone));
  EXPECT_EQ(self->micState, DeviceState::open);
  self->isSpeaking.setValue(true);
  bar->refreshMicAndCameraState();
  EXPECT_EQ(bar->micState(), MicState::speaking);
  clock.runUntilIdle();
  const auto controls = reportsOf("20003.9.1");
  ASSERT_EQ(controls.size(), 2u);
  EXPECT_EQ(controls[0]["source"], "1");
  // The reported state is the one after the click: the first click closes the microphone, "0", the
  // second opens it, "1".
  EXPECT_EQ(controls[0]["state"], "0");
  EXPECT_EQ(controls[1]["state"], "1");
  // The host hears the conference by its id as the service gave it, a number.
  const std::string cid = R"({"conferenceId":)" + std::to_string(conference->cid) + "}";
  const auto mutes = host.sentMessages("setMicrophoneMute");
  ASSERT_FALSE(mutes.empty());
  EXPECT_EQ(mutes.back().params, cid);
  const auto unmutes = host.sentMessages("setMicrophoneUnmute");
  // Only one click unmutes, yet at least two messages are expected: the host is told outside the
  // clicks too. Hence only the last one's parameters are compared.
  ASSERT_GE(unmutes.size(), 2u);
  EXPECT_EQ(unmutes.back().params, cid);
}

TEST_F(ToolBarButtonsTest, MicrophoneErrorShowsTheNoticeInstead) {
  auto conference = current(ConfClientStatus::onGoing);
  // With the error flag up, neither the button nor the mute event touches the member. Each shows
  // the notice instead, which makes two entries, and the microphone stays open.
  bar->setShowMicError(true);
  bar->onButtonClick(ConfButton::microphone);
  bar->muteEventHandler(true);
  EXPECT_EQ(window->noMicNotices, (std::vector<std::string>{"ClickeMic", "ClickeMic"}));
  EXPECT_EQ(conference->currentMember()->micState, DeviceState::open);
}

// The key mutes and unmutes the own member as the button does, but is not
// the button: no click report, no button log line.
TEST_F(ToolBarButtonsTest, SystemMuteKeyMutesAndUnmutesTheOwnMember) {
  auto conference = current(ConfClientStatus::onGoing);
  // Sent through the shared event utility, not to the bar, so this also proves that the bar
  // listens to it.
  DeviceChangeEventUtil::microphoneMuteEvent(true);
  EXPECT_EQ(conference->currentMember()->micState, DeviceState::closeBySelf);
  EXPECT_EQ(bar->micState(), MicState::off);
  DeviceChangeEventUtil::microphoneMuteEvent(false);
  EXPECT_EQ(conference->currentMember()->micState, DeviceState::open);
  EXPECT_EQ(bar->micState(), MicState::on);
  clock.runUntilIdle();
  EXPECT_FALSE(host.sentMessages("setMicrophoneMute").empty());
  EXPECT_FALSE(host.sentMessages("setMicrophoneUnmute").empty());
  EXPECT_TRUE(reportsOf("20003.9.1").empty());
  EXPECT_FALSE(logged("microphoneAction"));
  // Disposing ends the listening: the mute that follows must leave the microphone open.
  bar->dispose();
  DeviceChangeEventUtil::microphoneMuteEvent(true);
  EXPECT_EQ(conference->currentMember()->micState, DeviceState::open);
}

TEST_F(ToolBarButtonsTest, WithoutAnOwnMemberTheMicrophoneLogsAndStops) {
  auto conference = current(ConfClientStatus::onGoing);
  conference->assignCurrentMember(nullptr);
  // The click still counts as taken, although without a member there is nothing to switch; the
  // camera behaves alike, and neither sends a report.
  EXPECT_TRUE(bar->onButtonClick(ConfButton::microphone));
  EXPECT_TRUE(logged("microphoneAction 成员操作麦克风err：未找到该成员"));
  EXPECT_TRUE(bar->onButtonClick(ConfButton::camera));
  clock.runUntilIdle();
  EXPECT_TRUE(reportsOf("20003.9.1").empty());
  EXPECT_TRUE(reportsOf("20003.9.2").empty());
}

TEST_F(ToolBarButtonsTest, CameraInAnInterviewReportsTheInterviewState) {
  auto conference = current(ConfClientStatus::onGoing);
  conference->meetingSource = MeetingSource::interview;
  // Opened explicitly so that the first click is the one that closes it and reports "0".
  conference->currentMember()->camState = DeviceState::open;
  bar->onButtonClick(ConfButton::camera);
  EXPECT_EQ(conference->currentMember()->camState, DeviceState::closeBySelf);
  EXPECT_FALSE(bar->cameraState());
  bar->onButtonClick(ConfButton::camera);
  EXPECT_TRUE(bar->cameraState());
  clock.runUntilIdle();
  const auto camera = reportsOf("20003.9.2");
  ASSERT_EQ(camera.size(), 2u);
  EXPECT_EQ(camera[0]["state"], "0");
  EXPECT_EQ(camera[1]["state"], "1");
  // In an interview each camera click sends this report in addition to the ordinary one, so two
  // clicks give two of each.
  EXPECT_EQ(reportsOf("20003.9.46").size(), 2u);
}

TEST_F(ToolBarButtonsTest, MemberPanelReplacesTheTemplateAndTellsTheHost) {
  current(ConfClientStatus::onGoing);
  // Selected first so that the member click has a panel to replace.
  bar->setSelectSummary(true);
  EXPECT_EQ(bar->_getRightPanelSel(), ConfRightPanelSel::summary);
  const int resizes = window->resizes;
  bar->onButtonClick(ConfButton::member);
  EXPECT_TRUE(bar->selectMember());
  EXPECT_FALSE(bar->selectSummary());
  EXPECT_EQ(bar->_getRightPanelSel(), ConfRightPanelSel::member);
  // The count only has to grow; how many resizes a switch takes is left open.
  EXPECT_GT(window->resizes, resizes);
  bar->onButtonClick(ConfButton::member);
  EXPECT_FALSE(bar->showRightPanel());
  clock.runUntilIdle();
  // The host hears the panel as a number, 1 for the member panel and 0 for none. Selecting the
  // summary through its setter sent nothing, so there are just two messages.
  EXPECT_EQ(layoutSwitches(), (std::vector<Json>{{{"rightPanelSel", 1}}, {{"rightPanelSel", 0}}}));
  EXPECT_EQ(reportsOf("20003.9.28").size(), 1u);
  EXPECT_EQ(reportsOf("20003.9.29").size(), 1u);
  EXPECT_EQ(reportsOf("20003.9.5").size(), 2u);
  const auto panel = reportsOf("20003.9.10");
  ASSERT_EQ(panel.size(), 2u);
  EXPECT_EQ(panel[0]["state"], "1");
  EXPECT_EQ(panel[1]["state"], "0");
}

TEST_F(ToolBarButtonsTest, RightPanelSelectionFirstMatchWins) {
  struct Case {
    bool showSummary, selectSummary, showNote, selectNote, selectMember;
    ConfRightPanelSel expected;
  };
  // Summary goes before note, note before member. The first two count only when their button is
  // shown and selected: in the second row the summary is selected but hidden, so the note wins;
  // with the note hidden as well, the member panel does. The last row shows both buttons with
  // nothing selected, which gives none.
  const std::vector<Case> cases = {
      {true, true, true, true, true, ConfRightPanelSel::summary},
      {false, true, true, true, true, ConfRightPanelSel::note},
      {false, true, false, true, true, ConfRightPanelSel::member},
      {false, true, false, true, false, ConfRightPanelSel::none},
      {true, false, true, false, false, ConfRightPanelSel::none},
  };
  for (const auto& c : cases) {
    // All five flags are set in each round, because the bar keeps those of the round before.
    bar->setShowSummaryBtn(c.showSummary);
    bar->setShowNoteBtn(c.showNote);
    bar->setSelectSummary(c.selectSummary);
    bar->setSelectNote(c.selectNote);
    bar->setSelectMember(c.selectMember);
    EXPECT_EQ(bar->_getRightPanelSel(), c.expected);
    EXPECT_EQ(bar->showRightPanel(), c.expected != ConfRightPanelSel::none);
  }
}

TEST_F(ToolBarButtonsTest, ChatFaceAndMoreExcludeEachOther) {
  struct Step {
    ConfButton button;
    bool select;
    bool chat, face, more;
  };
  // Each step starts from the result of the one before. Selecting one of the three clears the
  // other two. Deselecting one that is not selected, steps 4 and 5 counted from 0, leaves chat on,
  // and the microphone in step 6 is not part of the group and changes nothing.
  const std::vector<Step> steps = {
      {ConfButton::chat, true, true, false, false},
      {ConfButton::face, true, false, true, false},
      {ConfButton::more, true, false, false, true},
      {ConfButton::chat, true, true, false, false},
      {ConfButton::face, false, true, false, false},
      {ConfButton::more, false, true, false, false},
      {ConfButton::microphone, true, true, false, false},
      {ConfButton::chat, false, false, false, false},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& s = steps[i];
    bar->updateButtonSelectStatus(s.button, s.select);
    EXPECT_EQ(bar->selectChat(), s.chat);
    EXPECT_EQ(bar->selectFace(), s.face);
    EXPECT_EQ(bar->selectMore(), s.more);
  }
}

TEST_F(ToolBarButtonsTest, ArrowsFollowTheirMenusAndResetTogether) {
  for (ConfButton b : {ConfButton::microphone, ConfButton::camera, ConfButton::share,
                       ConfButton::record, ConfButton::member, ConfButton::chat})
    bar->updateArrowSelectStatus(b, true);
  // Unlike chat, face and more, the arrows do not exclude each other; all five are on at once.
  EXPECT_TRUE(bar->selectMicArrow() && bar->selectCameraArrow() && bar->selectShareArrow() &&
              bar->selectRecordArrow() && bar->selectMemberArrow());
  // Deselecting chat afterwards does not touch face, so the reset still has a selected button to
  // clear besides the arrows.
  bar->updateButtonSelectStatus(ConfButton::face, true);
  bar->updateButtonSelectStatus(ConfButton::chat, false);
  bar->resetAllSelectStatusAsFloatPageClosed();
  EXPECT_FALSE(bar->selectMicArrow() || bar->selectCameraArrow() || bar->selectShareArrow() ||
               bar->selectRecordArrow() || bar->selectMemberArrow() || bar->selectFace());
}

TEST_F(ToolBarButtonsTest, SelectionCommandsOfOtherWindows) {
  // Takes ready-made values instead of an index and a bool, so that the same helper can build the
  // malformed selections below.
  const auto selection = [](channels::EncodableValue button, channels::EncodableValue select) {
    EncodableMap map;
    map.set(channels::EncodableValue("button"), std::move(button));
    map.set(channels::EncodableValue("isSelect"), std::move(select));
    return channels::EncodableValue(map);
  };
  // A button travels as its index, 9 for face and 14 for member, and both integer widths are
  // accepted.
  bar->toFrontCommand("update_button_select_status", selection(Value(int32_t{9}), Value(true)));
  EXPECT_TRUE(bar->selectFace());
  bar->toFrontCommand("update_arrow_select_status", selection(Value(int64_t{14}), Value(true)));
  EXPECT_TRUE(bar->selectMemberArrow());
  // Reserved index, wrong types, missing keys: ignored.
  const int before = notified;
  bar->toFrontCommand("update_button_select_status", selection(Value(int32_t{1}), Value(true)));
  // The text "8" is not parsed as a number, and in the next line the number 1 does not pass for
  // true.
  bar->toFrontCommand("update_button_select_status", selection(Value("8"), Value(true)));
  bar->toFrontCommand("update_button_select_status", selection(Value(int32_t{8}), Value(1)));
  bar->toFrontCommand("update_button_select_status", Value());
  EXPECT_EQ(notified, before);
  bar->toFrontCommand("reset_buttons_election", Value());
  EXPECT_FALSE(bar->selectFace() || bar->selectMemberArrow());
  // Only the main engine takes them.
  ConfEngineStateUtil::resetForTest();
  // The command below is the one that selected face at the start; only the engine's type differs,
  // and nothing gets selected.
  ConfEngineStateUtil::init(ConfFrontEngineType::deskTopBar);
  bar->toFrontCommand("update_button_select_status", selection(Value(int32_t{9}), Value(true)));
  EXPECT_FALSE(bar->selectFace());
}

TEST_F(ToolBarButtonsTest, CommandsArriveThroughTheMeetingChannel) {
  auto conference = current(ConfClientStatus::onGoing);
  // On the channel a command is a list of its name followed by its parameters, with null where it
  // has none.
  const auto command = [](const std::string& name, const Json& params) {
    channels::EncodableList args;
    args.emplace_back(name);
    args.push_back(toEncodable(params));
    return Value(std::move(args));
  };
  // Pushed through the channel, unlike the direct calls in other tests, so the clock has to run
  // before the effect can be checked.
  host.push(kMeetingToFrontCommand, command("microphone_click", Json()));
  host.push(kMeetingToFrontCommand,
            command("update_button_select_status", Json{{"button", 12}, {"isSelect", true}}));
  clock.runUntilIdle();
  EXPECT_EQ(conference->currentMember()->micState, DeviceState::closeBySelf);
  // Index 12 is the more button.
  EXPECT_TRUE(bar->selectMore());
  // The AI panel's commands of the menus and the share bar.
  host.push(kMeetingToFrontCommand, command("expand_aigc", Json()));
  clock.runUntilIdle();
  EXPECT_TRUE(bar->showAigcBar());
  EXPECT_EQ(reportsOf("12001.2.26").size(), 1u);
  host.push(kMeetingToFrontCommand, command("close_aigc", Json()));
  clock.runUntilIdle();
  EXPECT_FALSE(bar->showAigcBar());
  // Encryption lets ask_aigc end in a toast without any dialog, which makes the effect of the
  // command easy to count.
  conference->encrypt = true;
  // Only what asking for the AI minutes shows (the microphone's report above
  // is refused by the service, which this conference is not known to).
  host.clearSent();
  host.push(kMeetingToFrontCommand, command("ask_aigc", Json()));
  clock.runUntilIdle();
  EXPECT_EQ(host.sentMessages("show_native_toast").size(), 1u);
  // A disposed bar hears nothing more.
  bar->dispose();
  host.push(kMeetingToFrontCommand, command("microphone_click", Json()));
  clock.runUntilIdle();
  // The first command closed the microphone, so a second one that was still heard would have
  // opened it again.
  EXPECT_EQ(conference->currentMember()->micState, DeviceState::closeBySelf);
}

TEST_F(ToolBarButtonsTest, InterviewAndCodingPanelsAreNeverSelectedTogether) {
  current(ConfClientStatus::onGoing);
  bar->onButtonClick(ConfButton::coding);
  EXPECT_TRUE(bar->selectCoding());
  EXPECT_TRUE(bar->codeAssetmentClicked());
  // The test sets by hand that the window is showing the coding panel, so the interview click has
  // something to replace.
  window->codingShown = true;
  bar->onButtonClick(ConfButton::interview);
  EXPECT_TRUE(bar->selectInterView());
  EXPECT_FALSE(bar->selectCoding());
  // Selects coding again without a click, and the interview must give way just as it does to a
  // button.
  bar->refreshCodeAssetment(true, 3);
  EXPECT_TRUE(bar->selectCoding());
  EXPECT_FALSE(bar->selectInterView());
  // Both clicks pass the manual reason, while the refresh hands on the 3 it was given.
  EXPECT_EQ(window->reasons, (std::vector<int64_t>{kHRSpaceReasonManual, kHRSpaceReasonManual, 3}));
}

TEST_F(ToolBarButtonsTest, ShownButtonsFollowTheUserAndTheConference) {
  auto conference = current(ConfClientStatus::onGoing);
  directory.current_->isAnonymous = std::nullopt;
  // With the anonymity unknown and no interview set, neither button is shown.
  bar->refershButtonShowState();
  EXPECT_FALSE(bar->showSummaryBtn());
  EXPECT_FALSE(bar->showNoteBtn());
  directory.current_->isAnonymous = false;
  conference->meetingSource = MeetingSource::interview;
  auto detail = std::make_shared<InterviewInfo>();
  detail->interviewType = QeBMInterviewType::SignlePerson;
  detail->codingUrl = "https://code.test/1";
  detail->resumeOwnerID = kSelf;
  conference->bookingInfo.interviewDetail = detail;
  bar->refershButtonShowState();
  EXPECT_TRUE(bar->showSummaryBtn());
  EXPECT_TRUE(bar->showNoteBtn());
  EXPECT_TRUE(bar->showCodingBtn());
  // Changed in the detail the conference already points to. The bar notices only when it is
  // refreshed, and an empty URL alone is enough to hide the coding button.
  detail->codingUrl = "";
  bar->refershButtonShowState();
  EXPECT_FALSE(bar->showCodingBtn());
}

TEST_F(ToolBarButtonsTest, RecordClickClearsTheAutoStartAndReportsTheHostsStart) {
  auto conference = current(ConfClientStatus::onGoing, true);
  int actions = 0;
  // The lambda refers to a local counter, so it may be called only while this test runs.
  ConfToolBarMinutesActions::installed().smartRecordAction = [&] { ++actions; };
  conference->smartRecord.autoStarted = true;
  EXPECT_TRUE(bar->onButtonClick(ConfButton::record));
  EXPECT_FALSE(conference->smartRecord.autoStarted);
  EXPECT_EQ(actions, 1);
  // The second click comes while recording is on. It adds no report, so two clicks leave the
  // single one of type "1".
  bar->setRecordState(true);
  bar->onButtonClick(ConfButton::record);
  clock.runUntilIdle();
  const auto clicks = reportsOf("20002.1.1");
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0]["type"], "1");
}

TEST_F(ToolBarButtonsTest, AnotherWindowsRecordClickStartsOrStopsAndReportsWhichever) {
  auto conference = current(ConfClientStatus::onGoing, false);
  std::vector<std::string> calls;
  // Must be a reference: a copy would take the lambdas and leave the installed actions, which the
  // bar calls, unchanged.
  auto& minutes = ConfToolBarMinutesActions::installed();
  minutes.smartRecordAction = [&] { calls.push_back("start"); };
  minutes.stopSmartRecordRecoring = [&] { calls.push_back("stop"); };
  conference->smartRecord.autoStarted = true;
  bar->toFrontCommand("record_click", Value());
  // The conference's own flag is all that changes between the two clicks, and it decides between
  // starting and stopping.
  conference->smartRecord.isRecording = true;
  bar->toFrontCommand("record_click", Value());
  clock.runUntilIdle();
  EXPECT_EQ(calls, (std::vector<std::string>{"start", "stop"}));
  // Unlike the bar's own button, the relayed click leaves the auto-start mark.
  EXPECT_TRUE(conference->smartRecord.autoStarted);
  const auto clicks = reportsOf("20002.1.1");
  // Here the stop is reported as well, as type "2", and the user need not be the host.
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0]["type"], "1");
  EXPECT_EQ(clicks[1]["type"], "2");
}

}  // namespace
}  // namespace toolbar_testing
