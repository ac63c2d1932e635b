// The subtitle window from the main engine: one window for repeated shows,
// placed centred near the bottom of the screen (or of the shared screen),
// created with its fixed options, closed in the order asked, fed with
// caption lines, marks and renames, answering the window's own calls, and
// switching the captions on and off around it as the dispatcher's
// "open_subtitle" and "close_subtitle" ask.
#include "app/meeting/ai/conf_subtitle_manager.h"

#include "app/meeting/mainwindow/title/tests/main_window_states_fixture.h"
#include "app/meeting/service/zelk_meeting_smart_record_service.h"

namespace {

using namespace main_window_testing;

constexpr int kByRequest = ZelkSmartRecord::kCaptionsByRequest;

class ConfSubtitleManagerTest : public MainWindowStatesTest {
 protected:
  ConfSubtitleManagerTest() {
    ConfSubtitleManager::resetForTest();
    ConfSubtitleManager::installCommands();
  }
  ~ConfSubtitleManagerTest() override {
    ConfSubtitleManager::uninstallCommands();
    ConfSubtitleManager::resetForTest();
  }

  ConfSubtitleManager& manager() { return ConfSubtitleManager::instance(); }
  void recordUrlAsks() {
    host.answerHostEvent("event_get_server_url", [this](const Front2NAMessage& m) {
      urlAsks.push_back(Json::parse(*m.params)["path"].get<std::string>());
      return Value();
    });
  }
  std::vector<std::string> urlAsks;
  ZelkMeetingSmartRecordService& smart() {
    return *ZelkMeetingModuleCenter::shared().read<ZelkMeetingSmartRecordService>();
  }

  // A command of another engine, as the meeting channel brings it.
  void deliver(const std::string& name, const Json& params = Json::object()) {
    channels::EncodableList args;
    args.emplace_back(name);
    args.push_back(toEncodable(params));
    host.push(kMeetingToFrontCommand, Value(std::move(args)));
    clock.runUntilIdle();
  }
  // A call of the window with its argument, as the multi-window plugin
  // delivers it.
  void callFromWindow(int64_t windowId, const std::string& method, const Json& args = nullptr) {
    engine::detach(windowCallWith(windowId, method, toEncodable(args)));
    clock.runUntilIdle();
  }
  static QCoro::Task<void> windowCallWith(int64_t windowId, std::string method, Value args) {
    channels::EncodableMap call{{"windowId", windowId}, {"args", std::move(args)}};
    co_await MultiWindowManager::handleCall(std::move(method), std::move(call));
  }
  // The window actions ("create_window", "7 show", "7 close") without the data.
  std::vector<std::string> actions() const {
    std::vector<std::string> out;
    for (auto& action : windowTraffic())
      if (action != "invoke_sub_window_method") out.push_back(std::move(action));
    return out;
  }
  std::vector<std::string> data() const { return windowData(); }
  Json createOptions() const { return createdOptions(); }
  std::vector<std::string> asrCalls() const {
    std::vector<std::string> out;
    for (const auto& call : host.rtcCalls)
      if (call.rfind("asrSubscribe", 0) == 0)
        out.push_back(call.find("\"enableAsrSubscribe\":true") != std::string::npos ? "on" : "off");
    return out;
  }
  // What the share bar heard of the window: "subtitle_state_sync" shows.
  std::vector<bool> shareBarSyncs() const {
    std::vector<bool> out;
    for (const Json& record : hostCommands("engine_state_sync")) {
      if (record.value("callMethod", "") != "subtitle_state_sync") continue;
      EXPECT_EQ(record["engineTypes"], Json::array({1}));
      out.push_back(record["callParams"]["show"].get<bool>());
    }
    return out;
  }
  std::shared_ptr<Conference> meeting() {
    auto conference = current(ConfClientStatus::onGoing);
    host.rtcCalls.clear();
    return conference;
  }
  SmartRecordMessagePtr line(const std::shared_ptr<Conference>& conference, int64_t textId,
                             int64_t speaker, const std::string& text) {
    auto message = std::make_shared<ZelkSmartRecordMessage>();
    message->textId = textId;
    message->speakerUid = speaker;
    message->asrText = text;
    message->member = conference->getMemberById(speaker);
    conference->smartRecord.asrRecordsMap[textId] = message;
    return message;
  }
};

TEST_F(ConfSubtitleManagerTest, TwoShowsMakeOneWindowWithItsOptions) {
  meeting();
  manager().showSubtitleWindow();
  manager().showSubtitleWindow();
  clock.runUntilIdle();
  EXPECT_EQ(actions(), (std::vector<std::string>{"create_window", "7 show"}));
  EXPECT_TRUE(manager().isShowing());
  EXPECT_EQ(manager().windowId(), 7);
  // Centred on the visible screen (0, 25, 1920 × 1055), 10 above its bottom.
  const Json expected = Json::parse(R"({
    "routeName": "ConfSubtitleMainPage", "title": "", "borderless": false,
    "releaseWhenClose": true, "hideWhenDeactive": false, "showCloseBtn": false,
    "showMinBtn": false, "resizable": false, "movable": true,
    "size": {"width": 220.0, "height": 30.0}, "minSize": {"width": 220.0, "height": 30.0},
    "position": {"left": 850.0, "top": 1040.0},
    "mac": {"isPanel": true, "level": 24, "utility": true, "hasTitle": false,
            "mouseTrackingMode": 3, "sharingType": 0, "hasShadow": false, "action": false},
    "win": {"windowOrder": -1, "transparent": 1, "windowFilter": 1}})");
  EXPECT_EQ(createOptions(), expected);
  // Shown again later, it moves to the frame and shows.
  windowCalls.clear();
  manager().closeSubtitleWindow();
  manager().showSubtitleWindow();
  clock.runUntilIdle();
  EXPECT_EQ(
      actions(),
      (std::vector<std::string>{
          "7 close",
          R"(7 setFrame {"left":850.0,"top":1040.0,"width":220.0,"height":30.0,"absolute":true})",
          "7 show"}));
}

TEST_F(ConfSubtitleManagerTest, DuringAScreenShareTheWindowSitsOnTheSharedScreen) {
  auto conference = meeting();
  conference->shareData.shareType = ZelkMeetingShareType::screen;
  ConfSubtitleManager::setShareScreenRectSource([] { return QRectF(1920, 100, 1280, 720); });
  manager().showSubtitleWindow();
  clock.runUntilIdle();
  const Json options = createOptions();
  EXPECT_EQ(options["position"], (Json{{"left", 2450.0}, {"top", 780.0}}));
  EXPECT_EQ(options["mac"]["action"], true);
  // An empty shared rectangle leaves the screen's frame.
  ConfSubtitleManager::resetForTest();
  ConfSubtitleManager::setShareScreenRectSource([] { return QRectF(); });
  windowCalls.clear();
  manager().showSubtitleWindow();
  clock.runUntilIdle();
  EXPECT_EQ(createOptions()["position"], (Json{{"left", 850.0}, {"top", 1040.0}}));
}

TEST_F(ConfSubtitleManagerTest, ACloseRightAfterTheShowClosesTheCreatedWindow) {
  meeting();
  manager().showSubtitleWindow();
  manager().closeSubtitleWindow();
  clock.runUntilIdle();
  EXPECT_EQ(actions(), (std::vector<std::string>{"create_window", "7 show", "7 close"}));
  EXPECT_FALSE(manager().isShowing());
  // A close without a window does nothing.
  callFromWindow(7, "window_release");
  windowCalls.clear();
  manager().closeSubtitleWindow();
  clock.runUntilIdle();
  EXPECT_TRUE(windowCalls.empty());
}

TEST_F(ConfSubtitleManagerTest, AWindowTheHostRefusedIsTriedAgain) {
  meeting();
  bool refuse = true;
  host.answerMethods(kMultiWindowChannel, [&](const channels::MethodCall& call) {
    windowCalls.push_back(call);
    if (call.method != "create_window")
      return engine::testing::ScriptedHost::MethodReply::success();
    if (refuse) return engine::testing::ScriptedHost::MethodReply::failure("no_window");
    return engine::testing::ScriptedHost::MethodReply::success(
        channels::EncodableMap{{"windowId", int64_t{9}}});
  });
  manager().showSubtitleWindow();
  clock.runUntilIdle();
  EXPECT_FALSE(manager().isShowing());
  EXPECT_EQ(manager().windowId(), std::nullopt);
  refuse = false;
  windowCalls.clear();
  manager().showSubtitleWindow();
  clock.runUntilIdle();
  EXPECT_EQ(actions(), (std::vector<std::string>{"create_window", "9 show"}));
  uncaught.clear();
}

TEST_F(ConfSubtitleManagerTest, CaptionsTheWindowOpenedCloseWithItsRelease) {
  auto conference = meeting();
  manager().showSubtitleWindow();
  clock.runUntilIdle();
  EXPECT_EQ(manager().captionFlagsAtOpen(), 0);
  EXPECT_EQ(asrCalls(), (std::vector<std::string>{"on"}));
  EXPECT_TRUE(conference->smartRecord.showCaptions);
  manager().closeSubtitleWindow();
  callFromWindow(7, "window_release");
  EXPECT_EQ(asrCalls(), (std::vector<std::string>{"on", "off"}));
  EXPECT_FALSE(conference->smartRecord.showCaptions);
  EXPECT_EQ(manager().windowId(), std::nullopt);
  EXPECT_EQ(shareBarSyncs(), (std::vector<bool>{true, false}));
}

TEST_F(ConfSubtitleManagerTest, CaptionsOnBeforeTheWindowStayOnAfterIt) {
  auto conference = meeting();
  conference->smartRecord.showCaptions = true;
  conference->smartRecord.captionFlags = kByRequest;
  manager().showSubtitleWindow();
  clock.runUntilIdle();
  EXPECT_EQ(manager().captionFlagsAtOpen(), kByRequest);
  manager().closeSubtitleWindow();
  callFromWindow(7, "window_release");
  EXPECT_TRUE(asrCalls().empty());
  EXPECT_TRUE(conference->smartRecord.showCaptions);
  // The released window's calls change nothing; a new show makes a new one.
  callFromWindow(7, "close_desktopWindow");
  EXPECT_TRUE(conference->smartRecord.showCaptions);
  manager().showSubtitleWindow();
  clock.runUntilIdle();
  EXPECT_EQ(manager().windowId(), 8);
}

TEST_F(ConfSubtitleManagerTest, TheWindowsCallsAndTheirArguments) {
  auto conference = meeting();
  recordUrlAsks();
  manager().showSubtitleWindow();
  clock.runUntilIdle();
  windowCalls.clear();
  // Unknown methods change nothing; arguments of the wrong kind fail the
  // call to the engine's report and change nothing either.
  callFromWindow(7, "subtitle_scroll", Json{{"textId", 3}});
  EXPECT_TRUE(uncaught.empty());
  callFromWindow(7, "subtitle_load", Json{{"textId", "3"}});
  callFromWindow(7, "subtitle_load", Json::array({3}));
  callFromWindow(7, "subtitle_tag", Json{{"textId", 3}, {"isTag", 1}});
  callFromWindow(7, "subtitle_tag", Json{{"isTag", true}});
  callFromWindow(7, "subtitle_tag", Json{{"textId", 3}});
  EXPECT_EQ(uncaught.size(), 5u);
  uncaught.clear();
  EXPECT_TRUE(windowCalls.empty());
  EXPECT_TRUE(manager().isShowing());
  EXPECT_TRUE(urlAsks.empty());
  // A long argument is logged whole.
  logs.clear();
  callFromWindow(7, "subtitle_load", Json{{"textId", std::string(5000, 'x')}});
  EXPECT_TRUE(logged("收到独立字幕窗口请求通知:subtitle_load, value:{\"textId\":\"" +
                     std::string(5000, 'x') + "\"}"));
  EXPECT_TRUE(windowCalls.empty());
  uncaught.clear();
  // Well-formed ones reach the caption-records service (whose address the
  // host does not know here, so the load fails and the mark is logged); a
  // load that fails as a whole tells its listeners nothing, and so the
  // window nothing.
  callFromWindow(7, "subtitle_load", Json{{"textId", 3}});
  callFromWindow(7, "subtitle_tag", Json{{"textId", 3}, {"isTag", true}});
  EXPECT_EQ(urlAsks,
            (std::vector<std::string>{"/voip/ai-minutes/online/ai-minutes/records/getRecords",
                                      "/voip/ai-minutes/online/ai-minutes/record/setTag"}));
  // The failed load goes on to the engine's report.
  EXPECT_EQ(uncaught.size(), 1u);
  EXPECT_TRUE(data().empty());
  EXPECT_TRUE(logged("setupTag: excepiton:"));
  EXPECT_TRUE(logged("收到独立字幕窗口请求通知:subtitle_tag, value:{\"textId\":3,\"isTag\":true}"));
  // "close_window" closes; "close_desktopWindow" also switches captions off.
  windowCalls.clear();
  callFromWindow(7, "close_window");
  EXPECT_EQ(actions(), (std::vector<std::string>{"7 close"}));
  EXPECT_TRUE(conference->smartRecord.showCaptions);
  manager().showSubtitleWindow();
  clock.runUntilIdle();
  host.rtcCalls.clear();
  callFromWindow(7, "close_desktopWindow");
  EXPECT_EQ(asrCalls(), (std::vector<std::string>{"off"}));
  EXPECT_FALSE(conference->smartRecord.showCaptions);
  EXPECT_FALSE(manager().isShowing());
}

TEST_F(ConfSubtitleManagerTest, LinesMarksAndRenamesReachTheWindow) {
  auto conference = meeting();
  manager().showSubtitleWindow();
  clock.runUntilIdle();
  windowCalls.clear();
  auto said = line(conference, 41, kAlice, "hello");
  auto marked = line(conference, 42, 99999, "who");
  marked->selfMarkTag = true;
  auto other = line(conference, 43, kBob, "theirs");
  // A page entry without its text id is held under 0, and a history item
  // without one names that line.
  line(conference, 0, 99999, "zero");
  // A line without its speaker's uid names nobody, whatever its member.
  line(conference, 44, kAlice, "unsigned")->speakerUid.reset();
  // A mark on a line without a text id names no line.
  auto idless = std::make_shared<ZelkSmartRecordMessage>();
  idless->selfMarkTag = true;
  conference->smartRecord.manualMarkRecords = {marked, nullptr, other, idless, marked};
  smart().notifyCaptionsChangeForDesktop(41);
  smart().notifyCaptionsChangeForDesktop(40);
  smart().notifySmartRecordManualTagChanged();
  Json answer = {{"data",
                  {{"result", Json::array({{{"text_id", "42"}},
                                           {{"text_id", "x"}},
                                           {{"text_id", "40"}},
                                           {{"text_id", "41"}},
                                           Json::object()})}}}};
  smart().notifySmartRecordListChangedForDesktop(answer, true);
  smart().notifySmartRecordListChangedForDesktop(std::nullopt, false);
  clock.runUntilIdle();
  const auto sent = data();
  ASSERT_EQ(sent.size(), 5u);
  smart().notifyCaptionsChangeForDesktop(44);
  clock.runUntilIdle();
  ASSERT_EQ(data().size(), 6u);
  const Json unsigned_ = Json::parse(data()[5].substr(data()[5].find(' ') + 1));
  EXPECT_EQ(unsigned_["displayName"], " ");
  EXPECT_TRUE(unsigned_["subtitle"]["speakerUid"].is_null());
  const Json realtime = Json::parse(sent[0].substr(sent[0].find(' ') + 1));
  EXPECT_EQ(sent[0].substr(0, sent[0].find(' ')), "subtitle_realtime");
  EXPECT_EQ(realtime["textId"], 41);
  EXPECT_EQ(realtime["displayName"], "Alice");
  EXPECT_EQ(realtime["subtitle"]["asrText"], "hello");
  EXPECT_EQ(realtime["subtitle"]["speakerUid"], kAlice);
  EXPECT_EQ(realtime["subtitle"]["member"]["uid"], kAlice);
  EXPECT_EQ(sent[1], R"(subtitle_realtime {"textId":40,"subtitle":null,"displayName":" "})");
  EXPECT_EQ(sent[2], "subtitle_tag [42]");
  const Json loaded = Json::parse(sent[3].substr(sent[3].find(' ') + 1));
  EXPECT_EQ(loaded["success"], true);
  ASSERT_EQ(loaded["subtitles"].size(), 3u);
  EXPECT_EQ(loaded["subtitles"][0]["textId"], 42);
  EXPECT_EQ(loaded["subtitles"][1]["textId"], 41);
  EXPECT_EQ(loaded["subtitles"][2]["textId"], 0);
  EXPECT_EQ(loaded["subtitles"][2]["asrText"], "zero");
  EXPECT_EQ(loaded["tagIds"], Json::array({42}));
  // The speaker who is no member gets no name: the window shows them unknown.
  EXPECT_EQ(loaded["nameMap"], (Json{{"10002", "Alice"}}));
  EXPECT_EQ(sent[4], R"(subtitle_load {"success":false})");

  // A page answered after the meeting is gone holds no line, and no mark.
  windowCalls.clear();
  service().currentConf = nullptr;
  smart().notifySmartRecordListChangedForDesktop(answer, true);
  clock.runUntilIdle();
  ASSERT_EQ(data().size(), 1u);
  EXPECT_EQ(data()[0], R"(subtitle_load {"success":true,"subtitles":[],"tagIds":[],"nameMap":{}})");
  service().currentConf = conference;

  // Renames with a custom name while the meeting runs.
  windowCalls.clear();
  const MemberPtr alice = conference->getMemberById(kAlice);
  service().notifyConferenceMemberChanged(*conference, alice, std::nullopt, std::string("Al"));
  service().notifyConferenceMemberChanged(*conference, alice, std::nullopt, std::nullopt);
  conference->setClientStatus(ConfClientStatus::connecting);
  service().notifyConferenceMemberChanged(*conference, alice, std::nullopt, std::string("Al"));
  clock.runUntilIdle();
  ASSERT_EQ(data().size(), 1u);
  EXPECT_EQ(data()[0].rfind(R"(member_rename {"uid":10002,"displayName":)", 0), 0u) << data()[0];
}

TEST_F(ConfSubtitleManagerTest, TheDispatcherSwitchesCaptionsThenTheWindow) {
  auto conference = meeting();
  // Wide content: the captions go on, no window.
  deliver("open_subtitle", Json{{"source", 2}});
  EXPECT_EQ(asrCalls(), (std::vector<std::string>{"on"}));
  EXPECT_TRUE(windowCalls.empty());
  // Narrow content: the window shows; captions were on, so it keeps them.
  deliver("close_subtitle");
  manager().setUseDesktopWindow(true);
  deliver("open_subtitle");
  EXPECT_EQ(asrCalls(), (std::vector<std::string>{"on", "off", "on"}));
  EXPECT_EQ(actions(), (std::vector<std::string>{"create_window", "7 show"}));
  EXPECT_EQ(manager().captionFlagsAtOpen(), kByRequest);
  deliver("close_subtitle", Json{{"source", 5}, {"from", 0}});
  EXPECT_EQ(asrCalls(), (std::vector<std::string>{"on", "off", "on", "off"}));
  EXPECT_EQ(actions().back(), "7 close");
  callFromWindow(7, "window_release");
  EXPECT_EQ(asrCalls().size(), 4u);
}

TEST_F(ConfSubtitleManagerTest, TheShareBarsCommandsOnlyShowAndClose) {
  auto conference = meeting();
  // The window's opening switches the captions on, not the command.
  deliver("open_subtitle", Json{{"source", 4}, {"from", 3}});
  EXPECT_EQ(actions(), (std::vector<std::string>{"create_window", "7 show"}));
  EXPECT_EQ(asrCalls(), (std::vector<std::string>{"on"}));
  deliver("close_subtitle", Json{{"from", 3}});
  EXPECT_EQ(actions().back(), "7 close");
  EXPECT_EQ(asrCalls(), (std::vector<std::string>{"on"}));
  // A share's end closes the window too.
  callFromWindow(7, "window_release");
  deliver("open_subtitle", Json{{"from", 3}});
  deliver("conf_stop_share");
  EXPECT_EQ(actions().back(), "8 close");
  EXPECT_FALSE(manager().isShowing());
}

TEST_F(ConfSubtitleManagerTest, TheContentsWidthDecidesTheWindow) {
  auto conference = meeting();
  conference->smartRecord.showCaptions = true;
  conference->smartRecord.captionFlags = kByRequest;
  manager().contentLaidOut(799);
  clock.runUntilIdle();
  EXPECT_TRUE(manager().useDesktopWindow());
  EXPECT_EQ(actions(), (std::vector<std::string>{"create_window", "7 show"}));
  manager().contentLaidOut(800);
  clock.runUntilIdle();
  EXPECT_FALSE(manager().useDesktopWindow());
  EXPECT_EQ(actions().back(), "7 close");
  // Narrow without captions: nothing shows.
  callFromWindow(7, "window_release");
  conference->smartRecord.showCaptions = false;
  windowCalls.clear();
  manager().contentLaidOut(600);
  clock.runUntilIdle();
  EXPECT_TRUE(windowCalls.empty());
}

}  // namespace
