// The casting main page's road: the typed code, the start, the states that
// move the page, further boxes, the stop and the suggestions.
#include "app/casting/viewmodel/wireless_main_view_model.h"

#include <gtest/gtest.h>

#include "app/casting/viewmodel/tests/casting_page_fixture.h"

namespace {

using Strings = std::vector<std::string>;

class WirelessMainViewModelTest : public CastingPageTest {};

TEST_F(WirelessMainViewModelTest, ATypedCodeIsLookedUpOnceAndListsTheOtherBoxesOfItsOffice) {
  int notified = 0;
  vm().addListener([&] { ++notified; });
  vm().codeInputChange("888 88");
  clock.flush();
  EXPECT_EQ(vm().mainScreen.tpCode, "88888");
  EXPECT_EQ(vm().mainScreen.type, MainScreen::kEditing);
  EXPECT_FALSE(vm().codeInputComplete());
  EXPECT_EQ(vm().toCastDeviceNumInSceneInputCode(), 0);
  EXPECT_TRUE(callsOf("search").empty());
  // The count's hash, exclusive-or 1231 or 1237 for the starting and the complete flag.
  EXPECT_EQ(vm().listenAttributesInSceneInputCode(), size_t{0} ^ 1237 ^ 1237);

  vm().codeInputChange("888 888");
  EXPECT_EQ(vm().toCastDeviceNumInSceneInputCode(), 1) << "counted before any lookup";
  EXPECT_EQ(vm().listenAttributesInSceneInputCode(), size_t{1} ^ 1237 ^ 1231);
  clock.flush();
  EXPECT_EQ(callsOf("search"), (Strings{R"({"key":"888888"})", R"({"key":"A1"})"}));
  EXPECT_EQ(vm().mainDeviceQueryState(), MainDeviceQueryState::SUCCESS);
  EXPECT_EQ(vm().mainScreen.type, MainScreen::kResolved);
  EXPECT_EQ(codeOf(vm().mainScreen.device), "888888");
  // Same office, another code: 888802 has no office.
  EXPECT_EQ(codes(vm().castDevicesInMeeting()), Strings{"888801"});
  EXPECT_GE(notified, 3);

  // Deleting a character goes back to editing without a lookup.
  vm().codeInputChange("88888");
  clock.flush();
  EXPECT_EQ(callsOf("search").size(), 2u);
  EXPECT_EQ(vm().mainScreen.type, MainScreen::kEditing);
  EXPECT_EQ(vm().mainDeviceQueryState(), MainDeviceQueryState::UNKNOWN);

  // An unknown code fails with the toast; a box without an office lists nothing.
  vm().codeInputChange("000000");
  clock.flush();
  EXPECT_EQ(vm().mainDeviceQueryState(), MainDeviceQueryState::FAIL);
  EXPECT_EQ(toasts(), Strings{"Input error of screen code"});
  vm().codeInputChange("888802");
  clock.flush();
  EXPECT_EQ(vm().mainDeviceQueryState(), MainDeviceQueryState::SUCCESS);
  EXPECT_EQ(callsOf("search").back(), R"({"key":"A1 east"})");
  EXPECT_EQ(codes(vm().castDevicesInMeeting()), Strings{"888801"}) << "the list is not emptied by typing";

  // The first code typed again lists its room's other box once, still ticked.
  vm().onCastDevicesInMeetingItemTap(vm().castDevicesInMeeting().front());
  vm().codeInputChange("888888");
  clock.flush();
  EXPECT_EQ(callsOf("search").back(), R"({"key":"A1"})");
  EXPECT_EQ(codes(vm().castDevicesInMeeting()), Strings{"888801"});
  EXPECT_EQ(codes(vm().getAllScreens()), (Strings{"888888", "888801"}));
}

TEST_F(WirelessMainViewModelTest, ACastStartsSpinsUntilTheMainStateAndThenAddsTheTickedBoxes) {
  vm().codeInputChange("888888");
  clock.flush();
  vm().onCastDevicesInMeetingItemTap(vm().castDevicesInMeeting().front());
  EXPECT_EQ(vm().toCastDeviceNumInSceneInputCode(), 2);
  EXPECT_EQ(codes(vm().getAllScreens()), (Strings{"888888", "888801"}));
  EXPECT_TRUE(vm().getAllScreens().front()->isMainScreen);

  EXPECT_EQ(vm().listenAttributesInSceneInputCode(), size_t{2} ^ 1237 ^ 1231);

  plugin.quietCodes = {"888888"};
  vm().onCastBtnTap();
  clock.flush();
  EXPECT_TRUE(vm().isStartCasting());
  EXPECT_EQ(vm().listenAttributesInSceneInputCode(), size_t{2} ^ 1231 ^ 1231) << "the spinner shows";
  EXPECT_EQ(callsOf("startScreen"), Strings{R"({"code":"888888","cast_mode":0,"share_audio":false})"});
  EXPECT_EQ(codes(vm().selectedDevices()), (Strings{"888888", "888801"}));

  plugin.quietCodes.clear();
  plugin.reportState("888888", 200000);
  clock.flush();
  EXPECT_FALSE(vm().isStartCasting());
  EXPECT_TRUE(vm().isCasting());
  EXPECT_EQ(vm().viewType(), ViewType::SCENE_CASTING);
  EXPECT_TRUE(vm().selectedDevices().front()->isSuccess);
  EXPECT_EQ(hostEvents(), Strings{"open_wireless_float_icon"});
  // The other box joins in one request and reports 200 for itself.
  EXPECT_EQ(callsOf("appendScreens"), Strings{R"({"codes":"[\"888801\"]"})"});
  EXPECT_TRUE(vm().selectedDevices()[1]->isSuccess);
  EXPECT_EQ(vm().getMainScreenCode(), "888888") << "mainScreen was cleared by the scene change";
  EXPECT_EQ(vm().mainScreen.tpCode, "");
  EXPECT_TRUE(vm().castDevicesInMeeting().empty());

  // A repeated casting state adds the other boxes again, never the main box.
  plugin.reportState("888888", 200000);
  clock.flush();
  EXPECT_EQ(callsOf("appendScreens").back(), R"({"codes":"[\"888801\"]"})");
  EXPECT_TRUE(vm().isCasting());
  EXPECT_EQ(vm().viewType(), ViewType::SCENE_CASTING);
}

TEST_F(WirelessMainViewModelTest, StartsCheckTheCodeAndAskBeforeReplacingABusyBox) {
  vm().initContext(page());
  // Codes of the wrong length do nothing at all.
  for (const char* code : {"12345", "1234567", ""}) vm().checkAndStartMainScreen(code);
  clock.flush();
  EXPECT_EQ(plugin.calls().size(), 1u) << plugin.calls().back();  // initConfig
  EXPECT_TRUE(toasts().empty());

  // A code nobody knows: the toast, the current boxes kept as selected.
  vm().checkAndStartMainScreen("000000");
  clock.flush();
  EXPECT_EQ(toasts(), Strings{"Input error of screen code"});
  EXPECT_EQ(codes(vm().selectedDevices()), Strings{"000000"});
  EXPECT_TRUE(callsOf("startScreen").empty());

  // A busy box asks; Cancel starts nothing, Confirm starts.
  vm().checkAndStartMainScreen("555555");
  clock.flush();
  EXPECT_EQ(vm().selectedDevices().front()->getDeviceStatus(), DeviceStatus::BUSY);
  answerDialog(false);
  EXPECT_TRUE(callsOf("startScreen").empty());
  vm().checkAndStartMainScreen("555555");
  clock.flush();
  answerDialog(true);
  EXPECT_EQ(callsOf("startScreen").size(), 1u);
  WirelessMainViewModel::resetForTest();

  // An added box that is busy asks too, although the main box is ready.
  vm().initContext(page());
  vm().onClickAppendScreenBtn();
  SearchResultItemData busy;
  busy.tpCode = "555555";
  busy.boxStatus = "4";
  vm().onSearchItemClick(vm().toSearchDevices().front(), busy);
  vm().checkAndStartMainScreen("777777");
  clock.flush();
  ASSERT_NE(dialog(), nullptr);
  answerDialog(false);
  // Without the check a busy box starts at once.
  vm().checkAndStartMainScreen("777777", false);
  clock.flush();
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_EQ(callsOf("startScreen").back(), R"({"code":"777777","cast_mode":0,"share_audio":false})");
}

TEST_F(WirelessMainViewModelTest, MainStatesEndTheCastAsTheirStatusSays) {
  struct Case {
    int64_t status;
    const char* toast;  // "" for none
    bool reset;
    bool stops;
  };
  const Case cases[] = {
      {211030, "The wireless projection has ended", true, true},
      {211031, "Wireless Projection is abnormal disconnected, Please try again", true, true},
      {210012, "Wireless Projection is abnormal disconnected, Please try again", true, true},
      {100004, "Wireless Projection is abnormal disconnected, Please try again", true, true},
      {211002, "The recording screen is not authorized by the system", false, false},
      {100000, "Error, Please try again", true, false},
      {211027, "Error, Please try again", true, false},
      {200001, "", true, false},
      {4046, "", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    WirelessMainViewModel::resetForTest();
    castTo("888888");
    host.clearSent();
    const size_t stops = callsOf("stopScreen").size();
    const int asks = calendarAsks;
    plugin.reportState("888888", c.status);
    clock.flush();
    EXPECT_FALSE(vm().isCasting());
    EXPECT_EQ(toasts(), c.toast[0] ? Strings{c.toast} : Strings{});
    // A stop ends the cast once more when the plugin reports it.
    const size_t rounds = c.stops ? 2 : 1;
    EXPECT_EQ(hostEvents(), Strings(rounds, "close_wireless_float_icon"));
    EXPECT_EQ(vm().viewType(), c.reset ? ViewType::SCENE_INPUT_CODE : ViewType::SCENE_CASTING);
    EXPECT_EQ(vm().selectedDevices().empty(), c.reset);
    EXPECT_EQ(callsOf("stopScreen").size(), stops + (c.stops ? 1 : 0));
    awaitSuggestions(rounds);
    EXPECT_EQ(calendarAsks, asks + static_cast<int>(rounds)) << "suggestions are asked for again";
  }

  // No permission: the toast and the host event, nothing reset or stopped.
  WirelessMainViewModel::resetForTest();
  castTo("888888");
  host.clearSent();
  plugin.reportState("888888", 4009);
  clock.flush();
  EXPECT_EQ(toasts(), Strings{"screen recording permission is disabled"});
  EXPECT_EQ(hostEvents(), Strings{"no_share_screen_permission"});
  EXPECT_TRUE(vm().isCasting());
  EXPECT_EQ(vm().viewType(), ViewType::SCENE_CASTING);
}

TEST_F(WirelessMainViewModelTest, AStartThatHearsNoStateIsOnlyLoggedAndKeepsSpinning) {
  plugin.quietCodes = {"888888"};
  vm().checkAndStartMainScreen("888888");
  clock.flush();
  EXPECT_TRUE(vm().isStartCasting());
  clock.advance(WirelessLogic::kStateWaitMs - 1);
  EXPECT_EQ(logCount("_startMainScreen::"), 0u);
  clock.advance(1);
  EXPECT_EQ(logCount("_startMainScreen::"), 1u);
  EXPECT_TRUE(vm().isStartCasting()) << "until a state or a stop ends it";
  EXPECT_TRUE(toasts().empty());

  // The extend mode waits as long, in the cast guide (the host's log starts
  // afresh).
  host.clearSent();
  WirelessModeViewModel::instance().onExtendModeCheckBoxClick();
  vm().checkAndStartMainScreen("888888");
  clock.flush();
  EXPECT_EQ(callsOf("startScreen").back(), R"({"code":"888888","cast_mode":1,"share_audio":false})");
  EXPECT_EQ(vm().viewType(), ViewType::SCENE_CAST_GUIDE);
  EXPECT_TRUE(vm().getAllScreens().empty());
  clock.advance(WirelessLogic::kStateWaitMs - 1);
  EXPECT_EQ(logCount("_startMainScreen::"), 0u);
  clock.advance(1);
  EXPECT_EQ(logCount("_startMainScreen::"), 1u);
  EXPECT_TRUE(vm().isStartCasting());
  EXPECT_TRUE(toasts().empty());

  // A later main state ends the spinning.
  plugin.quietCodes.clear();
  plugin.reportState("888888", 200001);
  clock.flush();
  EXPECT_FALSE(vm().isStartCasting());
}

TEST_F(WirelessMainViewModelTest, StoppingEndsEveryCastInMirrorModeAndAsksOnlyForSeveralBoxes) {
  vm().initContext(page());
  WirelessModeViewModel::instance().onExtendModeCheckBoxClick();
  castTo("888888");
  const int asks = calendarAsks;
  vm().onCastBtnTap();
  clock.flush();
  EXPECT_EQ(dialog(), nullptr) << "one box: no question";
  // An extend cast too is stopped as a mirror cast: that stop ends every cast.
  EXPECT_EQ(callsOf("stopScreen"), Strings{R"({"cast_mode":0})"});
  EXPECT_EQ(vm().viewType(), ViewType::SCENE_INPUT_CODE);
  EXPECT_FALSE(vm().isCasting());
  // Once for the stop, once for the end the plugin reports.
  awaitSuggestions(2);
  EXPECT_EQ(calendarAsks, asks + 2);

  // Two boxes: the question first.
  WirelessMainViewModel::resetForTest();
  vm().initContext(page());
  vm().codeInputChange("888888");
  clock.flush();
  vm().onCastDevicesInMeetingItemTap(vm().castDevicesInMeeting().front());
  vm().onCastBtnTap();
  clock.flush();
  ASSERT_TRUE(vm().isCasting());
  ASSERT_EQ(vm().selectedDevices().size(), 2u);
  vm().onCastBtnTap();
  answerDialog(false);
  EXPECT_TRUE(vm().isCasting());
  vm().onCastBtnTap();
  answerDialog(true);
  EXPECT_FALSE(vm().isCasting());
  EXPECT_EQ(callsOf("stopScreen").size(), 2u);
}

TEST_F(WirelessMainViewModelTest, AddRoomRowsStopAtTheRemoteCountAndRefuseBoxesAlreadyCast) {
  // The default limit is 5: a sixth row is still taken, the seventh tap is refused.
  for (int i = 0; i < 6; ++i) vm().onClickAppendScreenBtn();
  EXPECT_EQ(vm().toSearchDevices().size(), 6u);
  EXPECT_TRUE(toasts().empty());
  vm().onClickAppendScreenBtn();
  EXPECT_EQ(vm().toSearchDevices().size(), 6u);
  EXPECT_EQ(toasts(), Strings{"Connect up to 5 projection devices"});
  // Deleting an empty row takes that row alone, not the other empty ones.
  const auto empty = vm().toSearchDevices();
  vm().onDeleteAppendDevice(empty[4]);
  ASSERT_EQ(vm().toSearchDevices().size(), 5u);
  EXPECT_EQ(vm().toSearchDevices()[4], empty[5]);
  EXPECT_EQ(vm().toSearchDevices()[3], empty[3]);
  WirelessMainViewModel::resetForTest();
  host.clearSent();

  LaunchWireLessMainPageParam param;
  param.remoteCount = 2;
  auto started = engine::toFuture(vm().onWirelessMainPageInitState(param));
  clock.flush();
  awaitSuggestions();
  for (int i = 0; i < 4; ++i) vm().onClickAppendScreenBtn();
  EXPECT_EQ(vm().toSearchDevices().size(), 3u);
  EXPECT_EQ(toasts(), Strings{"Connect up to 2 projection devices"});

  vm().codeInputChange("888888");
  clock.flush();
  const auto rows = vm().toSearchDevices();
  auto record = [](const char* code) {
    SearchResultItemData d;
    d.tpCode = code;
    return d;
  };
  vm().onSearchItemClick(rows[0], record("888888"));
  EXPECT_TRUE(vm().appendDevices().empty()) << "the main box itself";
  vm().onCastDevicesInMeetingItemTap(vm().castDevicesInMeeting().front());
  vm().onSearchItemClick(rows[0], record("888801"));
  EXPECT_TRUE(vm().appendDevices().empty()) << "a ticked box of the room";
  vm().onSearchItemClick(rows[0], record("777777"));
  vm().onSearchItemClick(rows[1], record("777777"));
  EXPECT_EQ(codes(vm().appendDevices()), Strings{"777777"});
  EXPECT_FALSE(rows[1]->searchResultItemData);
  // A search without results clears the row's pick.
  vm().onSearchResultChange(rows[0], "zz", {});
  EXPECT_EQ(rows[0]->searchText, "zz");
  EXPECT_TRUE(vm().appendDevices().empty());
  vm().onSearchItemClick(rows[0], record("777777"));
  vm().onSearchItemClick(rows[1], record("555555"));
  // Deleting a row before the cast sends nothing.
  vm().onDeleteAppendDevice(rows[1]);
  EXPECT_EQ(codes(vm().appendDevices()), Strings{"777777"});
  EXPECT_EQ(vm().toSearchDevices().size(), 2u);
  EXPECT_TRUE(callsOf("removeItemScreen").empty());

  vm().onCastBtnTap();
  clock.flush();
  ASSERT_TRUE(vm().isCasting());
  EXPECT_EQ(callsOf("appendScreens"), Strings{R"({"codes":"[\"777777\",\"888801\"]"})"});
  // While casting, the rows of the cast are cleared; a removal reaches the plugin.
  const auto selected = vm().selectedDevices();
  ASSERT_EQ(selected.size(), 3u);
  vm().onDeleteOneDeviceWhenCasting(selected[1]);
  clock.flush();
  EXPECT_EQ(callsOf("removeItemScreen"), Strings{R"({"code":"777777"})"});
  EXPECT_EQ(codes(vm().selectedDevices()), (Strings{"888888", "888801"}));
}

TEST_F(WirelessMainViewModelTest, AFailedAddedBoxCanBeReconnectedAndItsOwnStateCompletesIt) {
  vm().initContext(page());
  plugin.startStatus["888801"] = 4107;
  vm().codeInputChange("888888");
  clock.flush();
  vm().onCastDevicesInMeetingItemTap(vm().castDevicesInMeeting().front());
  vm().onCastBtnTap();
  clock.flush();
  const auto selected = vm().selectedDevices();
  ASSERT_EQ(selected.size(), 2u);
  const auto added = selected[1];
  EXPECT_FALSE(added->isSuccess);
  EXPECT_FALSE(added->isRetry);

  // The main box never offers reconnection.
  vm().onOneInCastingDeviceTap(selected[0], true);
  EXPECT_EQ(dialog(), nullptr);
  // A failed box does; Cancel leaves it failed.
  vm().onOneInCastingDeviceTap(added, false);
  answerDialog(false);
  EXPECT_TRUE(callsOf("appendScreen").empty());
  plugin.startStatus.erase("888801");
  plugin.quietCodes = {"888801"};
  vm().onOneInCastingDeviceTap(added, false);
  answerDialog(true);
  EXPECT_EQ(callsOf("appendScreen"), Strings{R"({"code":"888801"})"});
  EXPECT_TRUE(added->isRetry);
  // While it waits, a tap does nothing; a wait without a state fails it.
  vm().onOneInCastingDeviceTap(added, false);
  EXPECT_EQ(dialog(), nullptr);
  clock.advance(WirelessLogic::kStateWaitMs);
  EXPECT_FALSE(added->isRetry);
  EXPECT_FALSE(added->isSuccess);

  // Adding it again: its own state 200 completes it.
  plugin.quietCodes.clear();
  vm().appendOneDeviceWhenCasting(added);
  EXPECT_TRUE(added->isRetry);
  clock.flush();
  EXPECT_TRUE(added->isSuccess);
  EXPECT_FALSE(added->isRetry);
  EXPECT_EQ(WirelessLogic::pendingCount(), 0u);
}

TEST_F(WirelessMainViewModelTest, SuggestionsComeFromTheFirstSixMeetingRoomsAndSwitchTheScene) {
  // Seven meetings, given out of order: the six earliest rooms are searched.
  meetings({{"R7", 700}, {"B2", 200}, {"A1", 100}, {"R4", 400}, {"C3", 300}, {"R5", 500}, {"R6", 600}});
  plugin.boxes.push_back({"444444", "R4", "Annex"});
  plugin.boxes.push_back({"666666", "R6", "Annex"});
  plugin.boxes.push_back({"777770", "R7", "Annex"});
  vm().queryCalendarLocations(true);
  awaitSuggestions();
  EXPECT_EQ(callsOf("search"), (Strings{R"({"key":"A1"})", R"({"key":"B2"})", R"({"key":"C3"})",
                                        R"({"key":"R4"})", R"({"key":"R5"})", R"({"key":"R6"})"}));
  EXPECT_EQ(vm().viewType(), ViewType::SCENE_SELECT_SUG_DEVICES);
  EXPECT_EQ(codes(vm().sugDevices()),
            (Strings{"888888", "888801", "888802", "777777", "555555", "444444", "666666"}));
  EXPECT_TRUE(vm().sugDevicesTimerRunning());

  // The default limit: six ticks, the seventh refused.
  for (const auto& e : vm().sugDevices()) vm().onSugDeviceItemTap(e);
  EXPECT_EQ(vm().selectedSugDevicesCount(), 6);
  EXPECT_EQ(toasts(), Strings{"Connect up to 6 projection devices"});
  vm().onSugDeviceItemTap(vm().sugDevices()[0]);
  vm().onSugDeviceItemTap(vm().sugDevices()[2]);
  vm().onSugDeviceItemTap(vm().sugDevices()[3]);
  vm().onSugDeviceItemTap(vm().sugDevices()[4]);
  vm().onSugDeviceItemTap(vm().sugDevices()[5]);
  vm().onSugDeviceItemTap(vm().sugDevices()[6]);
  EXPECT_EQ(codes(vm().getAllScreens()), (Strings{"888801", "666666"}));

  // The same box found for two rooms is suggested once.
  plugin.boxes = {{"888888", "A1 B2", "Tower"}};
  meetings({{"A1", 1}, {"B2", 2}});
  vm().queryCalendarLocations(true);
  awaitSuggestions();
  EXPECT_EQ(codes(vm().sugDevices()), Strings{"888888"});
  EXPECT_EQ(vm().selectedSugDevicesCount(), 0) << "a refresh loses the ticks";

  // A refresh that finds nothing goes back to typing a code.
  meetings({});
  const int asks = calendarAsks;
  clock.advance(WirelessMainViewModel::kSugDevicesRefreshMs);
  awaitSuggestions();
  EXPECT_EQ(calendarAsks, asks + 1);
  EXPECT_EQ(vm().viewType(), ViewType::SCENE_INPUT_CODE);
  EXPECT_FALSE(vm().sugDevicesTimerRunning());
}

TEST_F(WirelessMainViewModelTest, ACastFromTheSuggestionsAddsTheOtherTickedBoxesAndIgnoresNewSuggestions) {
  meetings({{"A1", 1}});
  vm().queryCalendarLocations(true);
  awaitSuggestions();
  ASSERT_EQ(vm().viewType(), ViewType::SCENE_SELECT_SUG_DEVICES);
  const auto sug = vm().sugDevices();
  vm().onSugDeviceItemTap(sug[1]);
  vm().onSugDeviceItemTap(sug[0]);
  // The ticks' count against the start flag's hash, 1237 for false and 1231 for true.
  const size_t key = vm().listenAttributesInSceneSelectSugDevices();
  EXPECT_EQ(key, size_t{2} ^ 1237);
  vm().onCastBtnTap();
  EXPECT_EQ(vm().listenAttributesInSceneSelectSugDevices(), size_t{2} ^ 1231) << "the spinner shows";
  clock.flush();
  EXPECT_EQ(callsOf("startScreen"), Strings{R"({"code":"888888","cast_mode":0,"share_audio":false})"});
  ASSERT_EQ(vm().viewType(), ViewType::SCENE_CASTING);
  EXPECT_EQ(callsOf("appendScreens"), Strings{R"({"codes":"[\"888801\"]"})"});
  EXPECT_TRUE(vm().sugDevices().empty());
  EXPECT_FALSE(vm().sugDevicesTimerRunning());

  // A calendar answer during the cast changes nothing.
  meetings({{"B2", 1}});
  vm().queryCalendarLocations(true);
  awaitSuggestions();
  EXPECT_TRUE(vm().sugDevices().empty());
  EXPECT_EQ(vm().viewType(), ViewType::SCENE_CASTING);

  // A calendar failure while choosing returns to typing a code, silently.
  WirelessMainViewModel::resetForTest();
  meetings({{"A1", 1}});
  vm().queryCalendarLocations(true);
  awaitSuggestions();
  ASSERT_EQ(vm().viewType(), ViewType::SCENE_SELECT_SUG_DEVICES);
  host.clearSent();
  server.route(kLocations, [](auto ex) { ex->respondJson(200, R"({"code":500,"msg":"down"})"); });
  vm().queryCalendarLocations(false);
  awaitSuggestions();
  EXPECT_EQ(vm().viewType(), ViewType::SCENE_INPUT_CODE);
  EXPECT_TRUE(toasts().empty());
}

TEST_F(WirelessMainViewModelTest, ThePageStartCastsAFullLaunchCodeElseAsksForSuggestions) {
  const std::pair<std::optional<std::string>, std::string> amended[] = {
      {std::nullopt, ""}, {"", ""},       {"1", "1"},         {"12", "12"},   {"123", "123 "},
      {"1234", "123 4"},  {"123456", "123 456"}, {"1234567", ""}, {"12a", ""}, {"123 456", ""}};
  for (const auto& [code, out] : amended) EXPECT_EQ(WirelessMainViewModel::checkCodeAndAmend(code), out) << code.value_or("-");

  LaunchWireLessMainPageParam param;
  param.wirelessCode = "888888";
  auto started = engine::toFuture(vm().onWirelessMainPageInitState(param));
  clock.flush();
  ASSERT_TRUE(started.isCompleted());
  EXPECT_EQ(callsOf("startScreen").size(), 1u);
  EXPECT_EQ(vm().viewType(), ViewType::SCENE_CASTING);
  EXPECT_EQ(calendarAsks, 0);
  EXPECT_EQ(host.registeredKeys().back(), (Strings{"multimedia:invite_ack", "multimedia:invite"}));

  // While the main box holds its full code (as in the cast guide), any
  // launch code keeps the cast; the casting scene holds none, so there a
  // launch code replaces the cast.
  vm().mainScreen.tpCode = "888888";
  vm().autoConnect("888888");
  vm().autoConnect("777777");
  clock.flush();
  EXPECT_EQ(callsOf("startScreen").size(), 1u);
  EXPECT_TRUE(callsOf("stopScreen").empty());
  vm().mainScreen.tpCode.clear();
  vm().autoConnect("777777");
  clock.flush();
  EXPECT_EQ(callsOf("stopScreen").size(), 1u);
  EXPECT_EQ(callsOf("startScreen").back(), R"({"code":"777777","cast_mode":0,"share_audio":false})");
  // The replaced cast's end asks for suggestions, as every end does.
  awaitSuggestions();

  // A launch code that is not six digits asks for suggestions.
  for (const char* code : {"123 456", "12345"}) {
    WirelessMainViewModel::resetForTest();
    param.wirelessCode = code;
    const int asks = calendarAsks;
    auto again = engine::toFuture(vm().onWirelessMainPageInitState(param));
    clock.flush();
    awaitSuggestions();
    EXPECT_EQ(calendarAsks, asks + 1) << code;
  }
}

TEST_F(WirelessMainViewModelTest, ListedBoxesAreLookedUpEveryTenSecondsAndTakeTheirNewStatus) {
  vm().codeInputChange("888888");
  clock.flush();
  vm().initContext(page());
  vm().onCastDevicesInMeetingItemTap(vm().castDevicesInMeeting().front());
  const size_t searches = callsOf("search").size();
  plugin.boxes[1].boxStatus = "5";
  clock.advance(WirelessMainViewModel::kCastingDevicesRefreshMs - 1);
  EXPECT_EQ(callsOf("search").size(), searches);
  clock.advance(1);
  clock.flush();
  EXPECT_EQ(callsOf("search").size(), searches + 2);
  EXPECT_EQ(vm().castDevicesInMeeting().front()->getDeviceStatus(), DeviceStatus::BUSY);
  // A box that is gone keeps its record.
  plugin.boxes.erase(plugin.boxes.begin());
  clock.advance(WirelessMainViewModel::kCastingDevicesRefreshMs);
  clock.flush();
  EXPECT_EQ(codeOf(vm().mainScreen.device), "888888");
  // In the cast guide nothing is listed, so nothing is looked up.
  vm().updateViewType(ViewType::SCENE_CAST_GUIDE);
  const size_t quiet = callsOf("search").size();
  clock.advance(WirelessMainViewModel::kCastingDevicesRefreshMs);
  EXPECT_EQ(callsOf("search").size(), quiet);
  vm().stopTimer();
  EXPECT_FALSE(vm().castingDevicesTimerRunning());
}

}  // namespace
