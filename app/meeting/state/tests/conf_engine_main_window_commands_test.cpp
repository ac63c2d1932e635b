// The main engine's commands that the main window's state holders and the
// content service carry out, as they arrive over the meeting channel: each
// reaches its installed half exactly once, and nothing breaks while a half
// is missing.
#include <gtest/gtest.h>

#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/state/tests/engine_state_fixture.h"

namespace {

using Json = nlohmann::ordered_json;
using channels::EncodableList;
using channels::EncodableValue;
using Engine = ConfFrontEngineType;

// The signed-in user and the conference's own member share this id, so a share by kSelf counts as
// one's own and a share by 10002 as somebody else's.
constexpr int64_t kSelf = 10001;

// The message is a list of exactly two elements, the name and then the parameters. Null parameters
// still take up the second place.
EncodableValue command(const std::string& name, const Json& params) {
  EncodableList args;
  args.emplace_back(name);
  args.push_back(toEncodable(params));
  return EncodableValue(std::move(args));
}

// Each test starts with recorders in the tool bar, window and service halves, so a test reads the
// outcome from the counters and lists below. A test that needs other hooks installs its own group
// on top.
class MainWindowCommandsTest : public EngineStateFixture {
 protected:
  MainWindowCommandsTest() {
    directory.current_ = User{};
    directory.current_->imid = kSelf;
    MeetingUserDirectory::setCurrent(&directory);
    conference.cid = 4242;
    conference.setClientStatus(ConfClientStatus::onGoing);
    conference.setCurrentMember(ConferenceMember::create(kSelf, std::nullopt, "me"));
    conference.addConfAllMember(conference.currentMember());
    // The source hands out a pointer to the fixture's own conference, so a change a test makes to
    // shareData is what the next command sees, with nothing to install again.
    ConfEngineBase::setMainConferenceSource([this] { return &conference; });
    ConfEngineVoipMain::setToolBarActions(
        {[this](const std::string& name, const EncodableValue& params) {
          toolBar.emplace_back(name, fromEncodable(params));
        }});
    // A group is installed as one struct. Hooks that are not assigned here stay empty, and a test
    // that sets its own WindowActions replaces these five recorders as well.
    ConfEngineVoipMain::WindowActions window;
    window.floatballWindow = [this](bool on) { floatballs.push_back(on); };
    window.memberClick = [this] { ++memberClicks; };
    window.stopLumShareStream = [this] { ++lumShareStops; };
    // This hook is a question, not a command: the engine asks it while stopping a share, and the
    // answer decides the type written in the report.
    window.lastShareWasApplication = [this] { return application; };
    window.inviteMember = [this] { panel.push_back("invite"); };
    window.unForceMaster = [this] { panel.push_back("unpin"); };
    ConfEngineVoipMain::setWindowActions(std::move(window));
    ConfEngineVoipMain::ServiceActions services;
    services.stopAllShare = [this] { ++shareStops; };
    services.stopRezizodivi = [this] { ++boardStops; };
    ConfEngineVoipMain::setServiceActions(std::move(services));
  }
  // The hooks capture this and the directory is registered by address, both in static places that
  // outlive the fixture. They are emptied here, while the members they point to still exist.
  ~MainWindowCommandsTest() override {
    ConfEngineVoipMain::setToolBarActions({});
    ConfEngineVoipMain::setWindowActions({});
    ConfEngineVoipMain::setServiceActions({});
    MeetingUserDirectory::setCurrent(nullptr);
  }

  // Running the clock until idle finishes the work the command has queued, so the expectations
  // after a deliver() see its final effect.
  void deliver(const std::string& name, const Json& params = nullptr) {
    host.push(kMeetingToFrontCommand, command(name, params));
    clock.runUntilIdle();
  }
  // The "20003.9.3" share reports as their "type".
  std::vector<std::string> shareReportTypes() const {
    // A report's parameters are JSON text, and where they hold "data" that is JSON text again,
    // hence the second parse. Reports with another rep_id are skipped. For the ones kept, the
    // state must be "0", checked here so that callers compare types alone.
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("local_report")) {
      Json params = Json::parse(m.params.value_or("{}"));
      if (params.contains("data")) params = Json::parse(params["data"].get<std::string>());
      if (params.value("rep_id", "") != "20003.9.3") continue;
      EXPECT_EQ(params["rep_params"]["state"], "0");
      out.push_back(params["rep_params"]["type"].get<std::string>());
    }
    return out;
  }

  InMemoryUserDirectory directory;
  Conference conference;
  std::vector<std::pair<std::string, Json>> toolBar;
  std::vector<bool> floatballs;
  int memberClicks = 0;
  int lumShareStops = 0;
  int shareStops = 0;
  int boardStops = 0;
  bool application = false;
  std::vector<std::string> panel;
  // One list for several hooks, so that the order between a text request, a toast and a copy can
  // be compared directly.
  std::vector<std::string> order;
};

// The pick "smile" goes out as the chat text "[smile]", through the service hook of this same
// engine and without a command to the host.
TEST_F(MainWindowCommandsTest, AnEmojiChosenInTheMainEngineIsSentThere) {
  become(Engine::voipMain);
  std::vector<std::string> messages;
  ConfEngineVoipMain::ServiceActions services;
  services.sendChatMessage = [&](std::string text) { messages.push_back(std::move(text)); };
  ConfEngineVoipMain::setServiceActions(std::move(services));
  // Whatever start-up has sent is dropped, so the last expectation judges the emoji alone.
  host.clearSent();
  ConfEngineStateUtil::instance().voipMain->selectEmoji("smile");
  clock.runUntilIdle();
  EXPECT_EQ(messages, std::vector<std::string>{"[smile]"});
  EXPECT_TRUE(hostCommands().empty());
}

// Three rejections give two calls: an empty object takes the default reason 1, the number 4 passes
// as it is, and the text "4" is not converted but reported, leaving reasons at {1, 4} and one
// uncaught error.
TEST_F(MainWindowCommandsTest, MissingParametersTakeTheTablesDefaultsWrongKindsAreReported) {
  become(Engine::voipMain);
  std::vector<std::string> messages;
  std::vector<int64_t> reasons;
  ConfEngineVoipMain::ServiceActions services;
  services.sendChatMessage = [&](std::string text) { messages.push_back(std::move(text)); };
  ConfEngineVoipMain::setServiceActions(std::move(services));
  ConfEngineVoipMain::ConferenceActions actions;
  actions.reject = [&](std::shared_ptr<Conference>, int64_t reason) { reasons.push_back(reason); };
  ConfEngineVoipMain::setConferenceActions(std::move(actions));
  deliver("main_engine_reject_conference", Json::object());
  deliver("main_engine_reject_conference", Json{{"reason", 4}});
  deliver("main_engine_reject_conference", Json{{"reason", "4"}});
  EXPECT_EQ(reasons, (std::vector<int64_t>{1, 4}));
  EXPECT_EQ(uncaught.size(), 1u);
  // An emoji's name and a camera's id have no default.
  deliver("select_emoji", Json{{"itemName", "[ok]"}});
  deliver("select_emoji", Json::object());
  EXPECT_EQ(messages, std::vector<std::string>{"[ok]"});
  deliver("set_camera_device_id", Json{{"deviceId", 3}});
  deliver("set_camera_device_id", Json::object());
  // The running total is four: one from the reason of the wrong kind, one from the emoji without a
  // name, and two from the camera id, once a number and once absent.
  EXPECT_EQ(uncaught.size(), 4u);
  // The fixture's destructor does not empty this group, and the reject hook refers to the local
  // list of reasons, so it has to go before the test returns.
  ConfEngineVoipMain::setConferenceActions({});
}

TEST_F(MainWindowCommandsTest, TheToolBarsCommandsReachItOnceWithTheirParameters) {
  become(Engine::voipMain);
  // The same object serves the two select-status commands; it must come out of the round trip
  // through the channel's value type equal, with the number and the flag keeping their kinds.
  const Json selection{{"button", 9}, {"isSelect", true}};
  const std::pair<const char*, Json> cases[] = {
      {"microphone_click", nullptr},
      {"camera_click", nullptr},
      {"hangup", nullptr},
      {"record_click", nullptr},
      {"start_aigc", nullptr},
      {"update_button_select_status", selection},
      {"reset_buttons_election", Json::object()},
      {"update_arrow_select_status", selection},
  };
  for (const auto& [name, params] : cases) {
    // Emptying the record for each case is what makes a size of one mean "exactly once" for this
    // command.
    toolBar.clear();
    deliver(name, params);
    // This has to be an ASSERT: with no entry, reading toolBar[0] below would go past the end of
    // the vector.
    ASSERT_EQ(toolBar.size(), 1u) << name;
    EXPECT_EQ(toolBar[0].first, name);
    EXPECT_EQ(toolBar[0].second, params) << name;
  }
  // Commands of other rows never reach the tool bar.
  toolBar.clear();
  deliver("member_click");
  deliver("open_chat");
  EXPECT_TRUE(toolBar.empty());
}

TEST_F(MainWindowCommandsTest, TheSmallWindowFollowsTheFloatBallAndTheMemberButton) {
  become(Engine::voipMain);
  deliver("floatball_window", Json{{"enable", true}});
  deliver("floatball_window", Json{{"enable", false}});
  deliver("floatball_window");
  // The third false comes from the command sent without parameters: a missing "enable" reads as
  // off.
  EXPECT_EQ(floatballs, (std::vector<bool>{true, false, false}));
  deliver("member_click");
  EXPECT_EQ(memberClicks, 1);
  // The member panel's two commands.
  deliver("invite_member");
  deliver("un_force_master");
  EXPECT_EQ(panel, (std::vector<std::string>{"invite", "unpin"}));
  // A wrong type is the sender's error, reported, and changes nothing.
  deliver("floatball_window", Json{{"enable", "yes"}});
  // Still the three calls from above, so the text "yes" was taken neither as true nor as false.
  EXPECT_EQ(floatballs.size(), 3u);
  EXPECT_EQ(uncaught.size(), 1u);
}

// The knowledge share is stopped only where the type is lumShare and the sharer is oneself; the
// content service is asked to stop in every row, even with nothing shared. The report type is "1"
// in the one row where the last share was an application, otherwise "0".
TEST_F(MainWindowCommandsTest, StoppingTheShareStopsTheOwnKnowledgeShareFirstAndReports) {
  become(Engine::voipMain);
  struct Case {
    ZelkMeetingShareType type;
    int64_t sharer;
    bool application;
    int lumShareStops;
    const char* reportType;
  } cases[] = {
      {ZelkMeetingShareType::lumShare, kSelf, false, 1, "0"},
      {ZelkMeetingShareType::lumShare, 10002, false, 0, "0"},
      {ZelkMeetingShareType::screen, kSelf, true, 0, "1"},
      {ZelkMeetingShareType::none, 0, false, 0, "0"},
  };
  for (const auto& c : cases) {
    host.clearSent();
    // The counters and the sent messages start afresh for each row, since the expectations are per
    // row and not running totals.
    lumShareStops = shareStops = 0;
    conference.shareData.shareType = c.type;
    // A sharer of 0 stands for nobody and becomes a null member, so the last row also covers
    // stopping when there is no sharer to compare with.
    conference.shareData.shareMember =
        c.sharer ? ConferenceMember::create(c.sharer, std::nullopt, "sharer") : nullptr;
    application = c.application;
    deliver("conf_stop_share", Json::object());
    EXPECT_EQ(lumShareStops, c.lumShareStops) << static_cast<int>(c.type) << " " << c.sharer;
    EXPECT_EQ(shareStops, 1);
    EXPECT_EQ(shareReportTypes(), std::vector<std::string>{c.reportType});
  }
  deliver("close_rezizodivi_window");
  EXPECT_EQ(boardStops, 1);
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(MainWindowCommandsTest, WithoutTheMainWindowItsCommandsDoNothing) {
  become(Engine::voipMain);
  // The constructor has already installed the recorders, so they are taken out again here. The
  // commands then arrive in the main engine and find empty hooks.
  ConfEngineVoipMain::setToolBarActions({});
  ConfEngineVoipMain::setWindowActions({});
  ConfEngineVoipMain::setServiceActions({});
  for (const char* name : {"microphone_click", "hangup", "floatball_window", "member_click",
                           "conf_stop_share", "close_rezizodivi_window"}) {
    deliver(name, Json::object());
  }
  EXPECT_TRUE(toolBar.empty());
  EXPECT_TRUE(floatballs.empty());
  EXPECT_EQ(memberClicks, 0);
  // A missing half is not treated as an error: the commands end quietly rather than being
  // reported.
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(MainWindowCommandsTest, TheMainEnginesOwnStopShareUsesTheContentService) {
  become(Engine::voipMain);
  // Called directly, not through the channel. The service hook runs once, and no command goes to
  // the host, since this engine owns the share.
  util().voipMain->stopShare();
  EXPECT_EQ(shareStops, 1);
  EXPECT_TRUE(hostCommands().empty());
}

}  // namespace

namespace {

// The toast, then the invitation text on the clipboard; without a text neither.
TEST_F(MainWindowCommandsTest, CopyingTheMeetingInfoToastsThenCopiesOnlyWhenThereIsText) {
  become(Engine::voipMain);
  // The toast is recorded when the host answers it, in the same list as the text and copy hooks,
  // which makes the sequence between host and window visible.
  host.answerHostEvent("show_native_toast", [this](const Front2NAMessage&) {
    order.push_back("toast");
    return EncodableValue();
  });
  host.answerHostEvent("share_conf_to_chat", EncodableValue());
  std::optional<Json> detail = Json{{"subject", "Weekly"}, {"pin", "123"}};
  std::string text = "me邀请你参加sovik视频会议\n主题：Weekly";
  ConfEngineVoipMain::WindowActions window;
  // Copied out explicitly: a captured value named in co_return is moved from.
  window.meetingDetail = [&]() -> QCoro::Task<std::optional<Json>> {
    std::optional<Json> copy = detail;
    co_return copy;
  };
  window.meetingCardText = [&](Json from) -> QCoro::Task<std::string> {
    order.push_back("text of " + from.value("subject", ""));
    std::string copy = text;
    co_return copy;
  };
  window.copyText = [&](const std::string& copied) { order.push_back("copy " + copied); };
  ConfEngineVoipMain::setWindowActions(std::move(window));
  deliver("copy_conf_info");
  // The text is fetched first, because whether there is one decides if the toast and the copy
  // happen at all.
  EXPECT_EQ(order, (std::vector<std::string>{"text of Weekly", "toast", "copy " + text}));
  // No text or no detail: nothing copied, nothing said.
  for (const bool noDetail : {false, true}) {
    order.clear();
    text.clear();
    if (noDetail) detail.reset();
    deliver("copy_conf_info");
    // The first pass has a detail but an empty text, so the text is still asked for and leaves one
    // entry. The second has no detail, so not even that request is made.
    EXPECT_EQ(order.size(), noDetail ? 0u : 1u);
    // The sent messages are not cleared in this test; the one toast counted here is that of the
    // first, successful copy.
    EXPECT_TRUE(host.sentMessages("show_native_toast").size() == 1u);
  }
  // Sharing sends the detail itself to the host.
  detail = Json{{"subject", "Weekly"}};
  // The detail was reset in the loop above, so it had to be filled again before sharing. This
  // command needs no card text, which is still empty here.
  deliver("share_to_chat");
  const auto shared = host.sentMessages("share_conf_to_chat");
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(Json::parse(*shared[0].params), (Json{{"subject", "Weekly"}}));
  // Without a detail holder neither command does anything.
  ConfEngineVoipMain::setWindowActions({});
  deliver("copy_conf_info");
  deliver("share_to_chat");
  // The count stays at the one share sent earlier, which shows that the second share_to_chat added
  // nothing.
  EXPECT_EQ(host.sentMessages("share_conf_to_chat").size(), 1u);
  EXPECT_EQ(uncaught, std::vector<std::string>());
}

}  // namespace

namespace {

TEST_F(MainWindowCommandsTest, EachZoomCommandReachesItsOwnHook) {
  become(Engine::voipMain);
  std::vector<std::string> zooms;
  // This is a reference to the engine's own hooks, so assigning a member takes effect at once and
  // no setter is called.
  auto& hooks = ConfEngineVoipMain::mainContentHooks();
  hooks.resetScreenShareScale = [&] { zooms.push_back("reset"); };
  hooks.zoomInScreenShare = [&] { zooms.push_back("in"); };
  hooks.zoomOutScreenShare = [&] { zooms.push_back("out"); };
  // The commands come in another order than the hooks were assigned, so a hook wired to the wrong
  // command would change the recorded sequence.
  deliver("zoom_out_screen_share");
  deliver("reset_screen_share_scale");
  deliver("zoom_in_screen_share");
  EXPECT_EQ(zooms, (std::vector<std::string>{"out", "reset", "in"}));
  // Needed for the check below, and also because the hooks refer to the local list and the
  // fixture's destructor does not empty them.
  hooks = {};
  // Without its hook a zoom command is still taken, and does nothing.
  deliver("zoom_in_screen_share");
  EXPECT_EQ(zooms.size(), 3u);
  EXPECT_EQ(uncaught, std::vector<std::string>());
}

}  // namespace
