// The host-drawn casting window's state: polling the boxes the host names,
// following the main box's and the added boxes' states, and the busy checks.
#include "app/casting/viewmodel/wireless_fe_main_view_model.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/casting/link/testing/link_test_box.h"
#include "app/casting/link/wireless_encrypt.h"
#include "app/casting/link/wireless_socket.h"
#include "app/casting/logic/wireless_fe_logic.h"
#include "app/casting/viewmodel/tests/casting_page_fixture.h"
#include "app/casting/viewmodel/wireless_message_receivers.h"
#include "app/casting/viewmodel/wireless_ocr_logic.h"
#include "app/services/api2_front_impl.h"
#include "app/services/json_params.h"
#include "app/services/user_manager.h"
#include "platform/engine/testing/await_task.h"

namespace {

using Strings = std::vector<std::string>;

// The casting logic, the window's view model, the link socket and the link key are process-wide,
// so they would carry state from one test into the next. The fixture resets them around each test
// and opens the page with default parameters, which means that polling is already running when a
// test body begins.
class WirelessFeMainViewModelTest : public CastingPageTest {
 protected:
  // The resets come before the page is opened, because opening it starts the polling timer on the
  // fresh instance. The first box is "888888"; its address is set here so that tests can see it
  // turn up as the main screen's address.
  WirelessFeMainViewModelTest() {
    WirelessLogic::resetForTest();
    WirelessFeMainViewModel::resetForTest();
    plugin.boxes[0].lanIp = "10.0.0.8";
    fe().onWirelessFeMainPageInitState(LaunchWireLessMainPageParam{});
    clock.flush();
  }
  // The body of this destructor runs before the base class is torn down, so the clock, host and
  // plugin still exist while the view model, the socket and the key are dropped.
  ~WirelessFeMainViewModelTest() override {
    WirelessFeMainViewModel::resetForTest();
    WirelessSocket::resetForTest();
    WirelessEncrypt::resetForTest();
  }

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
        return Value(
            Json{{"lum_share", 1}, {"server_url", "http://cast.test"}, {"user_name", "dev"}}
                .dump());
      if (p["cmd"] != "show_alert") return Value();
      alerts.push_back(p["data"]);
      return Value(Json{{"result", confirm}, {"id", p["data"]["id"]}}.dump());
    });
  }
  // The start is a coroutine that asks the host and the plugin on its way. It is detached and the
  // flush drives it, so its effects can be checked as soon as this returns.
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
  // The host's choice in the alert: 1 accepts and 0 declines, as the tests below use it.
  int64_t confirm = 1;
  static Json polled(const std::string& code, int64_t status) {
    return Json{{"cast_code", code}, {"device_status", status}};
  }
  static ScreenStateEntity stateOf(const std::string& code, int64_t status) {
    return ScreenStateEntity{std::nullopt, std::nullopt, status, code};
  }
  // The boxes are kept in a sorted set, so the result is in code order and not in joining order:
  // "777777" comes before "888888" even when "888888" is the main box.
  static Strings casting() {
    const auto& set = fe().castingDevices();
    return Strings(set.begin(), set.end());
  }
};

TEST_F(WirelessFeMainViewModelTest,
       PolledBoxesAreReportedAtOnceAndEveryTenSecondsUntilThePageCloses) {
  // The fixture has already opened the page, which started the timer and registered the two
  // invitation keys with the host.
  EXPECT_TRUE(fe().isPolling());
  EXPECT_EQ(host.registeredKeys().back(), (Strings{"multimedia:invite_ack", "multimedia:invite"}));
  // Adding a box looks it up at once, without waiting for the timer. The four calls leave three
  // polled boxes, and the unknown "999999" stays in the list without a search record, which is why
  // just two reports follow.
  fe().addStatusPolling("");
  fe().addStatusPolling("888888");
  fe().addStatusPolling("555555");
  fe().addStatusPolling("999999");  // no such box: polled, never reported
  clock.flush();
  EXPECT_EQ(fe().pollingDevices().size(), 3u);
  EXPECT_EQ(sent("status_polling"), (std::vector<Json>{polled("888888", 1), polled("555555", 2)}));
  EXPECT_FALSE(fe().pollingDevices().at("999999").searchResultItemData);

  // Steps to one millisecond before the period and then onto it, which pins the interval to
  // exactly 10000 ms. The tick adds two reports, 2 + 2 = 4, since "999999" still has nothing to
  // report.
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

  // Three more periods pass after closing. The count staying at 5 shows that the timer has really
  // stopped and that the flag alone did not change.
  fe().onWirelessFeMainPageDispose();
  EXPECT_FALSE(fe().isPolling());
  clock.advance(30000);
  clock.flush();
  EXPECT_EQ(sent("status_polling").size(), 5u);
}

TEST_F(WirelessFeMainViewModelTest, TheHostsDeviceStatusFollowsTheBoxStatus) {
  // The box status is text and counts if the whole of it reads as an integer: " 2" gives 2 and so
  // 1, "0x5" gives 5 and so 2, while "2x" is rejected and falls to 0 like a missing status.
  const std::vector<std::pair<std::optional<std::string>, int64_t>> table = {
      {"1", 0}, {"2", 1}, {"3", 0}, {"4", 2},  {"5", 2},
      {"8", 0}, {"", 0},  {"x", 0}, {"2x", 0}, {std::nullopt, 0},
      // Read as an integer, as the lookup's answer reads it.
      {" 2", 1}, {"+4", 2}, {"0x5", 2}};
  for (const auto& [box, host] : table) {
    SCOPED_TRACE(box.value_or("(none)"));
    EXPECT_EQ(WirelessFeMainViewModel::hostDeviceStatusOf(box), host);
    SearchResultItemData item;
    item.boxStatus = box;
    // The search answer converts the same text on its own road. Both conversions run over one
    // table, so a change to one of them alone fails here; the host would otherwise get different
    // statuses for the same box.
    EXPECT_EQ(cast_receiver::DeviceInfo::fromSearchResultItemData(item).deviceStatus, host);
  }
}

TEST_F(WirelessFeMainViewModelTest, TheMainCastRecordsItsBoxAndAnyOtherStateForgetsIt) {
  // Polling has to come before the cast. The main screen's address is taken from the polled
  // record, and without that record it would stay empty.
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
  // Starting by code alone gives the main screen no room name. The following poll finds the box's
  // record and fills in "A1".
  clock.advance(10000);
  clock.flush();
  EXPECT_EQ(fe().getMainScreenName(), "A1");

  // Added boxes join and leave the set; the ignored states change nothing.
  auto added = WirelessLogic::appendScreen(CastRequest{"777777"});
  clock.flush();
  EXPECT_EQ(casting(), (Strings{"777777", "888888"}));
  EXPECT_EQ(fe().queryCastingDeviceNum(), 2u);
  // These two statuses are sent for the main box and for the added box, and neither the casting
  // flag nor the set may move. Status 4111 on the added box then takes out that box alone, and the
  // main cast goes on.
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

TEST_F(WirelessFeMainViewModelTest, ABoundCodeCarriesTheRoomNameKnownWhenTheMeetingListArrives) {
  WirelessFeLogic::instance().setCastCodeType(1);
  std::shared_ptr<service::HttpExchange> listAsked;
  // The handler keeps the exchange without answering, so the meeting list stays open until the
  // test responds. That gives the poll time to come in between.
  server.route(kLocations, [&listAsked](auto ex) { listAsked = ex; });
  std::vector<Json> binds;
  server.route("/workflow/api/meeting/appointment/bindMeetingRoom", [&binds](auto ex) {
    binds.push_back(Json::parse(ex->request().body));
    ex->respondJson(200, R"({"code":200,"msg":"ok"})");
  });
  fe().addStatusPolling("888888");
  clock.flush();
  auto started = WirelessLogic::startScreen(CastRequest{"888888"});
  // The request goes through the web service, so settle waits for it to arrive. The empty name is
  // then checked at a moment when the cast has started and the list has been asked for.
  ASSERT_TRUE(settle([&] { return listAsked != nullptr; }));
  EXPECT_EQ(fe().getMainScreenName(), "") << "the box's room is not known yet";
  // The poll names the room while the meeting list is on its way.
  clock.advance(10000);
  clock.flush();
  EXPECT_EQ(fe().getMainScreenName(), "A1");
  listAsked->respondJson(200, R"({"code":200,"data":{"locations":[{"id":11,"end_time":99}]}})");
  // "A1" was not known when the cast began and arrived with the poll. Finding it in the binding
  // proves that the name is read when the list arrives; a copy taken at the start would be empty.
  ASSERT_TRUE(settle([&] { return !binds.empty(); }));
  EXPECT_EQ(binds[0]["projectorCode"], "888888");
  EXPECT_EQ(binds[0]["location"], "A1");
}

TEST_F(WirelessFeMainViewModelTest, WithoutTheLinksKeyACastGoesOnAndTheLinkStaysShut) {
  // Opening the page in the fixture may have prepared the link, so the key and the socket are
  // dropped once more before the cast.
  WirelessEncrypt::resetForTest();
  WirelessSocket::resetForTest();
  fe().addStatusPolling("888888");
  clock.flush();
  auto started = WirelessLogic::startScreen(CastRequest{"888888"});
  clock.flush();
  ASSERT_TRUE(started.isCompleted());
  EXPECT_TRUE(fe().isCasting());
  // The missing key is logged once and no connection is attempted, although the polled record has
  // an address for the box. The cast itself must not depend on the link.
  EXPECT_EQ(logCount("加密密钥不存在，无法智能翻页"), 1u);
  EXPECT_EQ(logCount("socket连接::"), 0u);
  EXPECT_FALSE(WirelessSocket::instance().enabled);
  EXPECT_TRUE(WirelessSocket::lastAddress().empty());
  // Its end has no link to close.
  WirelessLogic::getCurrState(stateOf("888888", 200001));
  EXPECT_FALSE(fe().isCasting());
  EXPECT_FALSE(WirelessSocket::instance().enabled);
}

TEST_F(WirelessFeMainViewModelTest, BusyChecksReadThePolledBoxesOrAskThePlugin) {
  // No boxes, and a box that is not polled, both count as not busy, because this check reads the
  // polled records and asks nobody.
  EXPECT_FALSE(fe().isTargetDevicesContainsCasting({}));
  EXPECT_FALSE(fe().isTargetDevicesContainsCasting({"555555"})) << "not polled";
  fe().addStatusPolling("555555");
  fe().addStatusPolling("888888");
  clock.flush();
  EXPECT_FALSE(fe().isTargetDevicesContainsCasting({"888888"}));
  // One busy box among those asked about is enough: "888888" is free, "555555" is reported with
  // status 2.
  EXPECT_TRUE(fe().isTargetDevicesContainsCasting({"888888", "555555"}));
  // The tasks below run the clock until no timer is left.
  fe().stopStatusPollingTimer();

  // The second kind of check is a task that asks the plugin, so it can also speak about a box
  // outside the polling list. A box the plugin doesn't know is an error and not a "no", as the
  // exception below shows.
  EXPECT_TRUE(engine::testing::awaitTask(clock, fe().isCodeCastingByCheckFromMivo("555555")));
  EXPECT_FALSE(engine::testing::awaitTask(clock, fe().isCodeCastingByCheckFromMivo("888888")));
  // The exception's text is compared in full and ends with the code that was asked for.
  // ADD_FAILURE covers the case where the task returns normally, which the catch block would miss.
  try {
    engine::testing::awaitTask(clock, fe().isCodeCastingByCheckFromMivo("999999"));
    ADD_FAILURE() << "an unknown box has no status";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "isCodeCastingByCheckFromMivo::设备状态获取失败::999999");
  }
  // The address of a box comes from its polled record only.
  EXPECT_EQ(fe()._getDeviceIp(""), "");
  EXPECT_EQ(fe()._getDeviceIp("777777"), "");
  // An empty address leaves the earlier one in place, so a lookup that finds nothing can't wipe a
  // known address.
  fe().updateMainScreenIp("10.0.0.1");
  fe().updateMainScreenIp("");
  EXPECT_EQ(fe().mainScreenIp(), "10.0.0.1");
}

TEST_F(WirelessFeMainViewModelTest, StoppingDirectlyEndsTheMainBoxInTheRunningModeAndForgetsIt) {
  // Not casting: the mode changes at once and nothing reaches the plugin.
  const size_t calls = plugin.calls().size();
  // The second argument says whether a cast is running. With false there is nothing to stop, so
  // the mode is set directly and the restart callback must not run.
  WirelessFeModeViewModel::instance().changeCastMode(1, false, "",
                                                     [] { ADD_FAILURE() << "no restart"; });
  EXPECT_EQ(WirelessFeModeViewModel::instance().castMode(), 1);
  EXPECT_EQ(plugin.calls().size(), calls);

  // The cast runs in mode 1, so that the stop below can be told apart from one that sends the
  // default mode 0.
  auto started = WirelessLogic::startScreen(CastRequest{"888888", 1, false});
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
  // Had "888888" stayed in the set, this would count 2, and a later stop would ask the host about
  // several rooms although one is cast to.
  clock.flush();
  EXPECT_EQ(fe().queryCastingDeviceNum(), 1u);
}

TEST_F(WirelessFeMainViewModelTest, AModeChangeWhileCastingStopsKeepsTheNewModeAndRestartsLater) {
  auto started = WirelessLogic::startScreen(CastRequest{"888888"});
  clock.flush();
  ASSERT_TRUE(fe().isCasting());
  auto& mode = WirelessFeModeViewModel::instance();
  int restarts = 0;
  // With a cast running, the change first stops it in the old mode 0 and takes on the new mode
  // when the stop's state arrives. isChangingMode is true in between, which is how the stop's end
  // state is kept from resetting the mode.
  mode.changeCastMode(1, fe().isCasting(), "888888", [&] { ++restarts; });
  EXPECT_TRUE(mode.isChangingMode());
  clock.flush();
  EXPECT_EQ(callsOf("stopScreen"), Strings{R"({"cast_mode":0})"});
  EXPECT_FALSE(mode.isChangingMode());
  EXPECT_EQ(mode.castMode(), 1) << "the stop's own end state keeps the new mode";
  // The restart comes 500 ms after the stop has ended, and the two steps check both sides of that
  // limit.
  clock.advance(499);
  EXPECT_EQ(restarts, 0);
  clock.advance(1);
  EXPECT_EQ(restarts, 1);

  // A stop that hears no state keeps the mode and restarts nothing.
  auto next = WirelessLogic::startScreen(CastRequest{"888888", 1, false});
  clock.flush();
  // Both names have to be silenced, since an extend cast's end state carries no box code. With
  // "888888" alone the state would still be heard and the change would succeed.
  plugin.quietCodes = {"", "888888"};
  mode.changeCastMode(0, true, "888888", [&] { ++restarts; });
  EXPECT_EQ(callsOf("stopScreen").back(), R"({"cast_mode":0})")
      << "an extend cast stops as a mirror cast";
  // After 10 seconds without a state the change gives up: the flag is cleared, the mode stays 1
  // and one error is logged. The further second shows that no restart was left waiting, as
  // `restarts` is still 1.
  clock.advance(10000);
  clock.flush();
  EXPECT_FALSE(mode.isChangingMode());
  EXPECT_EQ(mode.castMode(), 1);
  EXPECT_EQ(logCount("changeCastMode error::"), 1u);
  clock.advance(1000);
  EXPECT_EQ(restarts, 1);
}

TEST_F(WirelessFeMainViewModelTest, TheMainBoxsStatesBecomeTheHostsCastEvents) {
  // The expected events are complete and in order. Their comparison therefore also fails on an
  // additional event, a different order, or a "data" added to a command that goes without it, such
  // as exit_connect.
  const Json started =
      Json::array({{{"cmd", "start_connect"},
                    {"data", {{"cast_code", "888888"}, {"code", true}, {"status", 1}}}},
                   {{"cmd", "airplay_status_change"}, {"data", {{"status", true}}}},
                   {{"cmd", "cast_state_change"}, {"data", {{"code", 1}}}}});
  const Json ended =
      Json::array({{{"cmd", "device_status_change"},
                    {"data", {{"cast_code", "888888"}, {"status", 5}, {"device_status", 1}}}},
                   {{"cmd", "exit_connect"}},
                   {{"cmd", "stop_ocr"}},
                   {{"cmd", "stop_connect"}, {"data", {{"code", true}}}},
                   {{"cmd", "cast_state_change"}, {"data", {{"code", 2}}}}});
  const Json noRight =
      Json::array({{{"cmd", "start_connect"},
                    {"data", {{"cast_code", "888888"}, {"code", false}, {"status", 4009}}}},
                   {{"cmd", "no_share_screen_permission"}}});
  // The rows run in this order on the same instance, so each one starts from the state the row
  // before it left behind. Status 199999 comes after the end and must send nothing at all.
  const std::vector<std::pair<int64_t, Json>> table = {
      {200000, started}, {4111, ended}, {199999, Json::array()}, {4009, noRight}};
  for (const auto& [status, events] : table) {
    SCOPED_TRACE(status);
    // Set again for each row because the end state 4111 puts it back to 0, while the other three
    // leave the 3 alone.
    WirelessFeLogic::instance().setStartType(3);
    const size_t from = eventCount();
    WirelessLogic::getCurrState(stateOf("888888", status));
    clock.flush();
    EXPECT_EQ(Json(eventsFrom(from)), events);
    EXPECT_EQ(WirelessFeLogic::instance().startType(), status == 4111 ? 0 : 3);
  }
  // The end states' device statuses.
  const std::vector<std::pair<std::optional<int64_t>, int64_t>> devices = {
      {4107, 1}, {4108, 1}, {4114, 1},   {4109, 2}, {4112, 4},
      {4704, 5}, {4113, 6}, {200001, 0}, {1, 7},    {std::nullopt, 7}};
  for (const auto& [status, device] : devices) {
    EXPECT_EQ(WirelessFeLogic::deviceStatusOf(
                  ScreenStateEntity{std::nullopt, std::nullopt, status, "888888"}),
              device);
  }
  // The logic is a shared instance that this fixture does not reset, so the start type is put back
  // for the tests that follow.
  WirelessFeLogic::instance().setStartType(0);
}

TEST_F(WirelessFeMainViewModelTest, AModeChangeHidesItsOwnStopAndRestartFromTheHost) {
  auto started = WirelessLogic::startScreen(CastRequest{"888888"});
  clock.flush();
  const size_t from = eventCount();
  // The callback is what restarts the cast in the new mode. The host should see one continuous
  // cast, so the stop's events are held back and the suppression is logged once.
  WirelessFeModeViewModel::instance().changeCastMode(1, true, "888888", [] {
    WirelessLogic::startScreen(CastRequest{"888888", 1, false});
  });
  clock.flush();
  EXPECT_TRUE(eventsFrom(from).empty()) << eventsFrom(from).size();
  EXPECT_EQ(logCount("getCurrState::isChangModeInCasting::do nothing"), 1u);
  // Runs the clock to the restart. Event reporting has to be back on by then, or the host would
  // not learn of the cast in the new mode.
  clock.advance(500);
  clock.flush();
  ASSERT_FALSE(eventsFrom(from).empty());
  EXPECT_EQ(eventsFrom(from).front()["cmd"], "start_connect")
      << "the restart is the host's next event";
}

TEST_F(WirelessFeMainViewModelTest, TextRecognitionStartsForTheOneMeetingUnderWayInTheCastRoom) {
  fe().stopStatusPollingTimer();
  // The test clock counts milliseconds and the calendar's times are in seconds.
  const int64_t now = clock.now() / 1000;
  // Only e1 qualifies. e2 has not begun, the third has no usable id, and e4 ends at `now` exactly,
  // which shows that the end time no longer belongs to the meeting. For e1 it is enough that one
  // of its two locations matches the room.
  Json meetings = Json::array({
      {{"eventId", "e1"},
       {"locations", {"B2 floor", "A1 floor 3"}},
       {"start", now - 60},
       {"end", now + 60}},
      {{"eventId", "e2"}, {"locations", {"A1"}}, {"start", now + 60}, {"end", now + 600}},
      {{"eventId", ""}, {"locations", {"A1"}}, {"start", now - 60}, {"end", now + 60}},
      {{"eventId", "e4"}, {"locations", {"A1"}}, {"start", now - 60}, {"end", now}},
  });
  server.route("/workflow/api/meeting/list/locations", [&meetings](auto ex) {
    ex->respondJson(200, Json{{"code", 0}, {"data", meetings}}.dump());
  });
  // The task is detached, so its end is seen through the log: settle waits until one more line
  // containing "startOCR:" has been written. A road through startOCR that logs nothing would fail
  // here.
  auto run = [this] {
    const size_t before = logCount("startOCR:");
    engine::detach(WirelessOCRLogic::startOCR());
    EXPECT_TRUE(settle([&] { return logCount("startOCR:") > before; }));
  };
  run();
  EXPECT_EQ(logCount("startOCR::mainMeetingName is null"), 1u);

  // "A 1-East" has to match the location "A1 floor 3", so neither the blank nor the part after the
  // dash may stand in the way. The two calls at the end of the test show the name's clean-up by
  // itself.
  fe().updateMainScreenName("A 1-East");
  run();
  EXPECT_EQ(sent("start_ocr"), std::vector<Json>{Json::array({"e1"})});
  // A second meeting under way in the room: nothing is asked.
  meetings.push_back(
      {{"eventId", "e5"}, {"locations", {"A1 annex"}}, {"start", now - 1}, {"end", now + 1}});
  run();
  EXPECT_EQ(logCount("startOCR::eventIds length > 1"), 1u);
  meetings = Json::array();
  run();
  EXPECT_EQ(logCount("startOCR::data is null"), 1u);
  EXPECT_EQ(sent("start_ocr").size(), 1u);
  // A calendar the service fails asks for nothing and reaches the engine's report.
  server.route("/workflow/api/meeting/list/locations",
               [](auto ex) { ex->respondJson(200, "[1]"); });
  // The failure leaves the detached coroutine as an exception and is collected in `uncaught`. The
  // log count can't be used for waiting here, so this step watches the error count instead of
  // calling run().
  const size_t errors = uncaught.size();
  engine::detach(WirelessOCRLogic::startOCR());
  EXPECT_TRUE(settle([&] { return uncaught.size() > errors; }));
  EXPECT_EQ(uncaught.size(), errors + 1);
  EXPECT_EQ(logCount("startOCR::data is null"), 1u);
  EXPECT_EQ(sent("start_ocr").size(), 1u);
  EXPECT_EQ(WirelessOCRLogic::_getMeetingNameWithoutSep("", "-"), "");
  EXPECT_EQ(WirelessOCRLogic::_getMeetingNameWithoutSep("Big Room", "-"), "BigRoom");
}

TEST_F(WirelessFeMainViewModelTest,
       TheHostsStopSleepCloseAndRemoveCommandsAskOnlyWhereACastWouldBeLost) {
  fe().stopStatusPollingTimer();
  // These locals hide the fixture's members of the same names. `confirm` is optional here so that
  // an empty value can stand for a reply that can't be parsed, a case answerHost() does not offer.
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
  // Starts the main box and then the further one, each followed by a flush, since a box can be
  // added only to a running cast. Two boxes are what makes stopping ask a question.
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
  // Declined: the alert is shown, but the number of stopScreen calls stays at 1 and the cast goes
  // on.
  run(WirelessFeLogic::stopConnect());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(
      alerts[0]["tip"],
      "You are using multi-projection. Do you want to disconnect from all the conference rooms?");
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
  // The unreadable reply must not be taken as consent. The error leaves the detached task, and the
  // two boxes are still cast to when the sleep command follows.
  const size_t errors = uncaught.size();
  run(WirelessFeLogic::stopConnect());
  EXPECT_EQ(uncaught.size(), errors + 1);
  EXPECT_TRUE(fe().isCasting());
  confirm = 1;

  // Sleep ends a mirror cast only.
  WirelessFeLogic::osSleep();
  clock.flush();
  EXPECT_EQ(callsOf("stopScreen").size(), 3u);
  // The cast has ended, so the mode changes directly and the null callback is not called.
  WirelessFeModeViewModel::instance().changeCastMode(1, false, "", nullptr);
  auto extend = WirelessLogic::startScreen(CastRequest{"888888", 1, false});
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
            "You're using the Wireless Projection. If you close the window, the projection will be "
            "stopped. Still closing?");
  EXPECT_TRUE(sent("close_window").empty());
  confirm = 1;
  // Accepted: the cast is stopped first, in its running mode 1, and then the host is told to
  // close. Closing without a cast, as in the next call, sends the event without another alert.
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
  // Without a cast the box just leaves the polling list. The answer still has "code" true, so the
  // host can treat the removal as done in both cases.
  EXPECT_EQ(WirelessFeLogic::removeDevice("777777"),
            (Json{{"cast_code", "777777"}, {"code", true}}));
  EXPECT_TRUE(fe().pollingDevices().empty());
  EXPECT_TRUE(callsOf("removeItemScreen").empty()) << "nothing cast";

  auto main = WirelessLogic::startScreen(CastRequest{"888888"});
  clock.flush();
  auto added = WirelessLogic::appendScreen(CastRequest{"777777"});
  clock.flush();
  // With a cast running the same command also goes to the plugin. "777777" is not polled any more
  // at this point, so the removal depends on the cast's own set of boxes and not on the polling
  // list.
  EXPECT_EQ(WirelessFeLogic::removeDevice("777777"),
            (Json{{"cast_code", "777777"}, {"code", true}}));
  clock.flush();
  EXPECT_EQ(callsOf("removeItemScreen").size(), 1u);
  EXPECT_EQ(fe().castingDevices(), std::set<std::string>{"888888"});
}

TEST_F(WirelessFeMainViewModelTest, AStartAsksBeforeReplacingABusyBoxAndTellsTheHostHowItEnded) {
  answerHost();
  size_t from = eventCount();
  const size_t configs = callsOf("initConfig").size();
  // A start without a cast code ends before the host is asked for its configuration, so there are
  // no events, no alert and no plugin call.
  start({{"mode", 0}});
  EXPECT_TRUE(eventsFrom(from).empty());
  EXPECT_EQ(callsOf("initConfig").size(), configs);
  EXPECT_TRUE(callsOf("startScreen").empty());

  // A mirror start with a further box.
  start({{"cast_code", "888888"},
         {"other_code", {"777777", nullptr}},
         {"mode", 0},
         {"start_type", 2},
         {"main_meeting_name", "A1"},
         {"share_audio", "1"}});
  const std::vector<std::string> mirror = cmdsFrom(from);
  EXPECT_TRUE(alerts.empty());
  ASSERT_GE(mirror.size(), 2u);
  EXPECT_EQ(mirror[1], "startConnect_loading");
  EXPECT_EQ(std::count(mirror.begin(), mirror.end(), "goto_page"), 0);
  EXPECT_EQ(callsOf("startScreen"),
            Strings{R"({"code":"888888","cast_mode":0,"share_audio":true})"});
  EXPECT_EQ(callsOf("appendScreens").size(), 1u);
  EXPECT_EQ(fe().castingDevices(), (std::set<std::string>{"777777", "888888"}));
  EXPECT_EQ(WirelessFeLogic::instance().startType(), 2);
  ASSERT_FALSE(callsOf("initConfig").empty());
  EXPECT_NE(callsOf("initConfig").back().find("http://cast.test"), std::string::npos)
      << callsOf("initConfig").back();
  // The plugin hears the host's configuration before the start.
  const auto calls = plugin.calls();
  // Searches from the end for the last configuration that names the host's server, while the
  // search below finds the first start.
  const auto configCall = std::find_if(calls.rbegin(), calls.rend(), [](const std::string& c) {
    return c.rfind("initConfig ", 0) == 0 && c.find("http://cast.test") != std::string::npos;
  });
  const auto startCall = std::find_if(calls.begin(), calls.end(), [](const std::string& c) {
    return c.rfind("startScreen ", 0) == 0;
  });
  ASSERT_TRUE(configCall != calls.rend() && startCall != calls.end());
  // Turns the reverse iterator into a forward index. With five calls and the match at index 1, it
  // stands at rbegin + 3, so rend - it is 2, and 2 - 1 = 1. The last configuration lying before
  // the first start means that the earlier ones do too.
  EXPECT_LT(calls.rend() - configCall - 1, startCall - calls.begin());
  // The running cast is ended between the parts, because each of them is meant to start from an
  // idle window.
  WirelessFeLogic::stopConnectDirectly();
  clock.flush();

  // A busy box, declined: the host hears a failed connect, nothing starts.
  confirm = 0;
  from = eventCount();
  // "555555" has not been added to the polling by this test, yet the question is asked: a start
  // finds out by itself whether its box is busy. Adding a box to a running cast does not, as a
  // later test shows.
  start({{"cast_code", "555555"}, {"mode", 0}});
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(
      alerts[0]["tip"],
      "The projection of this conference room is in use. Are you sure you want to replace it?");
  EXPECT_EQ(eventsFrom(from).back(),
            (Json{{"cmd", "start_connect"},
                  {"data", {{"cast_code", "555555"}, {"code", false}, {"status", 1}}}}));
  EXPECT_EQ(callsOf("startScreen").size(), 1u);

  // An extend start turns the host's page first; a refused start passes its status on.
  confirm = 1;
  from = eventCount();
  start({{"cast_code", "888888"}, {"mode", 1}});
  const std::vector<std::string> extend = cmdsFrom(from);
  // Looks the loading event up by name, because further events may come before it. The page change
  // has to follow it directly; in the mirror start above it must not appear at all.
  const auto loading = std::find(extend.begin(), extend.end(), "startConnect_loading");
  ASSERT_NE(loading, extend.end());
  EXPECT_EQ(*(loading + 1), "goto_page");
  EXPECT_EQ(callsOf("startScreen").back(),
            R"({"code":"888888","cast_mode":1,"share_audio":false})");
  WirelessFeLogic::stopConnectDirectly();
  clock.flush();
  // Makes the plugin refuse this box with a status of its own choosing. The 4044 has to reach the
  // host unchanged, next to "code" false.
  plugin.startStatus["888801"] = 4044;
  from = eventCount();
  start({{"cast_code", "888801"}, {"mode", 0}});
  EXPECT_EQ(sent("start_connect").back(),
            (Json{{"cast_code", "888801"}, {"code", false}, {"status", 4044}}));
  WirelessFeLogic::stopConnectDirectly();
  clock.flush();

  // A configuration that is no JSON object fails the start before anything
  // is configured or started; the failure is logged, the host told nothing.
  host.answerHostEvent("wireless_event", [](const Front2NAMessage& m) {
    const Json p = Json::parse(*m.params);
    return p["cmd"] == "query_wireless_config" ? Value(std::string("not json")) : Value();
  });
  // Counters are taken after the new handler is installed. Afterwards the host may have seen the
  // configuration question and nothing else, not even the loading event.
  const size_t configured = callsOf("initConfig").size();
  const size_t started = callsOf("startScreen").size();
  const size_t failures = logCount("startConnect::query_wireless_config");
  from = eventCount();
  start({{"cast_code", "888888"}, {"mode", 0}});
  EXPECT_EQ(callsOf("initConfig").size(), configured);
  EXPECT_EQ(callsOf("startScreen").size(), started);
  EXPECT_EQ(cmdsFrom(from), Strings{"query_wireless_config"});
  EXPECT_EQ(logCount("startConnect::query_wireless_config"), failures + 1);
}

// Once the main box casts, its further boxes are added in one logged call;
// a start without any logs the empty list and adds nothing.
TEST_F(WirelessFeMainViewModelTest, AStartedCastAddsItsFurtherBoxesInOneLoggedCall) {
  answerHost();
  start({{"cast_code", "888888"}, {"other_code", {"777777", "888801"}}, {"mode", 0}});
  ASSERT_TRUE(fe().isCasting());
  EXPECT_EQ(logCount("_startAppendScreen::[777777,888801]"), 1u);
  // The plugin takes the codes as one text that itself holds a JSON array, hence the escaped
  // quotes inside the argument.
  EXPECT_EQ(callsOf("appendScreens"), Strings{R"({"codes":"[\"777777\",\"888801\"]"})"});
  WirelessFeLogic::stopConnectDirectly();
  clock.flush();

  start({{"cast_code", "888888"}, {"mode", 0}});
  // The second start must not inherit the further boxes of the first. Its list is logged as empty,
  // and the number of appendScreens calls stays at 1.
  ASSERT_TRUE(fe().isCasting());
  EXPECT_EQ(logCount("_startAppendScreen::[]"), 1u);
  EXPECT_EQ(callsOf("appendScreens").size(), 1u) << "nothing more to add";
}

TEST_F(WirelessFeMainViewModelTest, AModeChangeRestartsTheSameBoxWithItsRoomAndAudioSharing) {
  answerHost();
  start({{"cast_code", "888888"}, {"mode", 0}, {"main_meeting_name", "A1"}, {"share_audio", true}});
  ASSERT_TRUE(fe().isCasting());
  // The host passes nothing but the new mode. The box, its room name and the audio choice have to
  // be carried over from the start, because the end of the old cast clears the main screen's data.
  WirelessFeLogic::modeChange(1);
  clock.flush();
  EXPECT_EQ(callsOf("stopScreen"), Strings{R"({"cast_mode":0})"});
  EXPECT_FALSE(fe().isCasting());
  clock.advance(500);
  clock.flush();
  ASSERT_EQ(callsOf("startScreen").size(), 2u);
  // The same code with the new mode 1, and audio sharing still true. The room name is back as
  // well, although no poll has supplied it.
  EXPECT_EQ(callsOf("startScreen")[1], R"({"code":"888888","cast_mode":1,"share_audio":true})");
  EXPECT_EQ(fe().getMainScreenName(), "A1");
  EXPECT_TRUE(fe().isCasting());
  // An extend cast's end names no box: the main box leaves the boxes cast
  // to all the same, so the next cast does not count it.
  WirelessFeLogic::stopConnectDirectly();
  clock.flush();
  EXPECT_FALSE(fe().isCasting());
  EXPECT_TRUE(casting().empty());
  start({{"cast_code", "777777"}, {"mode", 0}});
  ASSERT_TRUE(fe().isCasting());
  EXPECT_EQ(fe().queryCastingDeviceNum(), 1u);
  // Not casting, only the mode changes.
  WirelessFeLogic::stopConnectDirectly();
  clock.flush();
  WirelessFeLogic::modeChange(0);
  clock.advance(1000);
  EXPECT_EQ(WirelessFeModeViewModel::instance().castMode(), 0);
  // The three starts are the first cast, its restart and "777777". A mode change in an idle window
  // adds none, even after a full second.
  EXPECT_EQ(callsOf("startScreen").size(), 3u);
}

TEST_F(WirelessFeMainViewModelTest, AddingABusyBoxAsksFirstAndOnlyWhileCasting) {
  answerHost();
  // The request carries just the code and a false flag. The flush runs the coroutine through the
  // question to the host and on to the plugin.
  auto add = [this](const std::string& code) {
    engine::detach(WirelessFeLogic::addDevice(AddDeviceRequest{code, false}));
    clock.flush();
  };
  add("777777");
  EXPECT_TRUE(callsOf("appendScreen").empty()) << "nothing cast";
  auto main = WirelessLogic::startScreen(CastRequest{"888888"});
  clock.flush();
  add("");
  // Five digits do not make a cast code, so the request is dropped before it reaches the plugin,
  // even though a cast is running.
  add("77777");
  EXPECT_TRUE(callsOf("appendScreen").empty());
  add("777777");
  EXPECT_EQ(callsOf("appendScreen").size(), 1u);
  EXPECT_TRUE(alerts.empty()) << "a box not polled is not known to be busy";

  // Adding the box to the polling is what makes its busy state known, so from here on the same
  // command leads to a question.
  fe().addStatusPolling("555555");
  clock.flush();
  confirm = 0;
  // The declined box is reported with "code" false and is not sent to the plugin. After acceptance
  // the same code goes through, and the count rises from 1 to 2.
  add("555555");
  EXPECT_EQ(alerts.size(), 1u);
  EXPECT_EQ(
      sent("add_device"),
      (std::vector<Json>{Json{{"cast_code", "555555"}, {"code", false}, {"add_status", false}}}));
  EXPECT_EQ(callsOf("appendScreen").size(), 1u);
  confirm = 1;
  add("555555");
  EXPECT_EQ(callsOf("appendScreen").size(), 2u);
  // A box that never answers is reported ready again.
  plugin.quietCodes = {"123456"};
  add("123456");
  // The plugin stays silent for this code, so the wait runs out after 10 seconds. The host is then
  // told status 1, which lets it offer the box again.
  clock.advance(10000);
  clock.flush();
  EXPECT_EQ(sent("device_status_change").back(),
            (Json{{"cast_code", "123456"}, {"status", 1}, {"device_status", 1}}));
}

// The host-drawn window's commands, through its receiver.
class WirelessMessageDesktopReceiverFeTest : public WirelessFeMainViewModelTest {
 protected:
  // The receiver run to its end: its answer parsed, null for none.
  Json ask(const Json& value) {
    // A missing answer and the JSON text "null" both end up as a null Json, so is_null() in the
    // tests covers both.
    const auto answer =
        engine::testing::awaitTask(clock, WirelessMessageDesktopReceiverFe().receiveMessage(value));
    return answer ? Json::parse(*answer) : Json();
  }
  Json ask(const std::string& cmd, const Json& data) {
    return ask(Json{{"cmd", cmd}, {"data", data}});
  }
};

TEST_F(WirelessMessageDesktopReceiverFeTest,
       TheContextTellsWhetherTheWindowCastsAndTheCastCommandsReachTheirLogic) {
  answerHost();
  // The host claims that a cast is running, and the answer corrects it to false from the view
  // model's own state. "remote_count" turns from text into a number, and fields the host left out
  // come back as null, in a set order.
  const Json given = {{"net_status", true},
                      {"remote_count", "3"},
                      {"cast_code", "888888"},
                      {"wave_ability", 1},
                      {"cast_status", true}};
  EXPECT_EQ(
      ask("init_context", given).dump(),
      R"({"net_status":true,"cast_status":false,"remote_count":3,"show_guide":null,"cast_code":"888888",)"
      R"("exec_connect":null,"wave_ability":1,"showShareAudio":null})");

  // A start answers nothing; the result reaches the host later as events. The flush lets the cast
  // come up before the state is checked.
  EXPECT_TRUE(
      ask("start_connect", {{"cast_code", "888888"}, {"mode", 0}, {"share_audio", "1"}}).is_null());
  clock.flush();
  ASSERT_TRUE(fe().isCasting());
  EXPECT_EQ(callsOf("startScreen").size(), 1u);
  EXPECT_EQ(ask("init_context", Json::object())["cast_status"], true);

  EXPECT_EQ(ask("remove_device", Json::object()), Json::object()) << "no code: nothing removed";
  EXPECT_TRUE(callsOf("removeItemScreen").empty());

  EXPECT_TRUE(ask("stop_connect", Json::object()).is_null());
  clock.flush();
  EXPECT_FALSE(fe().isCasting());
  EXPECT_EQ(callsOf("stopScreen").size(), 1u);
  EXPECT_EQ(ask("init_context", Json::object())["cast_status"], false);
}

TEST_F(WirelessMessageDesktopReceiverFeTest, SearchesAnswerTheFoundBoxesWithTheHostsRequestId) {
  // `answer` holds the exact reply text, and `lookups` says how many plugin searches the request
  // may cost. A request without a key must cost none and gets a reply without "infos", unlike a
  // search that finds nothing, which has an empty list.
  struct Case {
    Json request;
    std::string answer;
    size_t lookups;
  };
  const std::vector<Case> cases = {
      {{{"key", ""}, {"tid", "t1"}, {"scene", "main"}}, R"({"code":1,"key":"","tid":"t1"})", 0},
      {{{"tid", "t2"}}, R"({"code":1,"tid":"t2"})", 0},
      {{{"key", "555555"}, {"tid", "t3"}},
       R"({"code":1,"infos":[{"city_name":"Annex","area_name":"","cast_code":"555555","meetting_name":"C3",)"
       R"("device_status":2}],"key":"555555","tid":"t3"})",
       1},
      {{{"key", "A1"}, {"tid", 7}}, "", 1},
      {{{"key", "999999"}, {"tid", "t5"}}, R"({"code":1,"infos":[],"key":"999999","tid":"t5"})", 1},
  };
  for (const Case& c : cases) {
    // Counted per row, so that the searches of earlier rows don't matter.
    const size_t before = callsOf("search").size();
    const Json answer = ask("search", c.request);
    EXPECT_EQ(callsOf("search").size() - before, c.lookups) << c.request.dump();
    if (!c.answer.empty()) {
      EXPECT_EQ(answer.dump(), c.answer) << c.request.dump();
    } else {
      EXPECT_EQ(answer["code"], 1);
      // The id was sent as the number 7 and comes back as text, so a host that compares types
      // would see a difference.
      EXPECT_EQ(answer["tid"], "7") << "read leniently";
      Strings found;
      for (const Json& info : answer["infos"]) found.push_back(info["cast_code"]);
      EXPECT_EQ(found, (Strings{"888888", "888801", "888802"})) << "the plugin's order";
    }
  }
  // A plugin that never answers: the search fails after its 3 s and says so.
  plugin.heldMethods = {"search"};
  // Made into a future and not awaited through ask(), because the clock has to be moved by hand to
  // the two sides of the 3000 ms limit.
  auto held = engine::toFuture(WirelessMessageDesktopReceiverFe().receiveMessage(
      {{"cmd", "search"}, {"data", {{"key", "888888"}, {"tid", "t6"}}}}));
  clock.advance(2999);
  EXPECT_FALSE(held.isCompleted());
  clock.advance(1);
  clock.flush();
  ASSERT_TRUE(held.isCompleted());
  // "code" 0 marks the failure and separates it from a search without results, which has "code" 1
  // and the same empty list. The key and the request id are returned so that the host can match
  // the reply.
  EXPECT_EQ(held.get(), R"({"code":0,"infos":[],"key":"888888","tid":"t6"})");
}

TEST_F(WirelessMessageDesktopReceiverFeTest, PollingCommandsAddAndRemoveTheHostsBoxes) {
  EXPECT_TRUE(ask("status_polling", Json::object()).is_null());
  EXPECT_TRUE(fe().pollingDevices().empty()) << "no code: nothing polled";
  ask("status_polling", {{"cast_code", "777777"}});
  ask("status_polling", {{"cast_code", "555555"}});
  EXPECT_EQ(fe().pollingDevices().size(), 2u);
  // Searched and not compared as a list, because a box may be reported more than once while the
  // commands run.
  const std::vector<Json> reported = sent("status_polling");
  EXPECT_NE(std::find(reported.begin(), reported.end(), polled("555555", 2)), reported.end());
  EXPECT_NE(std::find(reported.begin(), reported.end(), polled("777777", 1)), reported.end());
  ask("remove_status_polling", {{"cast_code", "777777"}});
  EXPECT_EQ(fe().pollingDevices().size(), 1u);
  EXPECT_EQ(fe().pollingDevices().count("555555"), 1u);
  ask("remove_polling_all", Json::object());
  EXPECT_TRUE(fe().pollingDevices().empty());
}

TEST_F(WirelessMessageDesktopReceiverFeTest,
       AudioDriverAnswersAreNullWhenThePluginFailsButTheSharingSwitchAlwaysAnswers) {
  // The order of these calls matters: the scripted plugin remembers the installation, so the same
  // status question gives false before it and true after it.
  EXPECT_EQ(ask("get_audio_drive_status", Json::object()), (Json{{"status", false}}));
  EXPECT_EQ(ask("install_audio_drive", Json::object()), (Json{{"status", 1}}));
  EXPECT_EQ(ask("get_audio_drive_status", Json::object()), (Json{{"status", true}}));
  EXPECT_EQ(ask("cancel_audio_drive_install", Json::object()), (Json{{"status", true}}));
  EXPECT_EQ(ask("set_share_audio_status", {{"status", "1"}}), (Json{{"status", 1}}));
  EXPECT_EQ(callsOf("set_share_audio_status").back(), R"({"status":true})");

  // From here on the plugin fails these four methods. Three failures travel up to the receiver,
  // which logs them and answers nothing, hence the + 3. The sharing switch handles its failure
  // lower down and still answers status 1.
  plugin.silentMethods = {"get_audio_drive_status", "install_audio_drive",
                          "cancel_audio_drive_install", "set_share_audio_status"};
  const size_t failed = logCount("receiveMessage::");
  EXPECT_TRUE(ask("get_audio_drive_status", Json::object()).is_null());
  EXPECT_TRUE(ask("install_audio_drive", Json::object()).is_null());
  EXPECT_TRUE(ask("cancel_audio_drive_install", Json::object()).is_null());
  EXPECT_EQ(logCount("receiveMessage::"), failed + 3) << "the command's failure, as any other";
  EXPECT_EQ(ask("set_share_audio_status", Json::object()), (Json{{"status", 1}}));
  EXPECT_EQ(logCount("receiveMessage::"), failed + 3) << "the switch's failure ends in the logic";
  EXPECT_EQ(callsOf("set_share_audio_status").back(), R"({"status":false})")
      << "absent counts as false";
}

TEST_F(WirelessMessageDesktopReceiverFeTest, ReportsAndWindowCommandsReachTheHost) {
  // Messages sent while the page opened are dropped, so the counts below cover just these
  // commands.
  host.clearSent();
  // The text "12" is reported as the number 12. The second click names no event and must not
  // produce a report, which is why exactly one is expected.
  ask("click_event", {{"event", "12"}});
  ask("click_event", Json::object());
  // The type is left out and becomes "click", and the null parameter "b" is dropped from what the
  // host receives. Of the three reports one goes out: the second has no id, and the third's body
  // is not an object.
  const Json report = {{"rep_id", "20009.3.1"}, {"rep_params", {{"a", 1}, {"b", nullptr}}}};
  ask("reportData", {{"action", "x"}, {"body", {{"data", report}}}});
  ask("reportData", {{"body", {{"data", {{"rep_type", "show"}}}}}});
  ask("reportData", {{"body", "none"}});
  clock.flush();
  const auto business = host.sentMessages("business_report");
  ASSERT_EQ(business.size(), 1u);
  EXPECT_EQ(Json::parse(*business[0].params),
            (Json{{"report_key", "wireless_projection"}, {"param", {{"action_click", 12}}}}));
  const auto local = host.sentMessages("local_report");
  ASSERT_EQ(local.size(), 1u);
  EXPECT_EQ(Json::parse(*local[0].params),
            (Json{{"rep_id", "20009.3.1"}, {"rep_type", "click"}, {"rep_params", {{"a", 1}}}}));

  ask("open_IThelp", Json::object());
  EXPECT_TRUE(ask("wave_listen_result", {{"cast_code", "888888"}}).is_null());
  EXPECT_TRUE(ask("wave_status_change", {{"wave_status", 2}}).is_null());
  EXPECT_EQ(logCount("waveListenResult::888888"), 1u);
  EXPECT_EQ(logCount("waveStatusChange::2"), 1u);
  ask("close_window", Json::object());  // not casting: closed at once
  EXPECT_EQ(hostEvents(), (Strings{"open_IThelp", "close_window"}));
}

TEST_F(WirelessMessageDesktopReceiverFeTest,
       MalformedOrUnservedCommandsAnswerNothingAndChangeNothing) {
  host.clearSent();
  const size_t calls = plugin.calls().size();
  // Each malformed value is paired with the line it must log. Command names are case-sensitive, so
  // "Search" is not "search", and a message without a command is logged with null.
  const std::vector<std::pair<Json, std::string>> table = {
      {42, "receiveMessage data: number"},
      {Json::array({"search"}), "receiveMessage data: array"},
      {{{"cmd", "Search"}, {"data", {{"key", "888888"}}}}, "receiveMessage cmd=Search"},
      {{{"data", {{"key", "888888"}}}}, "receiveMessage cmd=null"},
  };
  for (const auto& [value, logged] : table) {
    const size_t before = logCount(logged);
    EXPECT_TRUE(ask(value).is_null()) << value.dump();
    EXPECT_EQ(logCount(logged), before + 1) << value.dump();
  }
  EXPECT_EQ(plugin.calls().size(), calls);
  EXPECT_TRUE(hostEvents().empty());
}

TEST_F(WirelessMessageDesktopReceiverFeTest, DataThatIsNoObjectFailsTheMessageBeforeAnyCommand) {
  host.clearSent();
  const size_t calls = plugin.calls().size();
  const size_t logged = logCount("receiveMessage::");
  // An array, a text and a number are tried. The wrong type is detected before the command is
  // chosen, so the exception passes through the receiver and the usual "receiveMessage::" failure
  // line is not written.
  for (const Json& data : {Json::array({1}), Json("888888"), Json(7)}) {
    SCOPED_TRACE(data.dump());
    const Json value = {{"cmd", "search"}, {"data", data}};
    EXPECT_THROW(ask(value), HostMessageFormatError);
    // The host's desk-event call fails at once; its reply is not held.
    EXPECT_THROW(WirelessMessageDesktopReceiverFe::answer(value),
                 HostMessageFormatError);
  }
  EXPECT_EQ(logCount("receiveMessage::"), logged) << "no command ran, nothing caught";
  EXPECT_EQ(plugin.calls().size(), calls);
  EXPECT_TRUE(hostEvents().empty());

  // A null "data" is data left out: the command runs on an empty object.
  EXPECT_EQ(ask({{"cmd", "search"}, {"data", nullptr}}).dump(), R"({"code":1})");
  EXPECT_EQ(ask({{"cmd", "remove_device"}, {"data", nullptr}}), Json::object());
  EXPECT_EQ(plugin.calls().size(), calls);
}

TEST_F(WirelessMessageDesktopReceiverFeTest, ALinkUserIdThatIsNoNumberLoadsNoKeyAndIsReported) {
  Strings asked;
  // Records the setting names that are asked for and could supply the key if asked. The test can
  // therefore tell "the key was not requested" from "the key was requested and not found".
  host.answerHostEvent("front_call_native_qecore_dynaConfig", [&asked](const Front2NAMessage& m) {
    const Json p = Json::parse(*m.params);
    asked.push_back(p["qecoreKey"]);
    if (p["qecoreKey"] == ":tvbox_setting/uibc_tcp_server/sk")
      return Value(std::string("0123456789abcdef"));
    return Value();
  });
  // The fixture has already opened the page once, so the link's state from that opening is removed
  // before the page is opened with the bad id.
  WirelessSocket::resetForTest();
  WirelessEncrypt::resetForTest();
  const size_t errors = uncaught.size();
  LaunchWireLessMainPageParam param;
  param.imid = "10001x";
  fe().onWirelessFeMainPageInitState(param);
  ASSERT_TRUE(settle([&] { return uncaught.size() > errors; }));
  EXPECT_EQ(uncaught.size(), errors + 1);
  EXPECT_NE(uncaught.back().find("10001x"), std::string::npos) << uncaught.back();
  // The id has to be a number for the link. "10001x" is refused before the key is requested, so
  // the key's setting is missing from `asked`, and the error names the offending text.
  EXPECT_FALSE(WirelessEncrypt::existEncryptKey());
  EXPECT_EQ(std::count(asked.begin(), asked.end(), ":tvbox_setting/uibc_tcp_server/sk"), 0);
}

TEST_F(WirelessMessageDesktopReceiverFeTest,
       TheControlLinkFollowsTheMainCastAndTakesTheHostsAnswers) {
  // The box gets the same key that the host's answer supplies below. With different keys it could
  // not read the messages, and the checks on their content would fail.
  LinkTestBox box("0123456789abcdef", WirelessEncrypt::kDefaultIv);
  ASSERT_TRUE(box.listen());
  Strings asked;
  host.answerHostEvent(
      "front_call_native_qecore_dynaConfig", [&box, &asked](const Front2NAMessage& m) {
        const Json p = Json::parse(*m.params);
        // Other settings may be asked for while the page opens. Just those of the link are
        // recorded, so that the order check below is exact.
        if (p["qecoreKey"].get<std::string>().starts_with(":tvbox_setting/uibc_tcp_server/"))
          asked.push_back(p["qecoreKey"]);
        if (p["qecoreKey"] == ":tvbox_setting/uibc_tcp_server/port")
          return Value(int64_t{box.port()});
        if (p["qecoreKey"] == ":tvbox_setting/uibc_tcp_server/sk")
          return Value(std::string("0123456789abcdef"));
        return Value();
      });
  answerHost();
  WirelessSocket::resetForTest();
  LaunchWireLessMainPageParam param;
  param.imid = "10001";
  fe().onWirelessFeMainPageInitState(param);
  ASSERT_TRUE(settle([] { return WirelessEncrypt::existEncryptKey(); }));
  // The link's settings are read before its key.
  EXPECT_EQ(asked,
            (Strings{":tvbox_setting/uibc_tcp_server/port", ":tvbox_setting/uibc_tcp_server/sk"}));
  // The fourth box is "777777". It gets the loopback address before it is polled, because the link
  // takes the address from the polled record and must reach the listening test box.
  plugin.boxes[3].lanIp = "127.0.0.1";
  fe().addStatusPolling("777777");
  clock.flush();

  ask("start_connect", {{"cast_code", "777777"}, {"mode", 0}});
  // The connection uses a real socket, so settle waits for the greeting to arrive. The user id was
  // given as text and is sent as the number 10001.
  ASSERT_TRUE(settle([&] { return box.received().size() == 1; }));
  EXPECT_EQ(box.received()[0]["action"], "hello");
  EXPECT_EQ(box.received()[0]["imid"], 10001);
  EXPECT_EQ(logCount("socket连接::127.0.0.1"), 1u);
  EXPECT_TRUE(WirelessSocket::instance().enabled);

  // Run on the loop only: the open link's heartbeat keeps the clock from idling.
  auto tell = [this](const std::string& cmd, const Json& data) {
    auto answer = engine::toFuture(
        WirelessMessageDesktopReceiverFe().receiveMessage({{"cmd", cmd}, {"data", data}}));
    clock.flush();
    EXPECT_TRUE(answer.isCompleted()) << cmd;
    EXPECT_FALSE(answer.isCompleted() && answer.get()) << cmd << " answers null";
  };
  tell("agree_uibc", Json::object());
  tell("refuse_uibc", Json::object());
  // The greeting plus the two answers make three messages, checked in the order in which they
  // arrived.
  ASSERT_TRUE(settle([&] { return box.received().size() == 3; }));
  EXPECT_EQ(box.actions(), (Strings{"hello", "agree_uibc", "refuse_uibc"}));
  tell("network_status", {{"net_status", 0}});
  EXPECT_EQ(WirelessSocket::instance().networkStatus(),
            WSNetworkStatus::WSNetworkStatusDisconnected);
  tell("network_status", {{"net_status", 1}});
  EXPECT_EQ(WirelessSocket::instance().networkStatus(), WSNetworkStatus::WSNetworkStatusConnected);

  // The cast's end closes the link for good.
  tell("stop_connect", Json::object());
  ASSERT_TRUE(settle([&] { return !box.connected(); }));
  EXPECT_FALSE(WirelessSocket::instance().enabled);
  EXPECT_TRUE(WirelessSocket::lastAddress().empty());
}

// Invitations of a room's device go out as signalling commands; the host
// hears the device's status from the answer and from later acknowledgements.
class WirelessInviteTest : public WirelessMessageDesktopReceiverFeTest {
 protected:
  // The runtime and the front interface have to be in place before a signalling command can be
  // sent. Clearing comes last, so the messages of this set-up are not mistaken for those of a
  // test.
  WirelessInviteTest() {
    AppRuntime::instance().init();
    Api2Front::setup(&AppRuntime::api2FrontImpl());
    host.clearSent();
  }
  // Returns after one flush with the command sent and the answer normally still open. The caller
  // then completes it with reply() or by running the clock.
  engine::Future<std::optional<std::string>> send(const std::string& cmd, const Json& data) {
    auto answer = engine::toFuture(
        WirelessMessageDesktopReceiverFe().receiveMessage({{"cmd", cmd}, {"data", data}}));
    clock.flush();
    return answer;
  }
  // Answers the last command sent with this code, heads and body.
  void reply(const std::string& command, int64_t code,
             std::optional<std::string> body = std::nullopt) {
    // The reply copies the sequence number of the latest command, which is what matches it to the
    // waiting request. A test with two open commands could therefore answer just the newer one.
    const auto commands = host.sentCommands();
    ASSERT_FALSE(commands.empty());
    host.onTCPResponse(BaseResponse{.responseHead = HeadMap{{"cid", "42"}},
                                    .superCommand = "multimedia",
                                    .command = command,
                                    .commandBody = std::move(body),
                                    .type = "R",
                                    .seq = commands.back().seq,
                                    .code = code});
    clock.flush();
  }
  // The expected status event for a single member. `self` is 1 when the current user is the
  // inviter.
  static Json change(int64_t code, int64_t self, const std::string& imid, int64_t status) {
    return {{"code", code},
            {"cid", 42},
            {"invite_id", "i1"},
            {"self_invite", self},
            {"members", Json::array({{{"imid", imid}, {"status", status}}})}};
  }
  // A complete invitation in which the device type is the one thing that varies. The "device_imid"
  // 501 is the device that the replies below have to name.
  static Json request(int64_t typeId) {
    return {{"cid", 42},
            {"invite_id", "i1"},
            {"pin", "9"},
            {"room_id", 7},
            {"display_name", "Room 301"},
            {"location", "Tower"},
            {"device_imid", "501"},
            {"deviceTypeId", typeId},
            {"phone", "8001"}};
  }
};

TEST_F(WirelessInviteTest, AnInvitationNamesTheDevicesPlatformAndTheHostHearsItsStatus) {
  // Types 3 and 13 share a platform. A type outside the mapping, such as 26 or 0, still sends the
  // invitation, with the platform given as unknown.
  const std::pair<int64_t, std::string> plats[] = {{1, "pstn"},   {2, "cisco"}, {3, "mrlon"},
                                                   {13, "mrlon"}, {7, "mrlat"}, {26, "unknown"},
                                                   {0, "unknown"}};
  for (const auto& [typeId, plat] : plats) {
    host.clearSent();
    auto answer = send("invite", request(typeId));
    const auto commands = host.sentCommands();
    ASSERT_EQ(commands.size(), 1u) << typeId;
    EXPECT_EQ(commands[0].command, "invite");
    EXPECT_NE(commands[0].commandBody->find(
                  R"(<room_info room_id="7" display_name="Room 301" location="Tower">)"),
              std::string::npos);
    EXPECT_NE(commands[0].commandBody->find(R"(<device imid="501" plat=")" + plat + R"(")"),
              std::string::npos)
        << typeId << " " << *commands[0].commandBody;
    const std::string* referFrom =
        commands[0].commandHead ? commands[0].commandHead->find("refer_from") : nullptr;
    ASSERT_TRUE(referFrom);
    EXPECT_EQ(*referFrom, "miracast");
    // Device 500 stands first with a different state, so taking the first device without comparing
    // ids would give the wrong status. State 9 of device 501 becomes status 4 for the host.
    reply(
        "invite", 200,
        R"(<conference><room_info room_id="7"><device imid="500" state="3"/><device imid="501" state="9"/>)"
        R"(</room_info></conference>)");
    ASSERT_TRUE(answer.isCompleted());
    EXPECT_EQ(answer.get(), R"({"code":1})");
    EXPECT_EQ(sent("conf_device_status_change"), std::vector<Json>{change(0, 1, "501", 4)})
        << typeId;
  }

  // Refused: the device is reported with the failure; not in the answer: status 0.
  host.clearSent();
  // Two codes report the refusal: the caller's answer has 0 and the status event has -1. The reply
  // names device 502 only, so there is no state for 501 and its status is 0.
  auto refused = send("invite", request(13));
  reply(
      "invite", 403,
      R"(<conference><room_info room_id="7"><device imid="502" state="9"/></room_info></conference>)");
  EXPECT_EQ(refused.get(), R"({"code":0})");
  EXPECT_EQ(sent("conf_device_status_change"), std::vector<Json>{change(-1, 1, "501", 0)});

  // What the request leaves out, the host does not hear.
  host.clearSent();
  Json bare = request(13);
  // The three fields are removed from the request, and the event must leave them out too, without
  // nulls or defaults in their place. The empty conference in the reply also gives status 0.
  for (const char* key : {"cid", "invite_id", "device_imid"}) bare.erase(key);
  auto partial = send("invite", bare);
  reply("invite", 200, "<conference/>");
  EXPECT_EQ(partial.get(), R"({"code":1})");
  const Json leftOut = {{"code", 0}, {"self_invite", 1}, {"members", Json::array({{{"status", 0}}})}};
  EXPECT_EQ(sent("conf_device_status_change"), std::vector<Json>{leftOut});

  // An answer that cannot be read, and no answer at all, answer -1 and tell the host nothing.
  host.clearSent();
  auto unreadable = send("invite", request(13));
  reply("invite", 200, "<conference><room_info");
  EXPECT_EQ(unreadable.get(), R"({"code":-1})");
  host.clearSent();
  auto silent = send("invite", request(13));
  // No reply is given, so the pending timers are run until the request times out. The caller gets
  // -1, which differs from the 0 of a refusal.
  clock.runUntilIdle();
  ASSERT_TRUE(silent.isCompleted());
  EXPECT_EQ(silent.get(), R"({"code":-1})");
  EXPECT_TRUE(sent("conf_device_status_change").empty());
}

TEST_F(WirelessInviteTest, TheStatusIsTheFirstMatchingDeviceOfTheAnswersRooms) {
  const InviteResponseEntity reply(BaseResponse{
      .superCommand = "multimedia",
      .command = "invite",
      .commandBody =
          R"(<conference><room_info room_id="1"><device imid="8" state="0"/></room_info>)"
          R"(<room_info room_id="2"><device imid="9" state="1"/><device imid="8" state="9"/></room_info>)"
          R"(</conference>)"});
  // Device 8 appears in both rooms with states 0 and 9. The first one counts, so the status is 1
  // and not the 4 that state 9 would give. Device 9 is found in the second room, and ids that are
  // not in the answer give 0.
  const std::pair<std::string, int64_t> table[] = {{"8", 1}, {"9", 6}, {"7", 0},
                                                   {"", 0},  {"x", 0}, {"0", 0}};
  for (const auto& [id, status] : table)
    EXPECT_EQ(WirelessFeLogic::_queryDeviceStatusFromInviteResponse(id, reply), status) << id;
}

TEST_F(WirelessInviteTest, ACancellationAnswersTheMemberAndWhetherTheServiceTookIt) {
  const Json data = {{"cid", 42}, {"imid", "501"}, {"invite_id", "i1"}};
  // A cancellation goes out as the command "manage" with the member in its body, and the reply has
  // to use that name as well.
  auto taken = send("cancel_invite", data);
  const auto commands = host.sentCommands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].command, "manage");
  EXPECT_EQ(commands[0].commandBody,
            R"(<conference><member_set><member imid="501"/></member_set></conference>)");
  reply("manage", 200);
  // The member id was sent as text and is answered as the number 501.
  EXPECT_EQ(taken.get(), R"({"code":1,"cid":42,"imid":501,"invite_id":"i1"})");

  auto refused = send("cancel_invite", data);
  reply("manage", 500);
  EXPECT_EQ(refused.get(), R"({"code":0,"cid":42,"imid":501,"invite_id":"i1"})");
  // A request without the member and the invitation is answered with 0 and null for them. No reply
  // within the time limit gives the same "code" 0 as a refusal.
  auto unanswered = send("cancel_invite", {{"cid", 42}});
  clock.runUntilIdle();
  EXPECT_EQ(unanswered.get(), R"({"code":0,"cid":42,"imid":0,"invite_id":null})");
}

TEST_F(WirelessInviteTest, AcknowledgementsReachTheHostWithTheMembersNewStatus) {
  // The inviter in each acknowledgement is compared with the current user, so the user has to be
  // set before the first message. The flush lets the change take effect.
  UserManager::updateCurrentUser(R"({"imid":10001})");
  clock.flush();
  struct Case {
    HeadMap heads;
    Json expected;
  };
  // Leaves the header out when no value is given, so the cases can tell a missing header from a
  // present one.
  auto heads = [](const std::string& action, const std::string& inviter, const std::string& uid) {
    HeadMap h{{"cid", "42"}, {"invite_id", "i1"}, {"inviter", inviter}};
    if (!action.empty()) h.set("action", action);
    if (!uid.empty()) h.set("uid", uid);
    return h;
  };
  // Inviter 10002 is someone else, so "self_invite" is 0 in that row. An action outside the known
  // ones, such as "ring", is still passed on, with status 0.
  const std::vector<Case> cases = {
      {heads("join", "10001", "501"), change(1, 1, "501", 4)},
      {heads("reject", "10002", "501"), change(1, 0, "501", 3)},
      {heads("no_reply", "10001", "502"), change(1, 1, "502", 7)},
      {heads("leave", "10001", "502"), change(1, 1, "502", 5)},
      {heads("ring", "10001", "502"), change(1, 1, "502", 0)},
      // The ack reads a missing uid as 0.
      {heads("", "10001", ""), change(1, 1, "0", 0)},
      // Without an invitation id the host hears none.
      {HeadMap{{"cid", "42"}, {"inviter", "10001"}, {"uid", "501"}, {"action", "join"}},
       {{"code", 1},
        {"cid", 42},
        {"self_invite", 1},
        {"members", Json::array({{{"imid", "501"}, {"status", 4}}})}}},
  };
  for (const auto& c : cases) {
    host.clearSent();
    // Sent with type "N" and without a sequence number: the message belongs to no open request and
    // has to find its way through the invitation key registered by the page.
    host.onTCPResponse(BaseResponse{.responseHead = c.heads,
                                    .superCommand = "multimedia",
                                    .command = "invite_ack",
                                    .type = "N",
                                    .version = "9.8",
                                    .code = 200});
    clock.flush();
    EXPECT_EQ(sent("conf_device_status_change"), std::vector<Json>{c.expected})
        << c.expected.dump();
  }
}

}  // namespace
