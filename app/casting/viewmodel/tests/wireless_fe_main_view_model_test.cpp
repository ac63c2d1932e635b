// The host-drawn casting window's state: polling the boxes the host names,
// following the main box's and the added boxes' states, and the busy checks.
#include "app/casting/viewmodel/wireless_fe_main_view_model.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/casting/logic/wireless_fe_logic.h"
#include "app/casting/viewmodel/wireless_ocr_logic.h"
#include "app/casting/viewmodel/tests/casting_page_fixture.h"
#include "platform/engine/testing/await_task.h"

namespace {

using Strings = std::vector<std::string>;

class WirelessFeMainViewModelTest : public CastingPageTest {
 protected:
  WirelessFeMainViewModelTest() {
    WirelessLogic::resetForTest();
    WirelessFeMainViewModel::resetForTest();
    plugin.boxes[0].lanIp = "10.0.0.8";
    fe().onWirelessFeMainPageInitState(LaunchWireLessMainPageParam{});
    clock.flush();
  }
  ~WirelessFeMainViewModelTest() override { WirelessFeMainViewModel::resetForTest(); }

  static WirelessFeMainViewModel& fe() { return WirelessFeMainViewModel::instance(); }

  // The data of every "wireless_event" with this command, in order.
  std::vector<Json> sent(const std::string& cmd) const {
    std::vector<Json> out;
    for (const auto& m : host.sentMessages("wireless_event")) {
      const Json p = Json::parse(*m.params);
      if (p["cmd"] == cmd) out.push_back(p.contains("data") ? p["data"] : Json());
    }
    return out;
  }
  // Every "wireless_event" from the `from`-th on, as {"cmd", "data"}.
  std::vector<Json> eventsFrom(size_t from) const {
    std::vector<Json> out;
    const auto all = host.sentMessages("wireless_event");
    for (size_t i = from; i < all.size(); ++i) out.push_back(Json::parse(*all[i].params));
    return out;
  }
  size_t eventCount() const { return host.sentMessages("wireless_event").size(); }
  // The host confirms alerts with `confirm` and names its casting server.
  void answerHost() {
    host.answerHostEvent("wireless_event", [this](const Front2NAMessage& m) {
      const Json p = Json::parse(*m.params);
      if (p["cmd"] == "query_wireless_config")
        return Value(Json{{"lum_share", 1}, {"server_url", "http://cast.test"}, {"user_name", "dev"}}.dump());
      if (p["cmd"] != "show_alert") return Value();
      alerts.push_back(p["data"]);
      return Value(Json{{"result", confirm}, {"id", p["data"]["id"]}}.dump());
    });
  }
  void start(const Json& data) {
    engine::detach(WirelessFeLogic::startConnect(StartConnectRequestParam::fromJson(data)));
    clock.flush();
  }
  std::vector<std::string> cmdsFrom(size_t from) const {
    std::vector<std::string> out;
    for (const Json& e : eventsFrom(from)) out.push_back(e["cmd"]);
    return out;
  }
  std::vector<Json> alerts;
  int64_t confirm = 1;
  static Json polled(const std::string& code, int64_t status) {
    return Json{{"cast_code", code}, {"device_status", status}};
  }
  static ScreenStateEntity stateOf(const std::string& code, int64_t status) {
    return ScreenStateEntity{std::nullopt, std::nullopt, status, code};
  }
  static Strings casting() {
    const auto& set = fe().castingDevices();
    return Strings(set.begin(), set.end());
  }
};

TEST_F(WirelessFeMainViewModelTest, PolledBoxesAreReportedAtOnceAndEveryTenSecondsUntilThePageCloses) {
  EXPECT_TRUE(fe().isPolling());
  EXPECT_EQ(host.registeredKeys().back(), (Strings{"multimedia:invite_ack", "multimedia:invite"}));
  fe().addStatusPolling("");
  fe().addStatusPolling("888888");
  fe().addStatusPolling("555555");
  fe().addStatusPolling("999999");  // no such box: polled, never reported
  clock.flush();
  EXPECT_EQ(fe().pollingDevices().size(), 3u);
  EXPECT_EQ(sent("status_polling"), (std::vector<Json>{polled("888888", 1), polled("555555", 2)}));
  EXPECT_FALSE(fe().pollingDevices().at("999999").searchResultItemData);

  clock.advance(9999);
  EXPECT_EQ(sent("status_polling").size(), 2u);
  clock.advance(1);
  clock.flush();
  EXPECT_EQ(sent("status_polling").size(), 4u);
  // A box that turned busy is reported so at the next tick.
  plugin.boxes[0].boxStatus = "4";
  fe().removeStatusPolling("555555");
  clock.advance(10000);
  clock.flush();
  EXPECT_EQ(sent("status_polling").back(), polled("888888", 2));
  EXPECT_EQ(sent("status_polling").size(), 5u);
  EXPECT_EQ(fe().pollingDevices().size(), 2u);

  fe().onWirelessFeMainPageDispose();
  EXPECT_FALSE(fe().isPolling());
  clock.advance(30000);
  clock.flush();
  EXPECT_EQ(sent("status_polling").size(), 5u);
}

TEST_F(WirelessFeMainViewModelTest, TheHostsDeviceStatusFollowsTheBoxStatus) {
  const std::vector<std::pair<std::optional<std::string>, int64_t>> table = {
      {"1", 0}, {"2", 1}, {"3", 0}, {"4", 2}, {"5", 2}, {"8", 0}, {"", 0}, {"x", 0}, {"2x", 0}, {std::nullopt, 0}};
  for (const auto& [box, host] : table) {
    SCOPED_TRACE(box.value_or("(none)"));
    EXPECT_EQ(WirelessFeMainViewModel::hostDeviceStatusOf(box), host);
  }
}

TEST_F(WirelessFeMainViewModelTest, TheMainCastRecordsItsBoxAndAnyOtherStateForgetsIt) {
  fe().addStatusPolling("888888");
  clock.flush();
  int notified = 0;
  fe().addListener([&] { ++notified; });
  auto started = WirelessLogic::startScreen(CastRequest{"888888"});
  clock.flush();
  ASSERT_TRUE(started.isCompleted());
  EXPECT_TRUE(fe().isCasting());
  EXPECT_GE(notified, 2) << "the casting flag and the main code";
  EXPECT_EQ(fe().mainScreenInfo().tpCode, "888888");
  EXPECT_EQ(fe().mainScreenIp(), "10.0.0.8");
  EXPECT_EQ(casting(), Strings{"888888"});
  // The next poll takes the main box's room name.
  EXPECT_EQ(fe().getMainScreenName(), "");
  clock.advance(10000);
  clock.flush();
  EXPECT_EQ(fe().getMainScreenName(), "A1");

  // Added boxes join and leave the set; the ignored states change nothing.
  auto added = WirelessLogic::appendScreen(CastRequest{"777777"});
  clock.flush();
  EXPECT_EQ(casting(), (Strings{"777777", "888888"}));
  EXPECT_EQ(fe().queryCastingDeviceNum(), 2u);
  for (int64_t status : {199999, 4009}) {
    WirelessLogic::getCurrState(stateOf("888888", status));
    WirelessLogic::getChildCurrState(stateOf("777777", status));
  }
  EXPECT_TRUE(fe().isCasting());
  EXPECT_EQ(fe().queryCastingDeviceNum(), 2u);
  WirelessLogic::getChildCurrState(stateOf("777777", 4111));
  EXPECT_EQ(casting(), Strings{"888888"});

  // The main cast ends: everything of it is forgotten.
  WirelessLogic::getCurrState(stateOf("888888", 200001));
  EXPECT_FALSE(fe().isCasting());
  EXPECT_EQ(fe().queryCastingDeviceNum(), 0u);
  EXPECT_TRUE(casting().empty());
  EXPECT_TRUE(fe().pollingDevices().empty());
  EXPECT_EQ(fe().mainScreenInfo().tpCode, "");
  EXPECT_EQ(fe().getMainScreenName(), "");
  EXPECT_EQ(fe().mainScreenIp(), "");
  // No state at all ends it the same way.
  WirelessLogic::getCurrState(stateOf("888888", 200000));
  WirelessLogic::getCurrState(std::nullopt);
  EXPECT_FALSE(fe().isCasting());
}

TEST_F(WirelessFeMainViewModelTest, BusyChecksReadThePolledBoxesOrAskThePlugin) {
  EXPECT_FALSE(fe().isTargetDevicesContainsCasting({}));
  EXPECT_FALSE(fe().isTargetDevicesContainsCasting({"555555"})) << "not polled";
  fe().addStatusPolling("555555");
  fe().addStatusPolling("888888");
  clock.flush();
  EXPECT_FALSE(fe().isTargetDevicesContainsCasting({"888888"}));
  EXPECT_TRUE(fe().isTargetDevicesContainsCasting({"888888", "555555"}));
  // The tasks below run the clock until no timer is left.
  fe().stopStatusPollingTimer();

  EXPECT_TRUE(engine::testing::awaitTask(clock, fe().isCodeCastingByCheckFromMivo("555555")));
  EXPECT_FALSE(engine::testing::awaitTask(clock, fe().isCodeCastingByCheckFromMivo("888888")));
  try {
    engine::testing::awaitTask(clock, fe().isCodeCastingByCheckFromMivo("999999"));
    ADD_FAILURE() << "an unknown box has no status";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "isCodeCastingByCheckFromMivo::设备状态获取失败::999999");
  }
  // The address of a box comes from its polled record only.
  EXPECT_EQ(fe()._getDeviceIp(""), "");
  EXPECT_EQ(fe()._getDeviceIp("777777"), "");
  fe().updateMainScreenIp("10.0.0.1");
  fe().updateMainScreenIp("");
  EXPECT_EQ(fe().mainScreenIp(), "10.0.0.1");
}

TEST_F(WirelessFeMainViewModelTest, StoppingDirectlyEndsTheMainBoxInTheRunningModeAndForgetsIt) {
  // Not casting: the mode changes at once and nothing reaches the plugin.
  const size_t calls = plugin.calls().size();
  WirelessFeModeViewModel::instance().changeCastMode(1, false, "", [] { ADD_FAILURE() << "no restart"; });
  EXPECT_EQ(WirelessFeModeViewModel::instance().castMode(), 1);
  EXPECT_EQ(plugin.calls().size(), calls);

  auto started = WirelessLogic::startScreen(CastRequest{"888888", 1, 10000, false});
  clock.flush();
  ASSERT_TRUE(fe().isCasting());
  EXPECT_EQ(casting(), Strings{"888888"});
  WirelessFeLogic::stopConnectDirectly();
  clock.flush();
  EXPECT_EQ(callsOf("stopScreen"), Strings{R"({"cast_mode":1})"});
  // The extend stop's end state names no box, yet the main box is forgotten.
  EXPECT_FALSE(fe().isCasting());
  EXPECT_TRUE(casting().empty());
  EXPECT_EQ(logCount("stopConnectDirectly::"), 0u) << "the stop succeeded";
  EXPECT_EQ(WirelessFeModeViewModel::instance().castMode(), 0) << "an ended cast resets the mode";

  // The next cast to another box counts that box alone.
  auto again = WirelessLogic::startScreen(CastRequest{"777777"});
  clock.flush();
  EXPECT_EQ(fe().queryCastingDeviceNum(), 1u);
}

TEST_F(WirelessFeMainViewModelTest, AModeChangeWhileCastingStopsKeepsTheNewModeAndRestartsLater) {
  auto started = WirelessLogic::startScreen(CastRequest{"888888"});
  clock.flush();
  ASSERT_TRUE(fe().isCasting());
  auto& mode = WirelessFeModeViewModel::instance();
  int restarts = 0;
  mode.changeCastMode(1, fe().isCasting(), "888888", [&] { ++restarts; });
  EXPECT_TRUE(mode.isChangingMode());
  clock.flush();
  EXPECT_EQ(callsOf("stopScreen"), Strings{R"({"cast_mode":0})"});
  EXPECT_FALSE(mode.isChangingMode());
  EXPECT_EQ(mode.castMode(), 1) << "the stop's own end state keeps the new mode";
  clock.advance(499);
  EXPECT_EQ(restarts, 0);
  clock.advance(1);
  EXPECT_EQ(restarts, 1);

  // A stop that hears no state keeps the mode and restarts nothing.
  auto next = WirelessLogic::startScreen(CastRequest{"888888", 1, 10000, false});
  clock.flush();
  plugin.quietCodes = {"", "888888"};
  mode.changeCastMode(0, true, "888888", [&] { ++restarts; });
  clock.advance(10000);
  clock.flush();
  EXPECT_FALSE(mode.isChangingMode());
  EXPECT_EQ(mode.castMode(), 1);
  EXPECT_EQ(logCount("changeCastMode error::"), 1u);
  clock.advance(1000);
  EXPECT_EQ(restarts, 1);
}


TEST_F(WirelessFeMainViewModelTest, TheMainBoxsStatesBecomeTheHostsCastEvents) {
  const Json started = Json::array({
      {{"cmd", "start_connect"}, {"data", {{"cast_code", "888888"}, {"code", true}, {"status", 1}}}},
      {{"cmd", "airplay_status_change"}, {"data", {{"status", true}}}},
      {{"cmd", "cast_state_change"}, {"data", {{"code", 1}}}}});
  const Json ended = Json::array({
      {{"cmd", "device_status_change"}, {"data", {{"cast_code", "888888"}, {"status", 5}, {"device_status", 1}}}},
      {{"cmd", "exit_connect"}},
      {{"cmd", "stop_ocr"}},
      {{"cmd", "stop_connect"}, {"data", {{"code", true}}}},
      {{"cmd", "cast_state_change"}, {"data", {{"code", 2}}}}});
  const Json noRight = Json::array({
      {{"cmd", "start_connect"}, {"data", {{"cast_code", "888888"}, {"code", false}, {"status", 4009}}}},
      {{"cmd", "no_share_screen_permission"}}});
  const std::vector<std::pair<int64_t, Json>> table = {
      {200000, started}, {4111, ended}, {199999, Json::array()}, {4009, noRight}};
  for (const auto& [status, events] : table) {
    SCOPED_TRACE(status);
    WirelessFeLogic::instance().setStartType(3);
    const size_t from = eventCount();
    WirelessLogic::getCurrState(stateOf("888888", status));
    clock.flush();
    EXPECT_EQ(Json(eventsFrom(from)), events);
    EXPECT_EQ(WirelessFeLogic::instance().startType(), status == 4111 ? 0 : 3);
  }
  // The end states' device statuses.
  const std::vector<std::pair<std::optional<int64_t>, int64_t>> devices = {
      {4107, 1}, {4108, 1}, {4114, 1}, {4109, 2}, {4112, 4}, {4704, 5}, {4113, 6}, {200001, 0}, {1, 7},
      {std::nullopt, 7}};
  for (const auto& [status, device] : devices) {
    EXPECT_EQ(WirelessFeLogic::deviceStatusOf(ScreenStateEntity{std::nullopt, std::nullopt, status, "888888"}),
              device);
  }
  WirelessFeLogic::instance().setStartType(0);
}

TEST_F(WirelessFeMainViewModelTest, AModeChangeHidesItsOwnStopAndRestartFromTheHost) {
  auto started = WirelessLogic::startScreen(CastRequest{"888888"});
  clock.flush();
  const size_t from = eventCount();
  WirelessFeModeViewModel::instance().changeCastMode(1, true, "888888", [] {
    WirelessLogic::startScreen(CastRequest{"888888", 1, 10000, false});
  });
  clock.flush();
  EXPECT_TRUE(eventsFrom(from).empty()) << eventsFrom(from).size();
  EXPECT_EQ(logCount("getCurrState::isChangModeInCasting::do nothing"), 1u);
  clock.advance(500);
  clock.flush();
  ASSERT_FALSE(eventsFrom(from).empty());
  EXPECT_EQ(eventsFrom(from).front()["cmd"], "start_connect") << "the restart is the host's next event";
}

TEST_F(WirelessFeMainViewModelTest, TextRecognitionStartsForTheOneMeetingUnderWayInTheCastRoom) {
  fe().stopStatusPollingTimer();
  const int64_t now = clock.now() / 1000;
  Json meetings = Json::array({
      {{"eventId", "e1"}, {"locations", {"B2 floor", "A1 floor 3"}}, {"start", now - 60}, {"end", now + 60}},
      {{"eventId", "e2"}, {"locations", {"A1"}}, {"start", now + 60}, {"end", now + 600}},
      {{"eventId", ""}, {"locations", {"A1"}}, {"start", now - 60}, {"end", now + 60}},
      {{"eventId", "e4"}, {"locations", {"A1"}}, {"start", now - 60}, {"end", now}},
  });
  server.route("/workflow/api/meeting/list/locations", [&meetings](auto ex) {
    ex->respondJson(200, Json{{"code", 0}, {"data", meetings}}.dump());
  });
  auto run = [this] {
    const size_t before = logCount("startOCR:");
    engine::detach(WirelessOCRLogic::startOCR());
    EXPECT_TRUE(settle([&] { return logCount("startOCR:") > before; }));
  };
  run();
  EXPECT_EQ(logCount("startOCR::mainMeetingName is null"), 1u);

  fe().updateMainScreenName("A 1-East");
  run();
  EXPECT_EQ(sent("start_ocr"), std::vector<Json>{Json::array({"e1"})});
  // A second meeting under way in the room: nothing is asked.
  meetings.push_back({{"eventId", "e5"}, {"locations", {"A1 annex"}}, {"start", now - 1}, {"end", now + 1}});
  run();
  EXPECT_EQ(logCount("startOCR::eventIds length > 1"), 1u);
  meetings = Json::array();
  run();
  EXPECT_EQ(logCount("startOCR::data is null"), 1u);
  EXPECT_EQ(sent("start_ocr").size(), 1u);
  EXPECT_EQ(WirelessOCRLogic::_getMeetingNameWithoutSep("", "-"), "");
  EXPECT_EQ(WirelessOCRLogic::_getMeetingNameWithoutSep("Big Room", "-"), "BigRoom");
}

TEST_F(WirelessFeMainViewModelTest, TheHostsStopSleepCloseAndRemoveCommandsAskOnlyWhereACastWouldBeLost) {
  fe().stopStatusPollingTimer();
  std::vector<Json> alerts;
  std::optional<int64_t> confirm = 1;
  host.answerHostEvent("wireless_event", [&](const Front2NAMessage& m) {
    const Json p = Json::parse(*m.params);
    if (p["cmd"] != "show_alert") return Value();
    alerts.push_back(p["data"]);
    if (!confirm) return Value(std::string("not json"));
    return Value(Json{{"result", *confirm}, {"id", p["data"]["id"]}}.dump());
  });
  auto run = [this](QCoro::Task<void> task) {
    engine::detach(std::move(task));
    clock.flush();
  };
  auto castTwo = [this] {
    auto main = WirelessLogic::startScreen(CastRequest{"888888"});
    clock.flush();
    auto added = WirelessLogic::appendScreen(CastRequest{"777777"});
    clock.flush();
    ASSERT_EQ(fe().queryCastingDeviceNum(), 2u);
  };

  // One box: stopped without asking.
  auto one = WirelessLogic::startScreen(CastRequest{"888888"});
  clock.flush();
  run(WirelessFeLogic::stopConnect());
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(sent("stop_loading").size(), 1u);
  EXPECT_EQ(callsOf("stopScreen").size(), 1u);
  EXPECT_FALSE(fe().isCasting());

  // Two boxes: asked; declined keeps the cast, confirmed stops it.
  castTwo();
  confirm = 0;
  run(WirelessFeLogic::stopConnect());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]["tip"], "You are using multi-projection. Do you want to disconnect from all the conference rooms?");
  EXPECT_TRUE(fe().isCasting());
  EXPECT_EQ(callsOf("stopScreen").size(), 1u);
  confirm = 1;
  run(WirelessFeLogic::stopConnect());
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_NE(alerts[0]["id"], alerts[1]["id"]);
  EXPECT_EQ(callsOf("stopScreen").size(), 2u);
  EXPECT_FALSE(fe().isCasting());

  // An answer that cannot be read stops nothing and is the engine's error.
  castTwo();
  confirm.reset();
  const size_t errors = uncaught.size();
  run(WirelessFeLogic::stopConnect());
  EXPECT_EQ(uncaught.size(), errors + 1);
  EXPECT_TRUE(fe().isCasting());
  confirm = 1;

  // Sleep ends a mirror cast only.
  WirelessFeLogic::osSleep();
  clock.flush();
  EXPECT_EQ(callsOf("stopScreen").size(), 3u);
  WirelessFeModeViewModel::instance().changeCastMode(1, false, "", nullptr);
  auto extend = WirelessLogic::startScreen(CastRequest{"888888", 1, 10000, false});
  clock.flush();
  WirelessFeLogic::osSleep();
  clock.flush();
  EXPECT_EQ(callsOf("stopScreen").size(), 3u);
  EXPECT_TRUE(fe().isCasting());

  // Closing while casting asks; not casting it closes at once.
  const size_t asked = alerts.size();
  confirm = 0;
  run(WirelessFeLogic::closeWindow());
  EXPECT_EQ(alerts.size(), asked + 1);
  EXPECT_EQ(alerts.back()["tip"],
            "You're using the Wireless Projection. If you close the window, the projection will be stopped. Still closing?");
  EXPECT_TRUE(sent("close_window").empty());
  confirm = 1;
  run(WirelessFeLogic::closeWindow());
  EXPECT_EQ(callsOf("stopScreen").back(), R"({"cast_mode":1})");
  EXPECT_EQ(sent("close_window").size(), 1u);
  EXPECT_FALSE(fe().isCasting());
  run(WirelessFeLogic::closeWindow());
  EXPECT_EQ(alerts.size(), asked + 2) << "nothing cast: no question";
  EXPECT_EQ(sent("close_window").size(), 2u);
}

TEST_F(WirelessFeMainViewModelTest, RemovingABoxStopsPollingItAndTakesItOffARunningCast) {
  EXPECT_EQ(WirelessFeLogic::removeDevice(""), Json::object());
  fe().addStatusPolling("777777");
  clock.flush();
  EXPECT_EQ(WirelessFeLogic::removeDevice("777777"), (Json{{"cast_code", "777777"}, {"code", true}}));
  EXPECT_TRUE(fe().pollingDevices().empty());
  EXPECT_TRUE(callsOf("removeItemScreen").empty()) << "nothing cast";

  auto main = WirelessLogic::startScreen(CastRequest{"888888"});
  clock.flush();
  auto added = WirelessLogic::appendScreen(CastRequest{"777777"});
  clock.flush();
  EXPECT_EQ(WirelessFeLogic::removeDevice("777777"), (Json{{"cast_code", "777777"}, {"code", true}}));
  clock.flush();
  EXPECT_EQ(callsOf("removeItemScreen").size(), 1u);
  EXPECT_EQ(fe().castingDevices(), std::set<std::string>{"888888"});
}

TEST_F(WirelessFeMainViewModelTest, AStartAsksBeforeReplacingABusyBoxAndTellsTheHostHowItEnded) {
  answerHost();
  size_t from = eventCount();
  const size_t configs = callsOf("initConfig").size();
  start({{"mode", 0}});
  EXPECT_TRUE(eventsFrom(from).empty());
  EXPECT_EQ(callsOf("initConfig").size(), configs);
  EXPECT_TRUE(callsOf("startScreen").empty());

  // A mirror start with a further box.
  start({{"cast_code", "888888"}, {"other_code", {"777777", nullptr}}, {"mode", 0}, {"start_type", 2},
         {"main_meeting_name", "A1"}, {"share_audio", "1"}});
  const std::vector<std::string> mirror = cmdsFrom(from);
  EXPECT_TRUE(alerts.empty());
  ASSERT_GE(mirror.size(), 2u);
  EXPECT_EQ(mirror[1], "startConnect_loading");
  EXPECT_EQ(std::count(mirror.begin(), mirror.end(), "goto_page"), 0);
  EXPECT_EQ(callsOf("startScreen"), Strings{R"({"code":"888888","cast_mode":0,"share_audio":true})"});
  EXPECT_EQ(callsOf("appendScreens").size(), 1u);
  EXPECT_EQ(fe().castingDevices(), (std::set<std::string>{"777777", "888888"}));
  EXPECT_EQ(WirelessFeLogic::instance().startType(), 2);
  ASSERT_FALSE(callsOf("initConfig").empty());
  EXPECT_NE(callsOf("initConfig").back().find("http://cast.test"), std::string::npos) << callsOf("initConfig").back();
  WirelessFeLogic::stopConnectDirectly();
  clock.flush();

  // A busy box, declined: the host hears a failed connect, nothing starts.
  confirm = 0;
  from = eventCount();
  start({{"cast_code", "555555"}, {"mode", 0}});
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]["tip"], "The projection of this conference room is in use. Are you sure you want to replace it?");
  EXPECT_EQ(eventsFrom(from).back(),
            (Json{{"cmd", "start_connect"}, {"data", {{"cast_code", "555555"}, {"code", false}, {"status", 1}}}}));
  EXPECT_EQ(callsOf("startScreen").size(), 1u);

  // An extend start turns the host's page first; a refused start passes its status on.
  confirm = 1;
  from = eventCount();
  start({{"cast_code", "888888"}, {"mode", 1}});
  const std::vector<std::string> extend = cmdsFrom(from);
  const auto loading = std::find(extend.begin(), extend.end(), "startConnect_loading");
  ASSERT_NE(loading, extend.end());
  EXPECT_EQ(*(loading + 1), "goto_page");
  EXPECT_EQ(callsOf("startScreen").back(), R"({"code":"888888","cast_mode":1,"share_audio":false})");
  WirelessFeLogic::stopConnectDirectly();
  clock.flush();
  plugin.startStatus["888801"] = 4044;
  from = eventCount();
  start({{"cast_code", "888801"}, {"mode", 0}});
  EXPECT_EQ(sent("start_connect").back(), (Json{{"cast_code", "888801"}, {"code", false}, {"status", 4044}}));
}

TEST_F(WirelessFeMainViewModelTest, AModeChangeRestartsTheSameBoxWithItsRoomAndAudioSharing) {
  answerHost();
  start({{"cast_code", "888888"}, {"mode", 0}, {"main_meeting_name", "A1"}, {"share_audio", true}});
  ASSERT_TRUE(fe().isCasting());
  WirelessFeLogic::modeChange(1);
  clock.flush();
  EXPECT_EQ(callsOf("stopScreen"), Strings{R"({"cast_mode":0})"});
  EXPECT_FALSE(fe().isCasting());
  clock.advance(500);
  clock.flush();
  ASSERT_EQ(callsOf("startScreen").size(), 2u);
  EXPECT_EQ(callsOf("startScreen")[1], R"({"code":"888888","cast_mode":1,"share_audio":true})");
  EXPECT_EQ(fe().getMainScreenName(), "A1");
  EXPECT_TRUE(fe().isCasting());
  // Not casting, only the mode changes.
  WirelessFeLogic::stopConnectDirectly();
  clock.flush();
  WirelessFeLogic::modeChange(0);
  clock.advance(1000);
  EXPECT_EQ(WirelessFeModeViewModel::instance().castMode(), 0);
  EXPECT_EQ(callsOf("startScreen").size(), 2u);
}

TEST_F(WirelessFeMainViewModelTest, AddingABusyBoxAsksFirstAndOnlyWhileCasting) {
  answerHost();
  auto add = [this](const std::string& code) {
    engine::detach(WirelessFeLogic::addDevice(AddDeviceRequest{code, false}));
    clock.flush();
  };
  add("777777");
  EXPECT_TRUE(callsOf("appendScreen").empty()) << "nothing cast";
  auto main = WirelessLogic::startScreen(CastRequest{"888888"});
  clock.flush();
  add("");
  add("77777");
  EXPECT_TRUE(callsOf("appendScreen").empty());
  add("777777");
  EXPECT_EQ(callsOf("appendScreen").size(), 1u);
  EXPECT_TRUE(alerts.empty()) << "a box not polled is not known to be busy";

  fe().addStatusPolling("555555");
  clock.flush();
  confirm = 0;
  add("555555");
  EXPECT_EQ(alerts.size(), 1u);
  EXPECT_EQ(sent("add_device"), (std::vector<Json>{Json{{"cast_code", "555555"}, {"code", false}, {"add_status", false}}}));
  EXPECT_EQ(callsOf("appendScreen").size(), 1u);
  confirm = 1;
  add("555555");
  EXPECT_EQ(callsOf("appendScreen").size(), 2u);
  // A box that never answers is reported ready again.
  plugin.quietCodes = {"123456"};
  add("123456");
  clock.advance(10000);
  clock.flush();
  EXPECT_EQ(sent("device_status_change").back(), (Json{{"cast_code", "123456"}, {"status", 1}, {"device_status", 1}}));
}

}  // namespace
