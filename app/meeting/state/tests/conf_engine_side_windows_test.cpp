// The desktop bar, settings and rezizodivi tool-bar sync objects against the
// scripted host: what the main engine relays to them, what they take from a
// relay, and what the tool bar asks of the main engine.
#include <gtest/gtest.h>

#include "app/meeting/channels/http/meeting_timer_http_channel.h"
#include "app/meeting/channels/rezizodivi_wrapper/zelk_rezizodivi_wrapper.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/data/zelk_rezizodivi_data.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/state/tests/engine_state_fixture.h"
#include "app/services/channel_host_api_monitor.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;
using channels::EncodableList;
using channels::EncodableValue;
using Engine = ConfFrontEngineType;

// Counts the notifications a sync object gives its listeners, so a test can tell a change that was
// announced from one that was refused.
class Counter : public ConfEngineEventListener {
 public:
  void confEngineStateSyncEvent() override { ++events; }
  int events = 0;
};

// Null parameters are sent as an empty value in the second place, so the list keeps its two
// elements.
EncodableValue command(const std::string& name, const Json& params) {
  EncodableList args;
  args.emplace_back(name);
  args.push_back(params.is_null() ? EncodableValue() : toEncodable(params));
  return EncodableValue(std::move(args));
}

// The conference is prepared but not served: a test calls serveConference() when the main engine
// should find it, and leaves it out to see what happens without one.
class SideWindowsTest : public EngineStateFixture {
 protected:
  SideWindowsTest() {
    // The wrapper is one shared instance holding the listeners and the current camera. It is reset
    // before and after each test, so that neither carries over into the next.
    ZelkTeklSdkWrapper::resetInstance();
    User me;
    me.imid = 10001;
    directory.current_ = me;
    MeetingUserDirectory::setCurrent(&directory);
    MeetingLog::setSink(
        [this](char, const std::string&, const std::string& text) { logs.push_back(text); });
    conference.cid = 4242;
    conference.setClientStatus(ConfClientStatus::onGoing);
    conference.setCurrentMember(ConferenceMember::create(10001, std::nullopt, "me"));
    conference.addConfAllMember(conference.currentMember());
  }
  ~SideWindowsTest() override {
    // The sink writes into this fixture's logs and the directory is registered by address, so both
    // are withdrawn before the members go away.
    MeetingLog::setSink(nullptr);
    MeetingUserDirectory::setCurrent(nullptr);
    ZelkTeklSdkWrapper::resetInstance();
  }
  void serveConference() {
    ConfEngineBase::setMainConferenceSource([this] { return &conference; });
  }
  // The relays sent, as (method, target codes, parameters).
  struct Relay {
    std::string method;
    Json engines;
    Json params;
  };
  // Picks the engine_state_sync commands out of what the host has received and keeps their order.
  // The result covers what was sent since the last clearSent(), so most tests clear between steps
  // to count afresh.
  std::vector<Relay> relays() {
    std::vector<Relay> out;
    for (const auto& [name, record] : hostCommands()) {
      if (name != "engine_state_sync") continue;
      out.push_back({record["callMethod"], record["engineTypes"], record["callParams"]});
    }
    return out;
  }
  void deliver(const std::string& name, const Json& params) {
    host.push(kMeetingToFrontCommand, command(name, params));
    clock.runUntilIdle();
  }

  // A search for part of a line, so a test does not depend on what else the log line holds.
  bool logged(const std::string& part) const {
    for (const auto& l : logs)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  InMemoryUserDirectory directory;
  Conference conference;
  std::vector<std::string> logs;
};

TEST_F(SideWindowsTest, TheDesktopBarFollowsWhoSpeaksWhileTheScreenIsShared) {
  become(Engine::voipMain);
  bool sharing = false;
  // The style is asked for at each call, so flipping the local flag is enough to move the engine
  // in and out of sharing.
  ConfEngineBase::setScreenShareStyleSource([&] { return sharing; });
  util().voipMain->currentMemberSpeakingChange(true);
  // A change that happens outside sharing is dropped, not kept: after the flag turns true there is
  // one relay, that of the second call.
  EXPECT_TRUE(relays().empty());
  sharing = true;
  util().voipMain->currentMemberSpeakingChange(true);
  auto sent = relays();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "current_member_speaking_change");
  EXPECT_EQ(sent[0].engines, Json::array({1}));
  EXPECT_EQ(sent[0].params, (Json{{"isSpeaking", true}}));

  // In the bar's engine the relay sets the flag and tells the bar's views.
  ConfEngineStateUtil::resetForTest();
  ZelkMeetingChannel::instance().installHandlers();
  become(Engine::deskTopBar);
  auto counter = std::make_shared<Counter>();
  util().deskTopBar->registerListener(counter);
  deliver("current_member_speaking_change", Json{{"isSpeaking", true}});
  EXPECT_TRUE(util().deskTopBar->isSpeaking);
  deliver("current_member_speaking_change", Json{{"isSpeaking", false}});
  EXPECT_FALSE(util().deskTopBar->isSpeaking);
  // One notification for each of the two valid flags.
  EXPECT_EQ(counter->events, 2);
  // A flag of the wrong kind, or none, is the sender's error, reported, flag kept.
  deliver("current_member_speaking_change", Json{{"isSpeaking", "yes"}});
  deliver("current_member_speaking_change", Json::object());
  EXPECT_FALSE(util().deskTopBar->isSpeaking);
  EXPECT_EQ(uncaught.size(), 2u);
  // The refused relays do not wake the listeners either; the count is the same as before them.
  EXPECT_EQ(counter->events, 2);
}

TEST_F(SideWindowsTest, AReadyDesktopBarGetsTheConferenceItsMemberAndTheShare) {
  become(Engine::voipMain);
  serveConference();
  // The ready report names the engine by its code, and the answer goes back to that code alone: 1
  // in, and [1] as the relay's target.
  deliver("conf_engine_init_complate", Json{{"engineType", 1}, {"engineId", "bar"}});
  const auto sent = relays();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "update_conference_info");
  EXPECT_EQ(sent[0].engines, Json::array({1}));
  std::vector<std::string> keys;
  for (const auto& [k, v] : sent[0].params.items()) keys.push_back(k);
  // The JSON type keeps insertion order, so this compares the order of the three parts as well as
  // their names.
  EXPECT_EQ(keys, (std::vector<std::string>{"conf_info", "selfMember", "shareData"}));
}

TEST_F(SideWindowsTest, TheSettingsWindowHearsTheMainEnginesRtcEvents) {
  become(Engine::voipMain);
  serveConference();
  auto& rtc = ZelkTeklSdkWrapper::instance();
  // A settings window ready before any camera is known gets the conference only.
  deliver("conf_engine_init_complate", Json{{"engineType", 5}, {"engineId", "set"}});
  auto early = relays();
  ASSERT_EQ(early.size(), 1u);
  EXPECT_EQ(early[0].method, "update_conference_info");
  EXPECT_EQ(early[0].engines, Json::array({5}));
  host.clearSent();
  // Listening since the main engine's start-up: its RTC events are relayed.
  rtc.listeners.forEach([](ZelkTeklSdkListener& l) { l.teklSDKAudioMediaStateChanged(3, 70); });
  // No camera known: nothing to tell about it.
  rtc.listeners.forEach([](ZelkTeklSdkListener& l) { l.teklCurrentCameraDidChanged(); });
  // The change event carries no camera, so the wrapper's current camera has to be set before the
  // event is raised.
  rtc.currentCamera = CameraDeviceInfo{"FaceTime", "cam-1", 2};
  rtc.listeners.forEach([](ZelkTeklSdkListener& l) { l.teklCurrentCameraDidChanged(); });
  auto sent = relays();
  // Three events were raised and two relays left: the camera event raised while no camera was
  // known sent nothing.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].method, "teklSDKAudioMediaStateChanged");
  EXPECT_EQ(sent[0].engines, Json::array({5}));
  EXPECT_EQ(sent[0].params, (Json{{"mediaEventType", 3}, {"value", 70}}));
  EXPECT_EQ(sent[1].method, "conf_camera_change");
  // A camera change goes to two engines in one relay, 5 and 4, whereas the audio level above goes
  // to 5 alone.
  EXPECT_EQ(sent[1].engines, Json::array({5, 4}));
  EXPECT_EQ(sent[1].params,
            (Json{{"devName", "FaceTime"}, {"devUniqueId", "cam-1"}, {"devIndex", 2}}));
  // A ready settings window gets the camera and the conference.
  host.clearSent();
  deliver("conf_engine_init_complate", Json{{"engineType", 5}, {"engineId", "set"}});
  sent = relays();
  // The same ready report as at the start now gives two relays, because a camera is known. The
  // camera comes first, the conference after it, and the camera too is sent again in full.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].method, "conf_camera_change");
  EXPECT_EQ(sent[1].method, "update_conference_info");
  EXPECT_EQ(sent[1].engines, Json::array({5}));
  EXPECT_TRUE(sent[1].params.contains("conf_info"));
}

TEST_F(SideWindowsTest, TheSettingsEngineTakesLevelsAndTheCamera) {
  become(Engine::videoSetting);
  std::vector<std::pair<int64_t, int64_t>> levels;
  auto counter = std::make_shared<Counter>();
  util().videoSetting->registerListener(counter);
  // Before the window's state installs its callback nothing is called.
  deliver("teklSDKAudioMediaStateChanged", Json{{"mediaEventType", 3}, {"value", 10}});
  // From here on a level reaches the window. The level 10 delivered earlier is not kept for it, so
  // the list starts with 20.
  util().videoSetting->audioStateCallback = [&](int64_t t, int64_t v) { levels.push_back({t, v}); };
  deliver("teklSDKAudioMediaStateChanged", Json{{"mediaEventType", 3}, {"value", 20}});
  deliver("teklSDKAudioMediaStateChanged", Json{{"mediaEventType", 3}});
  // The relay without a "value" is missing here: the callback is not run with a made-up level, and
  // the check for uncaught errors below shows that it is not reported either.
  EXPECT_EQ(levels, (std::vector<std::pair<int64_t, int64_t>>{{3, 20}}));
  // The settings engine hears no RTC engine of its own.
  ZelkTeklSdkWrapper::instance().listeners.forEach(
      [](ZelkTeklSdkListener& l) { l.teklSDKAudioMediaStateChanged(1, 1); });
  EXPECT_TRUE(relays().empty());

  // A null camera is accepted as "none": the wrapper and the settings object stay without one, and
  // listeners are not told.
  deliver("conf_camera_change", Json(nullptr));
  EXPECT_FALSE(ZelkTeklSdkWrapper::instance().currentCamera);
  EXPECT_FALSE(util().videoSetting->currentCamera());
  deliver("conf_camera_change",
          Json{{"devName", "USB"}, {"devUniqueId", "cam-9"}, {"devIndex", 1}});
  EXPECT_EQ(ZelkTeklSdkWrapper::instance().currentCamera,
            (std::optional<CameraDeviceInfo>(CameraDeviceInfo{"USB", "cam-9", 1})));
  EXPECT_EQ(util().videoSetting->currentCamera(),
            (std::optional<CameraDeviceInfo>(CameraDeviceInfo{"USB", "cam-9", 1})));
  // Only the USB camera was announced; the null relay before it did not count.
  EXPECT_EQ(counter->events, 1);
  EXPECT_TRUE(uncaught.empty());
  // A camera is read whole: a part missing or of another kind is reported
  // and changes nothing.
  for (const Json& bad : {Json{{"devName", "USB"}, {"devUniqueId", "cam-2"}},
                          Json{{"devName", "USB"}, {"devUniqueId", 2}, {"devIndex", 0}}}) {
    deliver("conf_camera_change", bad);
  }
  // One report for the camera without an index and one for the id given as a number. The camera
  // held is still cam-9, so no part of a bad record was taken over.
  EXPECT_EQ(uncaught.size(), 2u);
  EXPECT_EQ(ZelkTeklSdkWrapper::instance().currentCamera,
            (std::optional<CameraDeviceInfo>(CameraDeviceInfo{"USB", "cam-9", 1})));
  EXPECT_EQ(counter->events, 1);
}

TEST_F(SideWindowsTest, OpeningTheSettingsSendsTheTabAndBringsTheClientToTheFront) {
  become(Engine::enterPrepare);
  // Start-up traffic is let out first, so that the count taken below can differ only through the
  // settings calls.
  clock.runUntilIdle();
  // Sent as the desktop channel manager sends: no message type, and not
  // counted as traffic by the host-API monitor.
  const size_t counted = ChannelHostApiMonitor::instance().frontToNACallTimes.size();
  ConfEngineVideoSetting::openSettingWithTab(EConfSettingTab::watermark);
  ConfEngineVideoSetting::openSettingWithTab(EConfSettingTab::video, Json{{"cid", 7}});
  clock.runUntilIdle();
  EXPECT_EQ(ChannelHostApiMonitor::instance().frontToNACallTimes.size(), counted);
  const auto opened = host.sentMessages("openSettingPanel");
  ASSERT_EQ(opened.size(), 2u);
  for (const auto& m : host.sentMessages()) {
    if (m.event == "openSettingPanel" || m.event == "active_current_app")
      EXPECT_FALSE(m.msgType.has_value()) << *m.event;
  }
  // The call without data still sends "confData", as an empty object. Watermark goes out as 2, and
  // video below as 1.
  EXPECT_EQ(Json::parse(*opened[0].params),
            (Json{{"setting_type", 2}, {"confData", Json::object()}}));
  EXPECT_EQ(Json::parse(*opened[1].params),
            (Json{{"setting_type", 1}, {"confData", {{"cid", 7}}}}));
  EXPECT_EQ(host.sentMessages("active_current_app").size(), 2u);
  // The settings event comes before the activation each time.
  const auto all = host.sentMessages();
  std::vector<std::string> events;
  for (const auto& m : all)
    if (m.event == "openSettingPanel" || m.event == "active_current_app")
      events.push_back(*m.event);
  EXPECT_EQ(events, (std::vector<std::string>{"openSettingPanel", "active_current_app",
                                              "openSettingPanel", "active_current_app"}));
}

TEST_F(SideWindowsTest, AFailedSettingsRequestIsAnUncaughtErrorAndTheClientComesForward) {
  become(Engine::enterPrepare);
  clock.runUntilIdle();
  // The host is made to answer the request with an error, as it would when the window cannot be
  // opened.
  host.failHostEvent("openSettingPanel", "E", "no settings window");
  ConfEngineVideoSetting::openSettingWithTab(EConfSettingTab::audio);
  clock.runUntilIdle();
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught[0].find("no settings window"), std::string::npos) << uncaught[0];
  // The activation does not depend on the request's answer, so the failure is reported and the
  // client still comes forward once.
  EXPECT_EQ(host.sentMessages("active_current_app").size(), 1u);
}

TEST_F(SideWindowsTest, TheToolBarsViewTypeFollowsWhoSharesWhat) {
  become(Engine::voipMain);
  serveConference();
  // A reference into the conference the engine is served, so each change of type or sponsor below
  // is read by the next call.
  auto& data = *conference.shareData.rezizOdiviData;
  // The view depends on two things: what is shared, and whether the sponsor's id, kept as text, is
  // the own id 10001. The first row has the own id as sponsor and still gives none, so the type is
  // decided before the sponsor.
  struct Case {
    const char* name;
    ZelkRezizOdiviType type;
    std::string sponsor;
    RezizOdiviViewType view;
  } cases[] = {
      {"nothing shared", ZelkRezizOdiviType::none, "10001", RezizOdiviViewType::none},
      {"own board", ZelkRezizOdiviType::rezizOdivi, "10001", RezizOdiviViewType::rezizodiviShare},
      {"another's board", ZelkRezizOdiviType::rezizOdivi, "10002",
       RezizOdiviViewType::rezizodiviViewer},
      {"own annotation", ZelkRezizOdiviType::annotate, "10001", RezizOdiviViewType::screenShare},
      {"another's annotation", ZelkRezizOdiviType::annotate, "10002",
       RezizOdiviViewType::screenViewer},
  };
  for (const auto& c : cases) {
    data.type = c.type;
    data.sponsorId = c.sponsor;
    EXPECT_EQ(util().rezizOdiviTool->_viewType(), c.view) << c.name;
  }
  data.type = ZelkRezizOdiviType::rezizOdivi;
  data.sponsorId = "10002";
  util().rezizOdiviTool->updateRezizodiviState();
  auto sent = relays();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "white_board_update_state");
  EXPECT_EQ(sent[0].engines, Json::array({3}));
  // With a board sponsored by 10002 the viewer's view is expected, and it travels as the number 3.
  EXPECT_EQ(sent[0].params["viewType"], 3);
  EXPECT_EQ(sent[0].params["sponsorId"], "10002");
  // The tool bar's ask for the state, and its report of being ready, are
  // answered the same way.
  for (const auto& [name, params] :
       {std::pair<std::string, Json>{"white_board_tool_should_update", Json::object()},
        {"conf_engine_init_complate", Json{{"engineType", 3}, {"engineId", "tool"}}}}) {
    SCOPED_TRACE(name);
    // Each pass must show its own single answer, so the relays of the previous one are removed
    // first.
    host.clearSent();
    deliver(name, params);
    sent = relays();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "white_board_update_state");
    EXPECT_EQ(sent[0].engines, Json::array({3}));
    EXPECT_EQ(sent[0].params["viewType"], 3);
  }
  // Without a conference the map is only the view type.
  ConfEngineBase::setMainConferenceSource([] { return nullptr; });
  // A null conference is a valid answer of the source; the view type then falls back to 0 and no
  // board fields are added.
  EXPECT_EQ(util().rezizOdiviTool->_rezizodiviInfo(), (Json{{"viewType", 0}}));
}

TEST_F(SideWindowsTest, TheToolBarAsksTheMainEngine) {
  become(Engine::rezizOdiviTool);
  ZelkRezizOdiviWrapper::resetInstance();
  // Outside the main engine the data is never read.
  EXPECT_EQ(util().rezizOdiviTool->_rezizodiviInfo(), (Json{{"viewType", 0}}));
  EXPECT_TRUE(logged("非主引擎操作 获取白板数据"));
  host.clearSent();
  // Hiding also puts the selection back: it sends item 0 by two relays before the hide itself,
  // which is why the first selection in the list belongs to this call and not to the pen.
  util().rezizOdiviTool->hideWindow();
  util().rezizOdiviTool->selectItemAction(RezizOdiviItemType::pen);
  util().rezizOdiviTool->closeWindow();
  // Opening returns a task. It is started without waiting, and its two relays, the open and the
  // request for the current state, are in the list below.
  engine::detach(util().rezizOdiviTool->openWindow());
  const auto sent = relays();
  std::vector<std::string> methods;
  for (const auto& r : sent) {
    methods.push_back(r.method);
    EXPECT_EQ(r.engines, Json::array({0})) << r.method;
  }
  EXPECT_EQ(methods, (std::vector<std::string>{
                         "white_board_tool_select_item", "white_board_tool_select_item_to_main",
                         "white_board_tool_hide_window", "white_board_tool_select_item",
                         "white_board_tool_select_item_to_main", "white_board_tool_close_window",
                         "white_board_tool_open_window", "white_board_tool_should_update"}));
  EXPECT_EQ(sent[0].params, (Json{{"selectItemType", 0}}));
  // Index 3 is the pen's first relay: three relays of the hide come before it at 0, 1 and 2.
  EXPECT_EQ(sent[3].params, (Json{{"selectItemType", 3}}));
  EXPECT_EQ(sent[6].params, (Json{{"viewType", 0}}));
  // The mouse asks the board to stop taking input as well, once per mouse pick.
  int deactivations = 0;
  // Each line that holds the text adds 1, since the comparison yields 0 or 1. Two items were
  // selected, by the hide and by the pen, and just one of them may deactivate the board.
  for (const auto& line : logLines())
    deactivations +=
        line.find("执行开始：updateBoardMode boardModel:ZelkRezizOdiviMode.deactivating") !=
        std::string::npos;
  EXPECT_EQ(deactivations, 1);
}

}  // namespace

namespace {

// The unread count 3 arrives before sharing starts and is lost, not sent late: the first relay
// carries 4. Subtitles do not look at the style, and are sent again at the end with sharing off.
TEST_F(SideWindowsTest, TheMainWindowTellsTheBarItsUnreadCountOnlyWhileSharing) {
  become(Engine::voipMain);
  bool sharing = false;
  ConfEngineBase::setScreenShareStyleSource([&] { return sharing; });
  util().deskTopBar->onUnreadMsgCountChanged(3);
  EXPECT_TRUE(relays().empty());
  sharing = true;
  util().deskTopBar->onUnreadMsgCountChanged(4);
  util().deskTopBar->syncSubtitleState(true);
  util().deskTopBar->showEmojiPopup(Json{{"x", 1}});
  const auto sent = relays();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].method, "on_unread_msg_count_changed");
  EXPECT_EQ(sent[0].params, (Json{{"unreadCount", 4}}));
  EXPECT_EQ(sent[1].method, "subtitle_state_sync");
  EXPECT_EQ(sent[1].params, (Json{{"show", true}}));
  EXPECT_EQ(sent[2].method, "face");
  // The parameters of the popup pass through untouched, under the method name "face".
  EXPECT_EQ(sent[2].params, (Json{{"x", 1}}));
  for (const auto& r : sent) EXPECT_EQ(r.engines, Json::array({1}));
  // Subtitles reach the bar whatever the style.
  sharing = false;
  host.clearSent();
  util().deskTopBar->syncSubtitleState(false);
  ASSERT_EQ(relays().size(), 1u);
}

TEST_F(SideWindowsTest, TheSharersSaveWaitsForTheNextTurnAViewersGoesAtOnce) {
  become(Engine::rezizOdiviTool);
  engine::detach(util().rezizOdiviTool->saveAnnotate("/tmp/x/page.png", false));
  // Counted on the raw channel right after the call, with no clock run in between: the viewer's
  // save is already out.
  const size_t before = host.sentOn(kMeetingToHostCommand).size();
  EXPECT_EQ(before, 1u);
  engine::detach(util().rezizOdiviTool->saveAnnotate("/tmp/x/page2.png", true));
  // Nothing more until the event loop turns.
  EXPECT_EQ(host.sentOn(kMeetingToHostCommand).size(), before);
  // Nothing has run the clock since the count above, yet the second save shows up here, so reading
  // the relays lets the loop turn. That is why the raw count must be taken before this call.
  const auto sent = relays();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].method, "white_board_tool_save_annotate_viewer");
  EXPECT_EQ(sent[0].params, (Json{{"filePath", "/tmp/x/page.png"}}));
  EXPECT_EQ(sent[1].method, "white_board_tool_save_annotate_share");
  EXPECT_EQ(sent[1].engines, Json::array({0}));

  // In the main engine the sharer's save goes to whoever shows the board.
  ConfEngineStateUtil::resetForTest();
  become(Engine::voipMain);
  std::vector<std::string> saved;
  ConfEngineVoipMain::WindowActions window;
  // Takes the path on the main engine's side. It writes to a local list, so the group is emptied
  // again before the test ends.
  window.saveAnnotateShare = [&](std::string path) { saved.push_back(path); };
  ConfEngineVoipMain::setWindowActions(std::move(window));
  deliver("white_board_tool_save_annotate_share", Json{{"filePath", "/tmp/x/page2.png"}});
  deliver("white_board_tool_save_annotate_share", Json::object());
  ConfEngineVoipMain::setWindowActions({});
  // Two relays were delivered and one path arrived: without "filePath" the hook is not called, not
  // even with an empty path.
  EXPECT_EQ(saved, std::vector<std::string>{"/tmp/x/page2.png"});
}

}  // namespace

namespace {

TEST_F(SideWindowsTest, TimerChangesReachTheBarAndTheTemplatePageOnlyWhileSharing) {
  become(Engine::voipMain);
  MeetingTimerHttpChannel::resetForTest();
  bool sharing = false;
  std::string shownPage = "conf_template_timer";
  std::vector<std::pair<std::string, Json>> pageCalls;
  ConfEngineBase::setScreenShareStyleSource([&] { return sharing; });
  // How many relays had gone out when the page heard of the change.
  std::vector<size_t> relaysBeforePage;
  // The bar's object gets two functions: one tells which float page is open, the other calls into
  // that page. Both read locals of this test, so the access is emptied at the end.
  ConfEngineDeskTopBar::setFloatPageAccess({[&] { return shownPage; },
                                            [&](const std::string& method, const Json& param) {
                                              pageCalls.emplace_back(method, param);
                                              // Taken inside the page's callback, so it records
                                              // how far the bar's relay had come at that moment.
                                              relaysBeforePage.push_back(relays().size());
                                            }});
  CustomTimerEntity timer;
  timer.expiry = 300000;
  timer.ttl = 120000;
  timer.running = true;
  // The service's stamp lies 1500 ms in the past, so a running timer has lost that much since its
  // ttl of 120000 was taken: 120000 - 1500 = 118500, the value expected below. The exact
  // comparison relies on the clock standing still in between.
  timer.serverTimestamp = engine::now() - 1500;
  timer.opUserId = 10002;
  // Normal style: neither the bar nor the page hears of it.
  util().deskTopBar->onTimerChanged(timer, "Alice");
  util().deskTopBar->onTimerPeriod(timer, 5000, "Alice");
  EXPECT_TRUE(relays().empty());
  EXPECT_TRUE(pageCalls.empty());

  sharing = true;
  util().deskTopBar->onTimerChanged(timer, "Alice");
  auto sent = relays();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "timer_changed");
  EXPECT_EQ(sent[0].engines, Json::array({1}));
  EXPECT_EQ(sent[0].params["opUserName"], "Alice");
  // Running: what is left on the service's clock.
  EXPECT_EQ(sent[0].params["localRemainTimeMs"], 118500);
  const Json& map = sent[0].params["timerMap"];
  EXPECT_EQ(map["ttl"], 120000);
  EXPECT_EQ(map["opUserId"], 10002);
  // A field that is not set is still in the map, as null, so the receiver finds the key.
  EXPECT_TRUE(map["creator"].is_null());
  ASSERT_EQ(pageCalls.size(), 1u);
  EXPECT_EQ(pageCalls[0].first, "update");
  // The page gets the same parameters as the bar, wrapped with a type, so the two cannot show
  // different times.
  EXPECT_EQ(pageCalls[0].second, (Json{{"type", "onTimerChanged"}, {"data", sent[0].params}}));
  // The bar first, then the page.
  EXPECT_EQ(relaysBeforePage, std::vector<size_t>{1});

  host.clearSent();
  pageCalls.clear();
  util().deskTopBar->onTimerPeriod(timer, 5000, "Alice");
  sent = relays();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "timer_period");
  // The period event brings its own remaining time, 5000, which is handed to the same parameter
  // builder in place of one worked out from the stamp.
  EXPECT_EQ(sent[0].params, ConfEngineDeskTopBar::_callTimerParams(timer, "Alice", 5000));
  ASSERT_EQ(pageCalls.size(), 1u);
  EXPECT_EQ(pageCalls[0].second["type"], "onTimerPeriod");
  EXPECT_EQ(pageCalls[0].second["data"], sent[0].params);
  // Another float page open: only the bar.
  shownPage = "conf_more_menu";
  pageCalls.clear();
  // Sharing is still on, but the open page is no longer the timer template, so the page function
  // stays uncalled.
  util().deskTopBar->onTimerPeriod(timer, 4000, "Alice");
  EXPECT_TRUE(pageCalls.empty());
  // A stopped timer keeps its time.
  timer.running = false;
  host.clearSent();
  util().deskTopBar->onTimerChanged(timer, "");
  ASSERT_EQ(relays().size(), 1u);
  // The stamp is still 1500 ms old, but with running off nothing is subtracted and the ttl is sent
  // as it is.
  EXPECT_EQ(relays()[0].params["localRemainTimeMs"], 120000);
  // Another engine is never in share mode.
  become(Engine::deskTopBar);
  host.clearSent();
  util().deskTopBar->onTimerChanged(timer, "");
  EXPECT_TRUE(relays().empty());
  ConfEngineDeskTopBar::setFloatPageAccess({});
}

TEST_F(SideWindowsTest, TheConferenceTimerNamesWhoSetIt) {
  become(Engine::voipMain);
  serveConference();
  ConfEngineBase::setScreenShareStyleSource([] { return true; });
  auto alice = ConferenceMember::create(10002, std::nullopt, "Alice");
  conference.addConfAllMember(alice);
  conference.customTimerEntity.ttl = 60000;
  // The name is looked up among the conference's members. 10002 was added as Alice, while a timer
  // without a user and the unknown id 777 both give an empty name, and the relay is sent all the
  // same.
  const std::pair<std::optional<int64_t>, std::string> cases[] = {
      {10002, "Alice"}, {std::nullopt, ""}, {777, ""}};
  for (const auto& [uid, name] : cases) {
    SCOPED_TRACE(name);
    conference.customTimerEntity.opUserId = uid;
    host.clearSent();
    host.push(kMeetingToFrontCommand, command("init_conf_timer", Json()));
    clock.runUntilIdle();
    const auto sent = relays();
    // An unknown setter must not suppress the timer, so one relay is required in each of the three
    // cases.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "timer_changed");
    EXPECT_EQ(sent[0].params["opUserName"], name);
  }
  // No conference: nothing.
  ConfEngineBase::setMainConferenceSource(nullptr);
  host.clearSent();
  host.push(kMeetingToFrontCommand, command("init_conf_timer", Json()));
  clock.runUntilIdle();
  EXPECT_TRUE(relays().empty());
}

}  // namespace
