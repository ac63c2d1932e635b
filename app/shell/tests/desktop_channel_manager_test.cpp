// The desktop channel manager against the scripted host: its table of host
// events, the float-page toggle and the window requests.
#include "app/shell/desktop_channel_manager.h"

#include <gtest/gtest.h>

#include "app/services/api2_front_impl.h"
#include "app/services/client_settings.h"
#include "app/services/reachability.h"
#include "app/services/tests/http_fixture.h"
#include "app/shell/desktop_event_broadcast.h"
#include "app/shell/desktop_sovik_router.h"
#include "app/shell/device_change_event_util.h"
#include "app/shell/pending_page.h"
#include "app/shell/tests/shell_test_support.h"
#include "app/shell/window_manager.h"
#include "platform/engine/testing/await_task.h"

namespace {

using Json = nlohmann::ordered_json;
using channels::EncodableMap;
using channels::EncodableValue;

class ChannelManagerTest : public ShellTest {
 protected:
  ChannelManagerTest() : manager(DesktopChannelManager::instance()) {
    manager.lastClosedFloatPage = "blank";
    manager.lastLossFocusTime = 0;
    manager.floatPageTag = "";
    manager.allAigcDataProvider = nullptr;
  }
  ~ChannelManagerTest() override {
    DesktopEventBroadcast::onNativeEventMap().clear();
    DesktopEventBroadcast::onClickCloseWindows().clear();
    DeviceChangeEventUtil::speakerVolumeListener().clear();
  }
  EncodableValue receive(const std::string& event, std::optional<std::string> params = {}) {
    return manager.onDeskEventReceiver(NA2FrontMessage{event, std::move(params)});
  }
  std::vector<std::string> sentEvents() {
    clock.runUntilIdle();
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages()) {
      if (m.event != "log_event") out.push_back(m.event.value_or(""));
    }
    return out;
  }
  template <typename T>
  T await(QCoro::Task<T> task) {
    return engine::testing::awaitTask(clock, std::move(task));
  }
  DesktopChannelManager& manager;
};

TEST_F(ChannelManagerTest, CloseWindowActionAnswersWhetherSomeoneListens) {
  EXPECT_EQ(receive("close_window_action"), EncodableValue(false));
  int calls = 0;
  DesktopEventBroadcast::registerCloseWindowListener(makeListener<void()>([&] { ++calls; }));
  EXPECT_EQ(receive("close_window_action"), EncodableValue(true));
  EXPECT_EQ(calls, 1);
}

TEST_F(ChannelManagerTest, EventsWithDefaultsAndDerivedValues) {
  std::vector<std::pair<double, bool>> volumes;
  DeviceChangeEventUtil::speakerVolumeListener().add(
      makeListener<void(double, bool)>([&](double v, bool m) { volumes.emplace_back(v, m); }));

  receive("output_audio_volume_event", R"({"isMute":true,"volume":0.7})");
  receive("output_audio_volume_event", R"({"isMute":false,"volume":0.7})");
  EXPECT_EQ(volumes, (std::vector<std::pair<double, bool>>{{0.0, true}, {0.7, false}}));

  EXPECT_TRUE(receive("getAllAIGCList").isNull());
  manager.allAigcDataProvider = [] { return EncodableValue(EncodableMap{{"a", 1}}); };
  EXPECT_EQ(receive("getAllAIGCList"), EncodableValue(EncodableMap{{"a", 1}}));

  const Json info = fromEncodable(receive("get_build_info"));
  std::vector<std::string> keys;
  for (const auto& [k, v] : info.items()) {
    keys.push_back(k);
    EXPECT_TRUE(v.is_string()) << k;
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "buildTime", "sdkVersion", "desktopBranch",
                                            "desktopCommitId", "moduleBranch", "moduleCommitId",
                                            "hardwareBranch", "hardwareCommitId"}));
}

TEST_F(ChannelManagerTest, BadParametersFailTheHandler) {
  struct Case {
    const char* event;
    std::optional<std::string> params;
  } cases[] = {
      {"output_audio_volume_event", R"({"isMute":"yes"})"},
      {"output_audio_volume_event", R"({"isMute":false})"},
      {"output_audio_volume_event", R"({"isMute":true,"volume":null})"},
      {"microphone_mute_event", "not json"},
      {"open_front_page", R"({"page":1,"param":{}})"},
      {"open_front_page", R"({"page":"/x","param":[]})"},
      {"global_float_page_close", std::nullopt},
      {"meeting_feedback_submit", std::nullopt},
      {"input_audio_device_change_event", R"({"deviceName":3})"},
      {"request_llm", "[1]"},
      {"network_changed", R"({"networkStatus":"on"})"},
  };
  for (const auto& c : cases) {
    EXPECT_ANY_THROW(receive(c.event, c.params)) << c.event;
  }
}

TEST_F(ChannelManagerTest, UnknownEventsGoToNativeHandlersThenTheDispatcher) {
  std::vector<std::string> heard;
  auto handler = makeListener<NativeEventSignature>(
      [&](const std::string& name, const std::optional<std::string>& params) {
        heard.push_back(name + ":" + params.value_or(""));
        return EncodableValue("handled");
      });
  DesktopEventBroadcast::registerNativeEvent("float_page_pick", handler);
  // A fixed name of the table is never looked up among native handlers.
  DesktopEventBroadcast::registerNativeEvent("close_window_action", handler);
  EXPECT_EQ(receive("float_page_pick", "p"), EncodableValue("handled"));
  EXPECT_EQ(receive("close_window_action"), EncodableValue(false));
  EXPECT_EQ(heard, std::vector<std::string>{"float_page_pick:p"});
  // Through to the general dispatcher, which fires a bus record; no reply.
  EXPECT_TRUE(receive("reset").isNull());
  EXPECT_TRUE(receive(std::string()).isNull());
}

TEST_F(ChannelManagerTest, FloatPageClosedWithin300msIsSwallowedOnTheSecondClick) {
  struct Case {
    const char* what;
    const char* closed;
    const char* page;
    const char* closedTag;
    const char* tag;
    int64_t after;
    bool swallowed;
  } cases[] = {
      {"same page at once", "conf_audio_menu", "conf_audio_menu", "", "", 0, true},
      {"same page after 300 ms", "conf_audio_menu", "conf_audio_menu", "", "", 300, true},
      {"same page after 301 ms", "conf_audio_menu", "conf_audio_menu", "", "", 301, false},
      {"another page", "conf_audio_menu", "conf_camera_menu", "", "", 10, false},
      {"menu with the same tag", "common_conf_menu", "common_conf_menu", "more_menu", "more_menu",
       10, true},
      {"menu with another tag", "common_conf_menu", "common_conf_menu", "more_menu", "record_menu",
       10, false},
      {"AI detail is never swallowed", "conf_aigc_detail", "conf_aigc_detail", "", "", 10, false},
  };
  for (const auto& c : cases) {
    manager.lastClosedFloatPage = "blank";
    manager.lastLossFocusTime = 0;
    // The menu was opened with its tag before it closed.
    manager.floatPageTag = c.closedTag;
    receive("global_float_page_close", Json{{"page", c.closed}}.dump());
    clock.advance(c.after);
    host.clearSent();
    const EncodableValue answer =
        await(manager.showGlobalFloatPage(c.page, Json{{"tag", c.tag}}, QRectF(1, 2, 30, 40)));
    const auto sent = host.sentMessages("show_global_float_page");
    EXPECT_EQ(sent.empty(), c.swallowed) << c.what;
    if (c.swallowed) {
      EXPECT_EQ(answer, EncodableValue(true)) << c.what;
      EXPECT_EQ(manager.lastClosedFloatPage, "blank");
    } else {
      ASSERT_EQ(sent.size(), 1u) << c.what;
      EXPECT_FALSE(sent[0].msgType.has_value());
      EXPECT_EQ(Json::parse(*sent[0].params),
                (Json{{"page", c.page},
                      {"param", {{"tag", c.tag}}},
                      {"modal", false},
                      {"keyWindow", false},
                      {"mac_windowLevel", 101},
                      {"show", true},
                      {"rect", {{"left", 1.0}, {"top", 2.0}, {"width", 30.0}, {"height", 40.0}}}}))
          << c.what;
    }
  }
  manager.lastLossFocusTime = 5;
  receive("global_float_page_close", R"({"page":"conf_aigc_more"})");
  EXPECT_EQ(manager.lastLossFocusTime, 5);
  EXPECT_EQ(manager.lastClosedFloatPage, "conf_aigc_more");
}

TEST_F(ChannelManagerTest, ClosingAFloatPageTellsItsOpenerAndResetsTheMeetingButtons) {
  manager.lastShownFloatPage = "conf_share_menu";
  manager.floatPageTag = "share_menu";
  receive("global_float_page_close", R"({"page":"conf_share_menu"})");
  // No page is open now; the tag stays for the re-open rule.
  EXPECT_EQ(manager.lastShownFloatPage, "blank");
  EXPECT_EQ(manager.floatPageTag, "share_menu");
  EXPECT_EQ(sentEvents(),
            (std::vector<std::string>{"call_float_page_parent_method", "close_global_float_page"}));
  EXPECT_EQ(Json::parse(*host.sentMessages("call_float_page_parent_method")[0].params),
            (Json{{"method", "float_page_mouse_inout"}, {"param", {{"inside", false}}}}));
  const auto sent = relays();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (Json{{"callMethod", "reset_buttons_election"},
                           {"engineTypes", {0, 1, 4}},
                           {"callParams", Json::object()}}));
}

TEST_F(ChannelManagerTest, OpeningAFloatPageMarksItsButtonInTheCurrentEngine) {
  struct Case {
    std::optional<ConfFrontEngineType> engine;
    const char* page;
    const char* tag;
    std::vector<Json> expected;
  } cases[] = {
      {ConfFrontEngineType::voipMain,
       "conf_audio_menu",
       "",
       {Json{{"callMethod", "update_arrow_select_status"},
             {"engineTypes", {0}},
             {"callParams", {{"button", 0}, {"isSelect", true}}}}}},
      {ConfFrontEngineType::deskTopBar,
       "conf_annotate_menu",
       "",
       {Json{{"callMethod", "update_arrow_select_status"},
             {"engineTypes", {1}},
             {"callParams", {{"button", 17}, {"isSelect", true}}}}}},
      {ConfFrontEngineType::enterPrepare,
       "conf_speaker_menu",
       "",
       {Json{{"callMethod", "update_arrow_select_status"},
             {"engineTypes", {4}},
             {"callParams", {{"button", 6}, {"isSelect", true}}}}}},
      {ConfFrontEngineType::voipMain,
       "common_conf_menu",
       "more_menu",
       {Json{{"callMethod", "update_button_select_status"},
             {"engineTypes", {0}},
             {"callParams", {{"button", 12}, {"isSelect", true}}}}}},
      {ConfFrontEngineType::deskTopBar,
       "conf_emoji_selector",
       "",
       {Json{{"callMethod", "update_button_select_status"},
             {"engineTypes", {1}},
             {"callParams", {{"button", 19}, {"isSelect", false}}}}}},
      {ConfFrontEngineType::enterPrepare, "conf_share_menu", "", {}},
      {ConfFrontEngineType::deskTopBar, "common_conf_menu", "more_menu", {}},
      {std::nullopt, "common_conf_menu", "more_menu", {}},
      {std::nullopt, "conf_audio_menu", "", {}},
  };
  for (const auto& c : cases) {
    ConfEngineStateUtil::resetForTest();
    if (c.engine) ConfEngineStateUtil::init(*c.engine);
    clock.runUntilIdle();
    host.clearSent();
    manager.updateSelectionStatus(c.tag, c.page);
    auto sent = relays();
    EXPECT_EQ(sent, c.expected) << c.page;
  }
}

TEST_F(ChannelManagerTest, WindowRequestsAndTheirAnswers) {
  host.answerHostEvent("get_window_frame_on_screen",
                       EncodableValue(EncodableMap{
                           {"left", 10.0}, {"top", 20.0}, {"width", 300.0}, {"height", 200.0}}));
  host.answerHostEvent("get_frame_of_screen",
                       EncodableValue(R"({"left":0.0,"top":0.0,"width":1920.0,"height":1080.5})"));
  // Whole numbers are no real numbers: a JSON number without a fraction, or an integer.
  host.answerHostEvent("get_visible_frame_of_screen",
                       EncodableValue(R"({"left":0.0,"top":25.0,"width":1920,"height":1055.0})"));
  host.answerHostEvent("get_view_frame_on_screen",
                       EncodableValue(EncodableMap{
                           {"left", 1.0}, {"top", int64_t{2}}, {"width", 3.0}, {"height", 4.0}}));
  host.answerHostEvent("get_window_screen_id", EncodableValue("two"));
  host.answerHostEvent("app_online_status", EncodableValue(int64_t{1}));
  host.answerHostEvent("get_mouse_location", EncodableValue(R"({"x":5,"y":6.5})"));

  EXPECT_EQ(await(manager.getWindowFrameOnScreen()), QRectF(10, 20, 300, 200));
  EXPECT_EQ(await(manager.getFrameOfScreen()), QRectF(0, 0, 1920, 1080.5));
  EXPECT_THROW(await(manager.getVisibleFrameOfScreen()), HostAnswerFormatError);
  EXPECT_THROW(await(manager.getViewFrameOnScreen()), HostAnswerFormatError);
  host.answerHostEvent("get_visible_frame_of_screen", EncodableValue(R"({"left":"0"})"));
  EXPECT_THROW(await(manager.getVisibleFrameOfScreen()), HostAnswerFormatError);
  EXPECT_EQ(await(manager.getWindowScreenId()), 0);
  EXPECT_THROW(await(manager.isAppOnline()), HostAnswerFormatError);
  EXPECT_EQ(await(manager.getMouseLocation()), QPointF(5, 6.5));

  host.clearSent();
  WindowFrameRequest onlyWidth;
  onlyWidth.width = 640;
  await(manager.setWindowFrameOnScreen(onlyWidth));
  WindowFrameRequest full{1, 2, 3, 4, QSizeF(5, 6), true, true, "p"};
  await(manager.setWindowFrameOnScreen(full));
  const auto frames = host.sentMessages("set_window_frame_on_screen");
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(*frames[0].params, R"({"width":640.0,"animate":false,"page":""})");
  EXPECT_EQ(Json::parse(*frames[1].params), (Json{{"left", 1.0},
                                                  {"top", 2.0},
                                                  {"width", 3.0},
                                                  {"height", 4.0},
                                                  {"minSize", {{"width", 5.0}, {"height", 6.0}}},
                                                  {"center", true},
                                                  {"animate", true},
                                                  {"page", "p"}}));

  host.clearSent();
  currentPagePath() = "/ConfMainWindow";
  await(manager.sendPageReady());
  // A page that announces itself after the start page is heard too.
  currentPagePath() = "/VideoListPage";
  await(manager.sendPageReady());
  manager.showToolTip("tip", QRectF(0, 0, 2, 2));
  manager.hideCursor();
  EXPECT_EQ(sentEvents(),
            (std::vector<std::string>{"page_ready", "page_ready", "show_tooltip", "hide_cursor"}));
  const auto ready = host.sentMessages("page_ready");
  EXPECT_EQ(*ready[0].params, R"({"pageName":"/ConfMainWindow"})");
  EXPECT_EQ(*ready[1].params, R"({"pageName":"/VideoListPage"})");
  EXPECT_FALSE(ready[0].msgType.has_value());
}

TEST_F(ChannelManagerTest, PageRequestsActOnTheRuntimesNavigator) {
  nav::NavigatorKey key;
  AppRuntime::instance().navigatorKey = key;
  // Without a mounted navigator the request is ignored.
  EXPECT_TRUE(receive("open_front_page", R"({"page":"/PromptPanel","param":{}})").isNull());
  nav::Navigator navigator(key, &DesktopSovikRouter::generateRoute);
  receive("open_front_page", R"({"page":"/PromptPanel","param":{"a":1}})");
  receive("open_front_page", R"({"page":"/AtSelectorPage","param":{}})");
  EXPECT_EQ(navigator.depth(), 2);
  EXPECT_EQ(std::any_cast<Json>(navigator.routeAt(0)->settings().arguments), (Json{{"a", 1}}));
  receive("replace_front_page", R"({"page":"/IMMainWindow","param":{}})");
  ASSERT_EQ(navigator.depth(), 1);
  EXPECT_EQ(dynamic_cast<PendingPage*>(navigator.topRoute()->view())->pageClass(), "IMAppRouter");
  AppRuntime::instance().navigatorKey.reset();
}

TEST_F(ChannelManagerTest, HostMessagesReachTheManagerThroughTheBridge) {
  AppRuntime::instance().init();
  // The runtime installs the bridge once per engine, on the messenger of its
  // first call: an earlier case's host may have had it. This case's host gets
  // the same handlers.
  Api2Front::setup(&AppRuntime::api2FrontImpl());
  manager.init();
  auto reply = host.toFrontMessage(NA2FrontMessage{"close_window_action", std::nullopt});
  clock.runUntilIdle();
  ASSERT_TRUE(reply.isCompleted());
  EXPECT_EQ(reply.get(), std::optional<Value>(EncodableValue(false)));
  // A handler that fails answers empty and ends as an uncaught error.
  auto bad = host.toFrontMessage(NA2FrontMessage{"microphone_mute_event", "{}"});
  clock.runUntilIdle();
  ASSERT_TRUE(bad.isCompleted());
  EXPECT_EQ(uncaught.size(), 1u);
}

// An operation that does not wait loses the host's failures, with nothing
// logged; a reply that is no answer at all is the engine's uncaught error.
TEST_F(ChannelManagerTest, RequestsThatDoNotWaitLoseTheHostsFailures) {
  host.failHostEvent("show_tooltip", "E_FAIL", "no tooltip");
  host.ignoreHostEvent("hide_tooltip");
  host.failHostEvent("close_window", "E_GONE", std::nullopt);
  host.clearSent();
  manager.showToolTip("tip", QRectF(1, 2, 3, 4));
  manager.hideToolTip();
  manager.closeWindow();
  EXPECT_EQ(sentEvents(),
            (std::vector<std::string>{"show_tooltip", "hide_tooltip", "close_window"}));
  EXPECT_TRUE(logLines().empty());
  EXPECT_TRUE(uncaught.empty());

  host.answerEvent(kApi2HostToHostMessage, "start_drag_window",
                   [](const Value&) { return std::optional<Value>(Value("no envelope")); });
  manager.startDragWindow();
  clock.runUntilIdle();
  EXPECT_EQ(uncaught.size(), 1u);
  EXPECT_TRUE(logLines().empty());
}

// Host events that the manager hands to other modules, pushed by the host
// through the host-API channel, with the effect they have there.
class ChannelHandOffTest : public HttpServicesTest {
 protected:
  ChannelHandOffTest() { DesktopChannelManager::instance().init(); }

  std::optional<Value> push(const std::string& event, std::optional<std::string> params) {
    auto reply = host.toFrontMessage(NA2FrontMessage{event, std::move(params)});
    EXPECT_TRUE(settle(reply)) << event;
    return reply.get();
  }
};

TEST_F(ChannelHandOffTest, RequestLlmGoesToTheModelPlatformAndItsAnswerToTheHost) {
  auto& settings = ClientSettings::instance();
  const ClientSettings saved = settings;
  settings.modelPlatformBaseUrl = server.baseUrl();
  settings.modelClientId = "cid";
  settings.modelClientSecret = "csecret";
  server.route("/oauth/2.0/token", [](auto ex) {
    ex->respondJson(200, R"({"access_token":"tok","expires_in":3600})");
  });
  server.route("/rpc/2.0/ai_custom/v1/kolvaworks/chat/completions",
               [](auto ex) { ex->respondJson(200, R"({"result":"at ten"})"); });

  const auto reply =
      push("request_llm", R"({"uniqueId":"q7","prompts":{"prompt":"when does it start?"}})");
  EXPECT_TRUE(!reply || reply->isNull());
  ASSERT_TRUE(until([&] { return !host.sentMessages("request_llm").empty(); }));
  const auto answer = Json::parse(*host.sentMessages("request_llm").back().params);
  EXPECT_EQ(answer.at("code"), "200");
  EXPECT_EQ(answer.at("resultString"), "at ten");
  EXPECT_EQ(answer.at("isEnd"), true);
  EXPECT_EQ(answer.at("uniqueId"), "q7");
  const auto& chat = server.requests().back();
  EXPECT_EQ(chat.queryValue("access_token"), "tok");
  EXPECT_EQ(Json::parse(chat.body).at("messages").dump(),
            R"([{"role":"user","content":"when does it start?"}])");
  settings = saved;
}

TEST_F(ChannelHandOffTest, NetworkChangedUpdatesTheConnectionState) {
  auto& connection = ZelkNetworkConnection::instance();
  clock.flush();
  // The connection is the engine's one, made at first use (its start-up ask
  // is the reachability test's): an earlier case may have moved it, so the
  // host's event first sets a known state.
  push("network_changed", R"({"networkStatus":0})");
  ASSERT_EQ(connection.state(), QEIMSNetworkState::connected);
  std::vector<QEIMSNetworkState> heard;
  auto subscription = connection.listen([&](QEIMSNetworkState s) { heard.push_back(s); });
  using S = QEIMSNetworkState;
  struct Case {
    const char* params;
    S state;
    bool told;  // a change of state, or a change of network, is told
  } cases[] = {
      {R"({"networkStatus":1})", S::disconnected, true},
      {R"({"networkStatus":0})", S::connected, true},
      {"{}", S::unknown, true},  // status 2 by default
      {R"({"networkStatus":1,"netType":3})", S::disconnected, true},
      {R"({"networkStatus":1,"netType":3})", S::disconnected, true},
      {R"({"networkStatus":1})", S::disconnected, false},
      {R"({"networkStatus":0,"netType":null})", S::connected, true},
  };
  for (const auto& c : cases) {
    heard.clear();
    const auto reply = push("network_changed", c.params);
    EXPECT_TRUE(!reply || reply->isNull());
    EXPECT_EQ(connection.state(), c.state) << c.params;
    EXPECT_EQ(heard, c.told ? std::vector<S>{c.state} : std::vector<S>{}) << c.params;
  }
}

TEST_F(ChannelHandOffTest, WindowManagerEventsReachTheWindowListeners) {
  struct Recorder : WindowListener {
    std::vector<std::string> events;
    void onWindowEvent(const std::string& name) override { events.push_back(name); }
  };
  push("window_manager_event", "before any listener");
  auto recorder = std::make_shared<Recorder>();
  WindowManager::addListener(recorder);
  push("window_manager_event", "window_did_resign_key");
  push("window_manager_event", std::nullopt);
  WindowManager::removeListener(recorder);
  push("window_manager_event", "after");
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"window_did_resign_key", ""}));
  EXPECT_TRUE(uncaught.empty());
}

}  // namespace
