// The network-check window from the main engine: opened by other engines'
// commands in its two modes, placed on the visible screen, fed with this
// engine's data a second after opening and on changes, closed in the order
// asked, and forgotten when the host releases it.
#include "app/meeting/windows/conf_network_env_check_manager.h"

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/channels/zelk_meeting_channel.h"
#include "app/meeting/mainwindow/title/tests/main_window_states_fixture.h"
#include "app/meeting/model/data/member_network_quality.h"

namespace {

using namespace main_window_testing;

// Commands come in through deliver() as another engine would send them, the window's own calls
// through fromWindow(). The tests then read actions() for what was done to the window and data()
// for what its page was told. Opens and closes run one after the other, and the data follows each
// open on a timer of its own.
class ConfNetworkEnvCheckManagerTest : public MainWindowStatesTest {
 protected:
  // The commands are installed after the reset; a test that resets in between has to install them
  // again.
  ConfNetworkEnvCheckManagerTest() {
    ConfNetworkEnvCheckManager::resetForTest();
    ConfNetworkEnvCheckManager::installCommands();
  }
  ~ConfNetworkEnvCheckManagerTest() override {
    // The hooks are reached through a static accessor and outlive the fixture, so they are emptied
    // to keep one test's handlers out of the next.
    ConfEngineVoipMain::mainContentHooks() = {};
    ConfNetworkEnvCheckManager::resetForTest();
  }

  ConfNetworkEnvCheckManager& manager() { return ConfNetworkEnvCheckManager::instance(); }

  // A command of another engine, as the meeting channel brings it.
  void deliver(const std::string& name, const Json& params = Json::object()) {
    channels::EncodableList args;
    args.emplace_back(name);
    args.push_back(toEncodable(params));
    host.push(kMeetingToFrontCommand, Value(std::move(args)));
    // Flushes without moving the clock, so that a test can send a second command while the first
    // is still under way, or step up to the one-second mark by hand.
    clock.flush();
  }
  // Everything but the data sent to the window, "create_window" with its
  // route.
  std::vector<std::string> actions() const {
    std::vector<std::string> out;
    for (const auto& call : windowCalls) {
      // Data calls are timed separately and would blur the order of create, frame, show and close;
      // data() reads those.
      if (call.method == "invoke_sub_window_method") continue;
      if (call.method == "create_window")
        out.push_back("create " + fromEncodable(call.arguments)["routeName"].get<std::string>());
      else
        out.push_back(windowTrafficOf(call));
    }
    return out;
  }
  // Renders a call as "7 show", or with its arguments as "7 setFrame {...}"; empty arguments are
  // left out so that plain actions compare as short strings.
  std::string windowTrafficOf(const channels::MethodCall& call) const {
    const Json args = fromEncodable(call.arguments);
    return std::to_string(args["windowId"].get<int64_t>()) + " " +
           args["action"].get<std::string>() +
           (args.contains("args") && !args["args"].empty() ? " " + args["args"].dump() : "");
  }
  std::vector<std::string> data() const { return windowData(); }
  Json createOptions() const { return createdOptions(); }
  // Keeps the whole report and not just its rep_params, because the type is checked as well.
  std::vector<Json> reports() const {
    std::vector<Json> out;
    for (const auto& m : host.sentMessages("local_report")) {
      Json params = Json::parse(m.params.value_or("{}"));
      if (params.contains("data")) params = Json::parse(params["data"].get<std::string>());
      if (params.value("rep_id", "") == "20003.9.81") out.push_back(params);
    }
    return out;
  }
  // Changes the model alone. The manager learns of it when it next reads the member, at an open or
  // after notifyConferenceMemberChanged().
  void setOwnQuality(const std::shared_ptr<Conference>& conference,
                     std::optional<MemberNetworkStatus> status) {
    conference->currentMember()->networkQuality->status = status;
  }
};

// Both modes work from the same centre, (960, 552.5). Simple: 960 - 294 / 2 = 813 and 552.5 - 241
// / 2 - 80 = 352. Full: 960 - 306 / 2 - 150 = 657 and 552.5 - 309 / 2 - 80 = 318.
TEST_F(ConfNetworkEnvCheckManagerTest, TheModesOpenTheirSizesAtTheirPlaces) {
  struct Case {
    bool simple;
    Json size;
    Json position;
    std::string route;
  } cases[] = {
      // Centred, 80 above the centre.
      {true,
       {{"width", 294.0}, {"height", 241.0}},
       {{"left", 813.0}, {"top", 352.0}},
       "ConfNetworkEnvCheckMainPage?isSimpleMode=true"},
      // Also 150 to the left of the centre.
      {false,
       {{"width", 306.0}, {"height", 309.0}},
       {{"left", 657.0}, {"top", 318.0}},
       "ConfNetworkEnvCheckMainPage?isSimpleMode=false"},
  };
  for (const auto& c : cases) {
    // A fresh manager per case, as an open window would be moved instead of created. The host's
    // messages are not cleared, so both reports are there after the loop.
    ConfNetworkEnvCheckManager::resetForTest();
    ConfNetworkEnvCheckManager::installCommands();
    windowCalls.clear();
    deliver("network_check", Json{{"simpleMode", c.simple}});
    clock.runUntilIdle();
    const Json options = createOptions();
    EXPECT_EQ(options["routeName"], c.route);
    EXPECT_EQ(options["size"], c.size);
    EXPECT_EQ(options["minSize"], c.size);
    EXPECT_EQ(options["position"], c.position);
    EXPECT_EQ(options["releaseWhenClose"], true);
    EXPECT_EQ(options["hideWhenDeactive"], false);
    EXPECT_EQ(options["movable"], true);
    EXPECT_EQ(options["resizable"], false);
    EXPECT_EQ(options["win"], (Json{{"windowOrder", -1}}));
    EXPECT_EQ(options["mac"]["level"], 24);
    // False without a screen share; the last test covers the share, where it is true.
    EXPECT_EQ(options["mac"]["action"], false);
    EXPECT_EQ(manager().isSimpleMode(), c.simple);
    EXPECT_TRUE(manager().windowId().has_value());
  }
  ASSERT_EQ(reports().size(), 2u);
  // The source tells the modes apart: "1" for the simple one, "2" for the full one.
  EXPECT_EQ(reports()[0]["rep_params"], (Json{{"source", "1"}}));
  EXPECT_EQ(reports()[1]["rep_params"], (Json{{"source", "2"}}));
  EXPECT_EQ(reports()[1]["rep_type"], "click");
}

// simpleMode must be there and be a boolean. There is no default mode: a missing value and the
// text "yes" both end before any window call.
TEST_F(ConfNetworkEnvCheckManagerTest, ACheckWithoutItsModeOpensNothing) {
  deliver("network_check");
  deliver("network_check", Json{{"simpleMode", "yes"}});
  clock.runUntilIdle();
  EXPECT_TRUE(windowCalls.empty());
  EXPECT_EQ(manager().windowId(), std::nullopt);
  // A close without a window does nothing either.
  deliver("close_network_check");
  clock.runUntilIdle();
  EXPECT_TRUE(windowCalls.empty());
}

TEST_F(ConfNetworkEnvCheckManagerTest, ACloseRightAfterTheOpenWaitsForTheShownWindow) {
  deliver("network_check", Json{{"simpleMode", true}});
  // Sent before the open has run to its end. Were the close run at once, it would find no window
  // and the open would then leave one standing; it waits its turn instead, so "7 show" comes
  // before "7 close".
  deliver("close_network_check");
  clock.runUntilIdle();
  EXPECT_EQ(actions(),
            (std::vector<std::string>{"create ConfNetworkEnvCheckMainPage?isSimpleMode=true",
                                      "7 show", "7 close"}));
  // The host releases it; the next open makes a new window.
  fromWindow(7, "window_release");
  EXPECT_EQ(manager().windowId(), std::nullopt);
  windowCalls.clear();
  deliver("network_check", Json{{"simpleMode", false}});
  clock.runUntilIdle();
  // The id was forgotten on the release and not on the close, so a new window is made here with
  // the next id.
  EXPECT_EQ(manager().windowId(), 8);
  // The released window's calls change nothing.
  fromWindow(7, "close_window");
  clock.runUntilIdle();
  // Had the late request from 7 been taken for the current window, the last action would be "8
  // close".
  EXPECT_EQ(actions().back(), "8 show");
}

// Each open runs in the mode last asked for, read when it runs: two checks
// asked at once make one window of the second mode, not a first-mode page
// in a second-mode frame.
TEST_F(ConfNetworkEnvCheckManagerTest, QueuedOpensRunInTheModeLastAsked) {
  // The second arrives while the first waits for the screen's frame.
  host.setReplyDelay(50);
  // With replies 50 ms late, this open is still waiting for the screen's frame when the next line
  // changes the mode.
  deliver("network_check", Json{{"simpleMode", true}});
  deliver("network_check", Json{{"simpleMode", false}});
  clock.runUntilIdle();
  const Json options = createOptions();
  EXPECT_EQ(options["routeName"], "ConfNetworkEnvCheckMainPage?isSimpleMode=false");
  EXPECT_EQ(options["size"], (Json{{"width", 306.0}, {"height", 309.0}}));
  EXPECT_EQ(options["position"], (Json{{"left", 657.0}, {"top", 318.0}}));
  // Both commands are reported, and both with source "2", since the mode is read when an open runs
  // and not when it is asked for.
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(reports()[0]["rep_params"], (Json{{"source", "2"}}));
  EXPECT_EQ(reports()[1]["rep_params"], (Json{{"source", "2"}}));
}

TEST_F(ConfNetworkEnvCheckManagerTest, AnOpenWindowMovesToTheNewModesFrame) {
  deliver("network_check", Json{{"simpleMode", true}});
  clock.runUntilIdle();
  windowCalls.clear();
  deliver("network_check", Json{{"simpleMode", false}});
  clock.runUntilIdle();
  // The window is kept: its frame is set to the full mode's size and place and it is shown again,
  // with no second creation.
  EXPECT_EQ(
      actions(),
      (std::vector<std::string>{
          R"(7 setFrame {"left":657.0,"top":318.0,"width":306.0,"height":309.0,"absolute":false})",
          "7 show"}));
  // The data is sent again.
  EXPECT_EQ(data().front().rfind("conf_info ", 0), 0u);
}

// Each fact is set to a value that shows in the output: a medium quality is sent as "bad", an
// offline user as qecoreState false, and register state 1 as onRegistState true. The order of the
// four messages is checked as well.
TEST_F(ConfNetworkEnvCheckManagerTest, TheDataFollowsASecondAfterOpening) {
  auto conference = current(ConfClientStatus::onGoing);
  conference->cid = 4242;
  conference->meetingSource = MeetingSource::interview;
  conference->currentMember()->mediaStatus = "3";
  setOwnQuality(conference, MemberNetworkStatus::medium);
  VelacordStateChangeUtil::currentUserState() = ZelkUserState::offline;
  ZelkTeklSdkWrapper::instance().sdkRegisterState = 1;
  deliver("network_check", Json{{"simpleMode", true}});
  // One millisecond short of the second: nothing may have been sent yet.
  clock.advance(999);
  EXPECT_TRUE(data().empty());
  clock.advance(1);
  clock.runUntilIdle();
  EXPECT_EQ(
      data(),
      (std::vector<std::string>{
          R"(conf_info {"cid":"4242","meeting_source":"2","front":"1","anonymous":"0","mediaStatus":"3"})",
          R"(net_quality {"netQuality":"bad"})", R"(qecore_state {"qecoreState":false})",
          R"(tekl_sdk_regist_state {"onRegistState":true})"}));
  // The user state is static and would leak into later tests, so it is put back.
  VelacordStateChangeUtil::currentUserState() = ZelkUserState::noChanged;
}

// A second after each open the data goes to the window there is then, a
// new one that replaced a closed window too.
TEST_F(ConfNetworkEnvCheckManagerTest, EachOpensDataGoesToTheWindowThatExists) {
  // On the clock: window 7 opens at 0, is closed at 400 and released at 500, when 8 is opened. The
  // first open's timer still fires at 1000 and looks up the window of that moment, so 8 gets its
  // data after half a second, and again at 1500 from its own timer.
  deliver("network_check", Json{{"simpleMode", true}});
  clock.advance(400);
  deliver("close_network_check");
  clock.advance(100);
  fromWindow(7, "window_release");
  deliver("network_check", Json{{"simpleMode", true}});
  clock.advance(200);
  ASSERT_EQ(manager().windowId(), 8);
  // At 700 neither timer has fired.
  EXPECT_TRUE(data().empty());
  clock.advance(300);  // the first open's second
  std::vector<std::string> sent;
  for (const auto& call : windowCalls)
    if (call.method == "invoke_sub_window_method")
      sent.push_back(std::to_string(fromEncodable(call.arguments)["windowId"].get<int64_t>()) +
                     " " + fromEncodable(call.arguments)["method"].get<std::string>());
  ASSERT_FALSE(sent.empty());
  // The id matters here: the first open's data must name 8, not the 7 it was started for.
  EXPECT_EQ(sent.front(), "8 conf_info");
  windowCalls.clear();
  clock.advance(500);  // the second open's
  clock.runUntilIdle();
  ASSERT_FALSE(data().empty());
  EXPECT_EQ(data().front().rfind("conf_info ", 0), 0u);
  // Without a window the data goes nowhere.
  deliver("close_network_check");
  clock.runUntilIdle();
  fromWindow(8, "window_release");
  windowCalls.clear();
  // This open makes window 9, which is closed and released within 20 ms, long before its timer
  // fires.
  deliver("network_check", Json{{"simpleMode", true}});
  clock.advance(10);
  deliver("close_network_check");
  clock.advance(10);
  fromWindow(9, "window_release");
  windowCalls.clear();
  // Runs past the pending second; the timer finds no window and sends nothing.
  clock.runUntilIdle();
  EXPECT_TRUE(data().empty());
}

// The service's current conference is the window's, a placeholder one too.
TEST_F(ConfNetworkEnvCheckManagerTest, APlaceholderConferenceIsTheCurrentOne) {
  auto conference = current(ConfClientStatus::onGoing);
  conference->cid = 4343;
  conference->isPlaceholderConf = true;
  deliver("network_check", Json{{"simpleMode", true}});
  // Exactly the delay after which the data is sent.
  clock.advance(1000);
  clock.runUntilIdle();
  ASSERT_FALSE(data().empty());
  EXPECT_EQ(data().front().rfind(R"(conf_info {"cid":"4343",)", 0), 0u) << data().front();
}

// With no conference the cid is the text "null", the source "-1" and the media status empty, so
// the page still gets each field. Register state 3 reads as not registered, where 1 read as
// registered.
TEST_F(ConfNetworkEnvCheckManagerTest, WithoutAConferenceTheFactsAreTheirDefaults) {
  service().currentConf = nullptr;
  ZelkTeklSdkWrapper::instance().sdkRegisterState = 3;
  deliver("network_check", Json{{"simpleMode", false}});
  clock.runUntilIdle();
  // No quality is known: none is sent.
  EXPECT_EQ(
      data(),
      (std::vector<std::string>{
          R"(conf_info {"cid":"null","meeting_source":"-1","front":"1","anonymous":"0","mediaStatus":""})",
          R"(qecore_state {"qecoreState":true})",
          R"(tekl_sdk_regist_state {"onRegistState":false})"}));
}

// The manager listens from the opening of the window until its release. Before and after, the same
// notifications must cause no window call.
TEST_F(ConfNetworkEnvCheckManagerTest, ChangesReachTheWindowWhileItExists) {
  auto conference = current(ConfClientStatus::onGoing);
  auto& conferences = service();
  const MemberPtr self = conference->currentMember();
  // Nothing listens before the window exists.
  setOwnQuality(conference, MemberNetworkStatus::bad);
  conferences.notifyConferenceMemberChanged(*conference, self, std::nullopt, std::nullopt,
                                            std::nullopt, MemberNetworkStatus::bad);
  EXPECT_TRUE(windowCalls.empty());

  // Clears the quality set above, so that the opening sends none and the first "good" below counts
  // as a change.
  setOwnQuality(conference, std::nullopt);
  deliver("network_check", Json{{"simpleMode", true}});
  clock.runUntilIdle();
  windowCalls.clear();
  // The order of the steps matters, as each is judged against those before it. The last "bad" is
  // sent although the last text sent was also "bad": the unKnow step in between sends nothing, yet
  // medium still counts as new after it.
  struct Step {
    std::optional<MemberNetworkStatus> quality;
    bool carriesStatus;
    std::vector<std::string> expected;
  } steps[] = {
      {MemberNetworkStatus::good, false, {}},  // no netStatus in the change
      {MemberNetworkStatus::good, true, {R"(net_quality {"netQuality":"good"})"}},
      {MemberNetworkStatus::good, true, {}},  // the same twice: once
      {MemberNetworkStatus::disconnect, true, {R"(net_quality {"netQuality":"bad"})"}},
      {MemberNetworkStatus::unKnow, true, {}},
      {MemberNetworkStatus::medium, true, {R"(net_quality {"netQuality":"bad"})"}},
  };
  for (const auto& step : steps) {
    windowCalls.clear();
    setOwnQuality(conference, step.quality);
    // The notification carries good or nothing, whatever the step's quality. That disconnect still
    // gives "bad" shows that the carried status merely triggers the update and the value is read
    // from the member.
    conferences.notifyConferenceMemberChanged(
        *conference, self, std::nullopt, std::nullopt, std::nullopt,
        step.carriesStatus ? std::optional(MemberNetworkStatus::good) : std::nullopt);
    clock.runUntilIdle();
    EXPECT_EQ(data(), step.expected);
  }

  windowCalls.clear();
  // Status 0 is sent as mediaServerState true, status 5 as false.
  conference->audioMediaStatus = 0;
  conferences.notifySdkAudioMediaStateChanged();
  conference->audioMediaStatus = 5;
  conferences.notifySdkAudioMediaStateChanged();
  // Retrying counts as not connected, like offline; loggedin turns the state back to true.
  VelacordStateChangeUtil::broadCastVelacordStateChange(ZelkUserState::retrying);
  VelacordStateChangeUtil::broadCastVelacordStateChange(ZelkUserState::loggedin);
  clock.runUntilIdle();
  EXPECT_EQ(data(), (std::vector<std::string>{R"(media_server_state {"mediaServerState":true})",
                                              R"(media_server_state {"mediaServerState":false})",
                                              R"(qecore_state {"qecoreState":false})",
                                              R"(qecore_state {"qecoreState":true})"}));

  // The check view's own close closes the window; once released, nothing
  // more is sent and the listeners are gone.
  windowCalls.clear();
  // close_window is the page asking to be closed and is answered with a close; window_release is
  // the host saying the window is gone, which ends the listening.
  fromWindow(7, "close_window");
  clock.runUntilIdle();
  EXPECT_EQ(actions(), (std::vector<std::string>{"7 close"}));
  fromWindow(7, "window_release");
  windowCalls.clear();
  conferences.notifySdkAudioMediaStateChanged();
  VelacordStateChangeUtil::broadCastVelacordStateChange(ZelkUserState::offline);
  clock.runUntilIdle();
  EXPECT_TRUE(windowCalls.empty());
  // The broadcasts work on shared state, so it is put back for later tests.
  VelacordStateChangeUtil::currentUserState() = ZelkUserState::noChanged;
}

TEST_F(ConfNetworkEnvCheckManagerTest, TheWindowFollowsAScreenShareOnTheMac) {
  auto conference = current(ConfClientStatus::onGoing);
  // Set before the command, because the share is looked at when the window's options are made.
  conference->shareData.shareType = ZelkMeetingShareType::screen;
  deliver("network_check", Json{{"simpleMode", true}});
  clock.runUntilIdle();
  // Compared with an opening outside a share, action turns from false to true, while the level
  // stays at 24.
  EXPECT_EQ(createOptions()["mac"], (Json{{"isPanel", true},
                                          {"level", 24},
                                          {"utility", true},
                                          {"hasTitle", false},
                                          {"mouseTrackingMode", 3},
                                          {"sharingType", 0},
                                          {"hasShadow", false},
                                          {"action", true}}));
}

}  // namespace
