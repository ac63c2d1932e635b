// The main window through a conference's life: the main page shown on
// joining and closed at the end, ends of other conferences, the pending
// switch to the next conference, the window commands and the reply window.
#include <QByteArray>

#include "app/meeting/mainwindow/title/conf_title_bar_view_model.h"
#include "app/meeting/mainwindow/window/tests/window_state_fixture.h"
#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/meeting/model/report/zelk_base_report.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/shell/desktop_sovik_router.h"

namespace {

using namespace window_testing;

// Each conference has a cid and a separate number. The checks on the current or displayed
// conference compare cids, while join requests are matched by number, so the two values must not
// be mixed up.
constexpr int64_t kOtherCid = 770002;
constexpr int64_t kOtherNumber = 880002;

// Sets up two scheduled conferences, each already joined by another person, so a test can put the
// window in the first and then switch it to the second.
class ConfWindowStateTest : public WindowStateTest {
 protected:
  ConfWindowStateTest() {
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    world.scheduleMeeting(kOtherCid, "Review", kBob, kOtherNumber, {kSelf, kAlice});
    world.join(kMeetingCid, kAlice);
    world.join(kOtherCid, kBob);
    clock.runUntilIdle();
    // The tool bar's hang-up leaves the current conference.
    toolBar->onHangup = [this]() -> QCoro::Task<bool> {
      // Tests that want the hang-up recorded without the conference being left set onHangup back
      // to null.
      auto leave = service().leaveConference(service().currentConf);
      co_await std::move(leave);
      co_return true;
    };
  }
  // Joining makes the tool bar record a call of its own, the "press member" of the member panel
  // test. The calls are cleared here so that later checks see only what the test itself caused.
  void joinMeeting() {
    run(service().joinConference(meetingRecord()));
    clock.runUntilIdle();
    toolBar->calls.clear();
  }
  // Sets the opposite id to the second conference's number, because joinsOf finds a switch's join
  // request by that number.
  std::shared_ptr<Conference> otherRecord() {
    auto c = meetingRecord(kOtherCid);
    c->oppositeId = kOtherNumber;
    c->confName = "Review";
    return c;
  }
  // Counts the join requests sent for one conference number. The id in the request head is text,
  // so 880002 is compared as "880002". Requests for other numbers are skipped.
  int64_t joinsOf(int64_t number) const {
    int64_t n = 0;
    for (const auto& s : sent)
      if (s.key == "multimedia:join" && s.head("id") == std::to_string(number)) ++n;
    return n;
  }
};

TEST_F(ConfWindowStateTest, JoiningShowsTheMainPageAndTheEndClosesIt) {
  joinMeeting();
  ASSERT_TRUE(window->displayedConference());
  EXPECT_EQ(window->displayedConference()->cid, kMeetingCid);
  ASSERT_EQ(hostCommands("show_conf_main_page").size(), 1u);
  EXPECT_EQ(hostCommands("show_conf_main_page")[0].dump(), R"({"showVideoWindow":true})");
  EXPECT_EQ(messages("set_window_frame_on_screen").size(), 1u);

  // Starts from a style other than normal, so the check after the leave proves that closing puts
  // the style back.
  window->setStyle(ConfMainWndStyle::zoomed);
  run(service().leaveConference(service().currentConf));
  clock.runUntilIdle();
  EXPECT_EQ(hostCommands("close_conf_main_page").size(), 1u);
  EXPECT_FALSE(window->displayedConference());
  EXPECT_EQ(window->style(), ConfMainWndStyle::normal);
  EXPECT_TRUE(logged("closeMainPage: cur="));
}

TEST_F(ConfWindowStateTest, TheShownConferenceIsTheOneUsageReportsName) {
  // The desk report is shared static state. It is emptied first so that "0", the cid reported
  // without a conference, is the known starting point, and again at the end so that nothing
  // carries over to another test.
  ZelkBaseReport::deskReport().conference.reset();
  ASSERT_EQ(ZelkBaseReport::getReportCid(), "0");
  joinMeeting();
  EXPECT_EQ(ZelkBaseReport::getReportCid(), std::to_string(kMeetingCid));
  // Drops the messages sent while joining, so the notes counted below come from reportAINote
  // alone.
  host.clearSent();
  ZelkMeetingCommonReport::reportAINote(3);
  clock.runUntilIdle();
  std::vector<std::string> notes;
  for (const auto& m : host.sentMessages("local_report"))
    if (m.params && m.params->find("20010.1.32") != std::string::npos) notes.push_back(*m.params);
  ASSERT_EQ(notes.size(), 1u);
  // The report body is JSON held as a string inside the outer JSON, so its quotes appear with a
  // backslash. The raw string literal matches those backslashes as they stand.
  EXPECT_NE(notes[0].find(R"(\"cid\":\"770001\")"), std::string::npos) << notes[0];
  ZelkBaseReport::deskReport().conference.reset();
}

TEST_F(ConfWindowStateTest, ClosingTwiceSendsTheCloseTwice) {
  joinMeeting();
  run(window->closeMainPage());
  // By now no conference is displayed, which the log shows as cur=null, yet the host is still sent
  // the close command. Closing therefore does not depend on a displayed conference.
  run(window->closeMainPage());
  EXPECT_EQ(hostCommands("close_conf_main_page").size(), 2u);
  EXPECT_TRUE(logged("closeMainPage: cur=null"));
}

TEST_F(ConfWindowStateTest, ClosingReportsTheNoiseReductionModeWhenTheSwitchIsOffered) {
  // Reads the host's message list afresh on each call, so clearing the sent messages also brings
  // this count back to zero.
  auto reports = [this] {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("local_report"))
      if (m.params && m.params->find("20003.9.61") != std::string::npos) out.push_back(*m.params);
    return out;
  };
  joinMeeting();
  VoipABTestConfig::noiseReductionConfig = Json{{"enable", 0}};
  run(window->closeMainPage());
  EXPECT_TRUE(reports().empty());

  host.clearSent();
  VoipABTestConfig::noiseReductionConfig = Json{{"enable", 1}, {"advance_reduction_mode", 1}};
  // The first close took the page down, so it is shown again before the second close. The
  // conference was never left, which is why the report can still name 770001.
  run(window->showMainPage());
  run(window->closeMainPage());
  clock.runUntilIdle();
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_NE(reports()[0].find("770001"), std::string::npos);
  EXPECT_NE(reports()[0].find(R"(\"type\":\"4\")"), std::string::npos) << reports()[0];
  // The configuration is static and outlives the fixture, so it is reset for the tests that
  // follow.
  VoipABTestConfig::noiseReductionConfig.reset();
}

TEST_F(ConfWindowStateTest, TheEndOfAnotherConferenceLeavesTheWindowOpen) {
  joinMeeting();
  auto other = otherRecord();
  // The other conference really has ended, so a differing cid is the only ground left for ignoring
  // the notice.
  other->setClientStatus(ConfClientStatus::ended);
  window->onConferenceEnded(*other);
  clock.runUntilIdle();
  EXPECT_TRUE(hostCommands("close_conf_main_page").empty());
  EXPECT_EQ(window->displayedConference()->cid, kMeetingCid);
  EXPECT_TRUE(logged("conference ended: 当前会议与展示的会议不一致"));

  // The shown conference still running: its end notice is ignored too.
  auto same = meetingRecord();
  window->onConferenceEnded(*same);
  clock.runUntilIdle();
  EXPECT_TRUE(hostCommands("close_conf_main_page").empty());
  EXPECT_TRUE(logged("conference ended: 当前会议并未结束"));
}

TEST_F(ConfWindowStateTest, APendingSwitchRunsOnceAndKeepsTheWindow) {
  joinMeeting();
  // The switch cannot join at once while a meeting is running. It keeps the next conference
  // pending and hangs up through the tool bar; the hang-up leaves the meeting, and the end notice
  // then finds the pending switch, so the window stays open and the next conference is joined.
  run(window->_switchToJoinConference(otherRecord()));
  clock.runUntilIdle();
  // As the hang-up button does, without the question about closing the window.
  EXPECT_EQ(toolBar->calls, std::vector<std::string>{"hangup silent"});
  EXPECT_FALSE(window->hasPendingSwitch());
  EXPECT_EQ(joinsOf(kOtherNumber), 1);
  EXPECT_TRUE(hostCommands("close_conf_main_page").empty());
  EXPECT_EQ(service().currentConf->cid, kOtherCid);
  EXPECT_TRUE(logged("conference ended: 切换操作，不关闭窗口"));
}

TEST_F(ConfWindowStateTest, AHangUpThatEndsNothingDisarmsTheSwitch) {
  joinMeeting();
  toolBar->onHangup = nullptr;
  toolBar->hangupEnds = false;  // the host dismissed the end question
  run(window->_switchToJoinConference(otherRecord()));
  clock.runUntilIdle();
  // The switch has to be dropped as soon as the hang-up returns without ending the meeting. If it
  // stayed pending, the later leave would be taken for the switch's own and would join 880002
  // instead of closing the window.
  EXPECT_FALSE(window->hasPendingSwitch());
  // The meeting ends later: the window closes and no new call starts.
  run(service().leaveConference(service().currentConf));
  clock.runUntilIdle();
  EXPECT_EQ(joinsOf(kOtherNumber), 0);
  EXPECT_EQ(hostCommands("close_conf_main_page").size(), 1u);
}

TEST_F(ConfWindowStateTest, SwitchingToTheCurrentConferenceJoinsWithoutHangingUp) {
  // joinMeeting is not called here, so the single join counted below is the one made by the
  // switch.
  run(window->_switchToJoinConference(meetingRecord()));
  clock.runUntilIdle();
  // With a start position of 0, rfind matches only at the beginning of the text. Both "hangup
  // silent" and "hangup tips" would fail the check, while "press member" passes.
  for (const auto& call : toolBar->calls) EXPECT_EQ(call.rfind("hangup", 0), std::string::npos);
  EXPECT_EQ(joinsOf(kMeetingNumber), 1);
}

TEST_F(ConfWindowStateTest, AWindowsConferenceTakesItsMembersBeforeItsInformation) {
  const Json members =
      Json::array({ConferenceMember::create(kAlice, std::nullopt, "Alice")->toJson()});
  Json info = otherRecord()->toJson();
  info["inviter"] = Json{{"uid", kAlice}, {"display_name", "Alice"}};
  const auto conference =
      ConfWindowStateChangeNotifier::_conference(Json{{"conf_info", info}, {"members", members}});
  // Must hold before the pointers are compared: if the member were missing and the inviter null,
  // two null pointers would compare equal and prove nothing.
  ASSERT_NE(conference->getMemberById(kAlice), nullptr);
  // The information finds the inviter among the members already applied.
  EXPECT_EQ(conference->inviter.get(), conference->getMemberById(kAlice).get());
  EXPECT_EQ(conference->cid, kOtherCid);
  // Only the information names the asking engine.
  ConfEngineInfo asking{ConfFrontEngineType::enterPrepare, "enterPrepare_1"};
  EXPECT_FALSE(ConfWindowStateChangeNotifier::_conference(
                   Json{{"conf_info", info}, {"engineJsonInfo", asking.toJson()}})
                   ->engineJsonInfo.has_value());
}

TEST_F(ConfWindowStateTest, RejoinWithCreateTellsNoEngine) {
  ConfEngineInfo info{ConfFrontEngineType::enterPrepare, "enterPrepare_1"};
  const Json params{{"action", "create"},
                    {"conf_info", otherRecord()->toJson()},
                    {"engineJsonInfo", info.toJson()}};
  // The action "create" is not one this event expects. Even with a complete conference and an
  // asking engine in the parameters, the handler ends in the log line checked below.
  command("sync_rejoin_conf_event", params);
  EXPECT_TRUE(logged("_broadCastConfRequestStatus非预期的加入会议请求"));
}

TEST_F(ConfWindowStateTest, EndCurrentCallWithoutHangupSdkLeavesTheRtcEngineAlone) {
  joinMeeting();
  // Joining may already have used the engine, so its calls are cleared to count only those of the
  // two commands.
  host.rtcCalls.clear();
  // Without hangup_sdk the command behaves as if it were false: the tool bar leaves, and the
  // engine receives no hang-up.
  command("end_front_current_call", Json::object());
  EXPECT_EQ(toolBar->calls, std::vector<std::string>{"leave"});
  EXPECT_EQ(rtcCount("hangupCall"), 0);

  command("end_front_current_call", Json{{"hangup_sdk", true}});
  EXPECT_EQ(rtcCount("hangupCall"), 1);
  EXPECT_TRUE(logged("_hangUpSDK: leave conference msgContext: {uid: 10001"));
}

TEST_F(ConfWindowStateTest, CloseRequestHangsUpARunningConferenceElseClosesThePage) {
  joinMeeting();
  // The hang-up is only recorded and the meeting keeps running, so the page must stay open. The
  // request to close is passed to the tool bar as "hangup tips", not the silent form used by a
  // switch.
  toolBar->onHangup = nullptr;
  command("conf_main_window_event_should_close");
  EXPECT_EQ(toolBar->calls, std::vector<std::string>{"hangup tips"});
  EXPECT_TRUE(hostCommands("close_conf_main_page").empty());

  run(service().leaveConference(service().currentConf));
  clock.runUntilIdle();
  // Leaving the conference has already closed the page once. Clearing the messages makes the one
  // close counted below belong to the command.
  host.clearSent();
  toolBar->calls.clear();
  command("conf_main_window_event_should_close");
  EXPECT_TRUE(toolBar->calls.empty());
  EXPECT_EQ(hostCommands("close_conf_main_page").size(), 1u);
}

TEST_F(ConfWindowStateTest, MinimiseLeavesFullscreenFirstThenShrinks) {
  joinMeeting();
  window->setStyle(ConfMainWndStyle::fullscreen);
  clearTraffic();
  command("conf_main_window_event_mini");
  // The first request only leaves fullscreen and does not shrink the window. A second request,
  // made once the style is normal again, makes it small.
  EXPECT_EQ(windowActions(), std::vector<std::string>{"toggleFullScreen {}"});
  // The host reports that fullscreen has ended.
  window->setStyle(ConfMainWndStyle::normal);
  clearTraffic();
  command("conf_main_window_event_mini");
  EXPECT_EQ(window->style(), ConfMainWndStyle::small);

  // Without a conference the native window miniaturises.
  run(service().leaveConference(service().currentConf));
  clock.runUntilIdle();
  clearTraffic();
  command("conf_main_window_event_mini");
  EXPECT_EQ(windowActions(), std::vector<std::string>{"miniaturize {}"});
}

TEST_F(ConfWindowStateTest, MembersCompleteOpensThePanelOnce) {
  // A participant's first complete member list opens the video list.
  run(service().joinConference(meetingRecord()));
  // joinMeeting is avoided here because it would clear the very tool bar call this test looks for.
  clock.runUntilIdle();
  EXPECT_EQ(toolBar->calls, std::vector<std::string>{"press member"});
  EXPECT_EQ(window->memberPanelSel(), ConfMemberPanelSel::videoList);
  // Moves the panel off the video list, so a second complete notice that opened it again would
  // show up as a changed selection.
  window->setMemberPanelSel(ConfMemberPanelSel::memberList);
  window->onConfGetMembersComplete();
  EXPECT_EQ(toolBar->calls.size(), 1u);
  EXPECT_EQ(window->memberPanelSel(), ConfMemberPanelSel::memberList);
}

TEST_F(ConfWindowStateTest, TheReplyWindowGetsItsMapAndARouteTheRouterReadsBack) {
  // Chosen so that the Base64 holds "+" and "/".
  const Json event{{"inviterName", "Ål?>~"},
                   {"inviterUid", kAlice},
                   {"calledPosition", {{"left", 1500.5}, {"top", 60.0}, {"screenId", 2}}}};
  window->onPushEventToMainWindowPage(event);
  clock.runUntilIdle();
  // The window is created first and shown by a later call, so at least two calls are needed before
  // the first can be read.
  ASSERT_GE(windowCalls.size(), 2u);
  EXPECT_EQ(windowCalls[0].method, "create_window");
  Json options = fromEncodable(windowCalls[0].arguments);
  const std::string route = options["routeName"].get<std::string>();
  // The route is taken out and checked separately below, which lets the remaining options be
  // compared as one exact text. Left and top from the event become the position, while screenId
  // goes into the mac part.
  options.erase("routeName");
  EXPECT_EQ(options.dump(),
            R"({"title":"","borderless":false,"releaseWhenClose":true,"hideWhenDeactive":false,)"
            R"("showCloseBtn":false,"showMinBtn":false,"resizable":false,"movable":true,)"
            R"("releaseWhenMainClose":false,"size":{"width":350.0,"height":230.0},)"
            R"("minSize":{"width":350.0,"height":62.0},"position":{"left":1500.5,"top":60.0},)"
            R"("mac":{"isPanel":true,"level":24,"utility":true,"hasTitle":false,)"
            R"("mouseTrackingMode":3,"sharingType":1,"hasShadow":false,"screenId":2},)"
            R"("win":{"windowOrder":-1,"transparent":1,"windowFilter":0}})");
  EXPECT_EQ(windowActions(), std::vector<std::string>{"show {}"});

  const std::string base64 = QByteArray::fromStdString(event.dump()).toBase64().toStdString();
  // Guards the sample itself: without a "+" in the Base64, the next check would pass whether or
  // not the route escapes it.
  ASSERT_NE(base64.find('+'), std::string::npos);
  // A bare "+" in a query can be read back as a space, which would damage the Base64. The route
  // must carry it escaped, and parsing must restore the same text.
  EXPECT_EQ(route.find('+'), std::string::npos);
  const RouteUri uri = RouteUri::parse(route);
  EXPECT_EQ(uri.path, "ConfCalledReplyWindow");
  EXPECT_EQ(uri.query.at("data"), base64);

  // A position that is missing, or whose values are missing or of another
  // kind, opens no window: the engine's report gets the error.
  for (const Json& position : {Json(), Json(7), Json{{"left", 1.0}, {"top", 2.0}},
                               Json{{"left", "1"}, {"top", 2.0}, {"screenId", 2}},
                               Json{{"left", 1.0}, {"top", 2.0}, {"screenId", 2.5}}}) {
    SCOPED_TRACE(position.dump());
    windowCalls.clear();
    uncaught.clear();
    Json broken = event;
    // The positions tried are null, a plain number, one without screenId, one with left as text,
    // and one with a fractional screenId. A left of 1500.5 is accepted above, but a screenId of
    // 2.5 is not.
    broken["calledPosition"] = position;
    window->onPushEventToMainWindowPage(broken);
    clock.runUntilIdle();
    EXPECT_TRUE(windowCalls.empty());
    EXPECT_EQ(uncaught.size(), 1u);
  }
}

TEST_F(ConfWindowStateTest, ClosingInTheWaitingRoomAsksBeforeSigningOut) {
  joinMeeting();
  // Only the answer 1 signs out. The answer 0 and a missing answer both leave the user in the
  // waiting room.
  for (auto [answer, signsOut] : std::vector<std::pair<Value, bool>>{
           {Value(int64_t{0}), false}, {Value(), false}, {Value(int64_t{1}), true}}) {
    SCOPED_TRACE(answer.isNull() ? "no answer" : std::to_string(answer.longValue()));
    service().currentConf->setClientStatus(ConfClientStatus::waitingMasterJoin);
    service().currentConf->waitingRoomStatus = ZelkMeetingWaitingRoomStatus::calleeWaiting;
    window->onWaitRoomStateChanged(*service().currentConf);
    ASSERT_EQ(window->waitingRoomStatus(), ZelkMeetingWaitingRoomStatus::calleeWaiting);
    host.answerHostEvent("event_show_native_dialog", answer);
    // Clears what the status change sent, so the dialog and the sign-out request counted below
    // come from the close command.
    clearTraffic();
    command("conf_main_window_event_should_close");
    const auto dialogs = messages("event_show_native_dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]["buttons"].size(), 2u);
    EXPECT_TRUE(dialogs[0]["cancel_able"].get<bool>());
    const auto keys = sentKeys();
    // The sign-out is recognised by its multimedia:check request. It does not go through the tool
    // bar, whose call list has to stay empty.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "multimedia:check"), signsOut ? 1 : 0);
    EXPECT_TRUE(toolBar->calls.empty());
  }
}

// The waiting room's conference reaches the title bar's model only through the window state,
// and the waiting room shows that title.
TEST_F(ConfWindowStateTest, AWaitingRoomChangeUpdatesTheTitle) {
  joinMeeting();
  auto title = ConfTitleBarViewModel::create();
  window->setTitleBar(title);
  // Attaching the title bar fills in the displayed conference's name at once, before any waiting
  // room change.
  ASSERT_EQ(title->confTitle, "Weekly");
  struct Case {
    const char* name;
    ConfClientStatus status;
    const char* title;
  };
  // The order matters, because all cases share one title: the second expects "Design review" to
  // remain from the first, as its onGoing status keeps "Later" from being taken.
  const Case cases[] = {
      {"Design review", ConfClientStatus::waitingMasterJoin, "Design review"},
      // Only a waiting conference's change is taken.
      {"Later", ConfClientStatus::onGoing, "Design review"},
      // Without a name the title names the meeting's admin.
      {"", ConfClientStatus::waitingMasterJoin, "Alice initiated meeting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service().currentConf->confName = c.name;
    service().currentConf->setClientStatus(c.status);
    service().currentConf->waitingRoomStatus = ZelkMeetingWaitingRoomStatus::calleeWaiting;
    window->onWaitRoomStateChanged(*service().currentConf);
    EXPECT_EQ(title->confTitle, c.title);
  }
  title->dispose();
}

TEST_F(ConfWindowStateTest, SwitchConfirmationsActOnTheAnswerOrForwardTheQuestion) {
  // One answer to the switch question and its expected effects. Without an asking engine the
  // dialog is shown here; with one, no dialog appears, and only a question from the prepare window
  // is forwarded.
  struct Case {
    const char* name;
    std::optional<ConfFrontEngineType> asking;
    Value answer;
    bool hangsUp;
    bool endsLocally;
    bool forwarded;
  };
  const std::vector<Case> cases = {
      {"confirm", std::nullopt, Value(int64_t{1}), true, false, false},
      {"cancel", std::nullopt, Value(int64_t{0}), false, true, false},
      {"no answer", std::nullopt, Value(), false, false, false},
      {"from the prepare window", ConfFrontEngineType::enterPrepare, Value(int64_t{1}), false,
       false, true},
      {"from the incoming-call window", ConfFrontEngineType::calledWindow, Value(int64_t{1}), false,
       false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    joinMeeting();
    // The hang-up is recorded but ends nothing. In the confirm case the meeting therefore stays
    // current, and a changed cid can only come from the cancel case.
    toolBar->onHangup = nullptr;
    toolBar->hangupEnds = false;
    host.answerHostEvent("event_show_native_dialog", c.answer);
    clearTraffic();
    auto next = otherRecord();
    if (c.asking) next->engineJsonInfo = ConfEngineInfo{*c.asking, "window_1"}.toJson();
    window->confirmSwitchToConference(*next);
    clock.runUntilIdle();
    EXPECT_EQ(messages("event_show_native_dialog").size(), c.asking ? 0u : 1u);
    EXPECT_EQ(toolBar->calls.size(), c.hangsUp ? 1u : 0u);
    EXPECT_EQ(service().currentConf->cid != kMeetingCid, c.endsLocally);
    int forwarded = 0;
    // Each comparison adds 0 or 1, so relays of other methods are not counted.
    for (const auto& relay : hostCommands("engine_state_sync"))
      forwarded += relay["callMethod"] == "notify_start_new_with_confirm";
    EXPECT_EQ(forwarded, c.forwarded ? 1 : 0);
    // Cases that kept the meeting running leave it here, so that the next pass joins afresh.
    if (service().currentConf->cid == kMeetingCid) {
      run(service().leaveConference(service().currentConf));
      clock.runUntilIdle();
    }
  }
}

}  // namespace

namespace {

using namespace window_testing;

class DeviceReportTest : public WindowStateTest {
 protected:
  // Finds the device reports among all local reports. The report may be the parameters themselves
  // or JSON text under "data", which is parsed a second time. A message without parameters is read
  // as an empty object, has no rep_id and is skipped.
  std::vector<Json> deviceReports() const {
    std::vector<Json> out;
    for (const auto& m : host.sentMessages("local_report")) {
      Json params = Json::parse(m.params.value_or("{}"));
      if (params.contains("data")) params = Json::parse(params["data"].get<std::string>());
      if (params.value("rep_id", "") == "20003.3.7") out.push_back(params["rep_params"]);
    }
    return out;
  }
};

TEST_F(DeviceReportTest, TheReportCarriesTheCurrentInputRouteOrNoDevice) {
  host.answerHostEvent("local_report", Value());
  host.answerHostEvent(
      "audio_session_manager_event",
      Value(channels::EncodableMap{{"deviceName", "USB Microphone"}, {"deviceId", "usb-1"}}));
  window->reportMeetingDevice(ZelkAudioDeviceReportSource::endMeeting, 4242);
  clock.runUntilIdle();
  // Checked before the failing call, so the single error found at the end must come from that
  // call.
  EXPECT_TRUE(uncaught.empty());
  // A route the host cannot give is no report of no device: nothing is sent
  // and the engine's report gets the failure.
  host.failHostEvent("audio_session_manager_event", "unavailable", "no audio session");
  window->reportMeetingDevice(ZelkAudioDeviceReportSource::endMeeting, 4242);
  clock.runUntilIdle();
  const auto reports = deviceReports();
  // Covers both calls: the first sent its report, and the failed route lookup added none.
  ASSERT_EQ(reports.size(), 1u);
  // The dumped form keeps the quotes, so a missing name would give null and not match.
  EXPECT_EQ(reports[0].value("device_name", Json()).dump(), R"("USB Microphone")");
  EXPECT_EQ(uncaught, std::vector<std::string>{"unavailable: no audio session"});
}

}  // namespace
