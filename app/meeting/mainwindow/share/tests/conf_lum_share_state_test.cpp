// The knowledge-share state in a meeting of the scenario world: the bar's
// button states from the host, the notice window's state, the access
// requests counted on the loopback knowledge base and when their list opens.
#include <QVBoxLayout>
#include <QWidget>

#include "app/meeting/mainwindow/share/conf_lum_share_state_change_notifier.h"
#include "app/meeting/mainwindow/share/tests/share_state_fixture.h"
#include "app/shell/controls/desktop_dialog_utils.h"
#include "platform/service/loopback_http_server.h"
#include "platform/service/lum_share_web_routes.h"

namespace {

using namespace share_testing;

class ConfLumShareStateTest : public ShareStateTest {
 protected:
  ConfLumShareStateTest() : routes(server) {
    EXPECT_TRUE(server.listen());
    host.answerHostEvent("event_get_http_head", Value(channels::EncodableMap{}));
    host.answerHostEvent("event_is_use_http_proxy", Value(false));
    host.answerHostEvent("event_get_server_url", [this](const Front2NAMessage& m) {
      return Value(server.baseUrl() + Json::parse(*m.params)["path"].get<std::string>());
    });
    host.answerHostEvent(
        "get_view_frame_on_screen",
        Value(channels::EncodableMap{
            {"left", 200.0}, {"top", 100.0}, {"width", 1280.0}, {"height", 800.0}}));
    lum = ConfLumShareStateChangeNotifier::create();
    lum->addListener([this] { ++notified; });
    lum->setShareMemberSource([this] { return sharer; });
  }
  ~ConfLumShareStateTest() override { lum->dispose(); }

  void command(const std::string& name, const Json& params) {
    ZelkMeetingChannel::instance().deliver(name, toEncodable(params));
    clock.runUntilIdle();
  }
  // The host's notice of new access requests, answered once the count is in.
  void requestsChanged() {
    // The count's assignment and the end of the check each notify.
    // Delivered without running the clock ahead: the request's time-out is
    // on it, the loopback answer is not.
    const int before = notified;
    ZelkMeetingChannel::instance().deliver("updateAuthoNotifyCallback",
                                           toEncodable(Json::object()));
    EXPECT_TRUE(settle([&] { return notified >= before + 2; }));
  }
  // A knowledge-share bar whose notice button is at (100, 20) in its window.
  void showBar() {
    window = std::make_unique<QWidget>();
    window->resize(1280, 800);
    auto* button = new QWidget(window.get());
    button->setGeometry(100, 20, 30, 16);
    ConfLumShareStateChangeNotifier::notifyWindowKey().attach(button);
  }

  service::LoopbackHttpServer server;
  service::LumShareWebRoutes routes;
  std::shared_ptr<ConfLumShareStateChangeNotifier> lum;
  MemberPtr sharer;
  std::unique_ptr<QWidget> window;
  int notified = 0;
};

TEST_F(ConfLumShareStateTest, ButtonStatesFromTheHost) {
  struct Step {
    Json params;
    bool follow, back;
    std::optional<bool> backState;
    bool fails;
  };
  const Step steps[] = {
      {{{"enable", true}}, false, false, std::nullopt, false},                   // no button
      {{{"button", "1"}, {"enable", true}}, false, false, std::nullopt, false},  // not an integer
      {{{"button", 2}, {"enable", true}}, false, false, std::nullopt, true},     // no such button
      {{{"button", -1}, {"enable", true}}, false, false, std::nullopt, true},
      {{{"button", 1}, {"enable", true}}, true, false, std::nullopt, false},  // follow on
      {{{"button", 0}, {"enable", true}}, true, true, true, false},           // back on
      // The state starts from back, not enabled: no "enable" turns back off.
      {{{"button", 0}}, true, false, false, false},
      {{{"button", 0}, {"enable", true}}, true, true, true, false},
      {{{"button", 0}, {"enable", "no"}}, true, true, true, true},
      // Following off turns back off too, though back was last on.
      {{{"button", 1}, {"enable", false}}, false, false, false, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.params.dump());
    // A failure goes on to the meeting channel, which reports it.
    bool failed = false;
    try {
      command("updateLumShareButtonStateCallback", step.params);
    } catch (const std::exception&) {
      failed = true;
    }
    EXPECT_EQ(failed, step.fails);
    EXPECT_EQ(lum->lumShareFollowEnable(), step.follow);
    EXPECT_EQ(lum->lumShareBackEnable(), step.back);
    ASSERT_EQ(lum->backButtonState.has_value(), step.backState.has_value());
    if (step.backState) EXPECT_EQ(lum->backButtonState->enable, *step.backState);
  }
  EXPECT_TRUE(logged("w [LumShareState] [VideoConf][lumShare]updateLumShareButtonStateCallback"));
  EXPECT_TRUE(host.sentMessages("call_global_float_page_method").empty());
  // Parameters that are no map fail as well.
  EXPECT_THROW(command("updateLumShareButtonStateCallback", Json::array({1})), MeetingTypeError);
}

TEST_F(ConfLumShareStateTest, BackAssignmentsNotifyEachTimeFollowOnlyOnChange) {
  command("updateLumShareButtonStateCallback", {{"button", 1}, {"enable", true}});
  command("updateLumShareButtonStateCallback", {{"button", 1}, {"enable", true}});
  EXPECT_EQ(notified, 1);
  command("updateLumShareButtonStateCallback", {{"button", 0}, {"enable", true}});
  command("updateLumShareButtonStateCallback", {{"button", 0}, {"enable", true}});
  EXPECT_EQ(notified, 3);
}

TEST_F(ConfLumShareStateTest, AnOpenMoreShareMenuHearsTheBackButton) {
  DesktopChannelManager::instance().lastShownFloatPage = "conf_more_share_menu_window";
  command("updateLumShareButtonStateCallback", {{"button", 1}, {"enable", true}});
  EXPECT_TRUE(host.sentMessages("call_global_float_page_method").empty());
  command("updateLumShareButtonStateCallback", {{"enable", true}, {"button", 0}});
  const auto calls = host.sentMessages("call_global_float_page_method");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(Json::parse(*calls[0].params), (Json{{"method", "event_lum_share_changed"},
                                                 {"param", {{"enable", true}, {"button", 0}}}}));
}

TEST_F(ConfLumShareStateTest, NoticeWindowStateSettlesAfter200Ms) {
  lum->toFrontCommand("updateNotifyWindowStateCallback",
                      toEncodable(Json{{"isShowing", true}, {"disablePrompts", true}}));
  clock.advance(199);
  EXPECT_FALSE(lum->isShowing);
  EXPECT_FALSE(lum->disablePrompts);
  clock.advance(1);
  EXPECT_TRUE(lum->isShowing);
  EXPECT_TRUE(lum->disablePrompts);
  // Both are read as bools: a missing or other value fails the update when
  // it is due, and leaves the state as it was.
  for (const Json& bad : {Json{{"isShowing", "yes"}, {"disablePrompts", false}},
                          Json{{"isShowing", false}}, Json::array()}) {
    SCOPED_TRACE(bad.dump());
    uncaught.clear();
    lum->toFrontCommand("updateNotifyWindowStateCallback", toEncodable(bad));
    clock.advance(199);
    EXPECT_TRUE(uncaught.empty());
    clock.advance(1);
    EXPECT_EQ(uncaught.size(), 1u);
  }
  uncaught.clear();
  EXPECT_TRUE(lum->disablePrompts);
}

TEST_F(ConfLumShareStateTest, RisingRequestsOpenTheListOnlyForThePromptedSharer) {
  joinMeeting();
  showBar();
  conf().shareData.lumShareData->token = "tok-1";
  struct Case {
    const char* what;
    bool selfShares, showing, disablePrompts;
    int64_t total;
    bool opens;
  };
  const Case cases[] = {
      {"rising, own share", true, false, false, 2, true},
      {"equal count", true, false, false, 2, false},
      {"rising, another member shares", false, false, false, 3, false},
      {"rising while the list is open", true, true, false, 4, false},
      {"rising with prompts off", true, false, true, 5, false},
      {"falling", true, false, false, 1, false},
      {"rising again", true, false, false, 6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sharer = c.selfShares ? conf().currentMember() : conf().getMemberById(kBob);
    lum->isShowing = c.showing;
    lum->disablePrompts = c.disablePrompts;
    routes.setAccessRequests("tok-1", c.total);
    host.clearSent();
    requestsChanged();
    EXPECT_EQ(lum->notifyNum(), c.total);
    EXPECT_EQ(lum->lastNotifyNum, c.total);
    const auto opened = hostCommands("openAuthNoticeDetail");
    ASSERT_EQ(opened.size(), c.opens ? 1u : 0u);
    if (c.opens) {
      // The view's frame plus the button's corner, 3 points in, below it.
      EXPECT_EQ(opened[0], (Json{{"left", 303.0}, {"top", 136.0}, {"disablePrompts", false}}));
    }
  }
  EXPECT_EQ(Json::parse(server.requests().back().body)["token"], "tok-1");
}

TEST_F(ConfLumShareStateTest, WithoutATokenNothingIsAsked) {
  joinMeeting();
  sharer = conf().currentMember();
  command("updateAuthoNotifyCallback", Json::object());
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(lum->notifyNum(), 0);
  EXPECT_TRUE(hostCommands("openAuthNoticeDetail").empty());
}

TEST_F(ConfLumShareStateTest, OpeningTheListByHand) {
  joinMeeting();
  showBar();
  struct Case {
    const char* what;
    bool fromUser, showing, disablePrompts;
    bool opens;
  };
  const Case cases[] = {
      {"by hand with prompts off", true, false, true, true},
      {"automatic with prompts off", false, false, true, false},
      {"by hand while open", true, true, false, false},
      {"automatic while open", false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.clearSent();
    lum->isShowing = c.showing;
    lum->disablePrompts = c.disablePrompts;
    run(lum->openAuthDetail(c.fromUser));
    const auto opened = hostCommands("openAuthNoticeDetail");
    ASSERT_EQ(opened.size(), c.opens ? 1u : 0u);
    if (c.opens) EXPECT_EQ(opened[0]["disablePrompts"], c.disablePrompts);
  }
}

TEST_F(ConfLumShareStateTest, NoListWhileADialogIsUpOrWithoutTheNoticeButton) {
  joinMeeting();
  DesktopDialogUtils::_activeDialogs()["some_dialog"] = nullptr;
  showBar();
  run(lum->openAuthDetail(true));
  DesktopDialogUtils::_activeDialogs().clear();
  EXPECT_TRUE(hostCommands("openAuthNoticeDetail").empty());
  EXPECT_TRUE(logged("openAuthDetail neglect, for is alering"));

  // Without the notice button the list has no place: the opening fails.
  window.reset();
  EXPECT_FALSE(ConfLumShareStateChangeNotifier::getNotifyWindowRect(
      ConfLumShareStateChangeNotifier::notifyWindowKey()));
  EXPECT_THROW(run(lum->openAuthDetail(true)), MeetingStateError);
  EXPECT_TRUE(hostCommands("openAuthNoticeDetail").empty());
}

TEST_F(ConfLumShareStateTest, PageActionsGoToTheHost) {
  lum->backAction();
  lum->followShareAction();
  lum->refreshPage("more menu");
  clock.runUntilIdle();
  EXPECT_EQ(hostCommands("lumShareAction"),
            (std::vector<Json>{
                {{"lum_share_action", 1}}, {{"lum_share_action", 0}}, {{"lum_share_action", 2}}}));
  EXPECT_TRUE(logged("lum share bar backAction"));
  EXPECT_TRUE(logged("more menu refreshPage"));
}

TEST_F(ConfLumShareStateTest, CommandsAreLoggedWithTheirSecretsMasked) {
  // Every command of the meeting channel passes the notifier's log, a join
  // by PIN too.
  command("main_engine_join_meeting_by_pin",
          Json{{"pin", "123456789"}, {"conf_info", {{"pin", "123456789"}}}});
  EXPECT_TRUE(logged("toFrontCommand command main_engine_join_meeting_by_pin"));
  EXPECT_FALSE(logged("123456789"));
  command("updateLumShareButtonStateCallback",
          Json{{"button", 1}, {"enable", true}, {"token", "t-123"}});
  EXPECT_TRUE(lum->lumShareFollowEnable());
  EXPECT_FALSE(logged("t-123"));
}

TEST(ShareRecordsTest, JsonForms) {
  EXPECT_EQ(LUMShareButtonState::fromJson(Json{{"button", 1}, {"enable", true}}),
            (LUMShareButtonState{LUMShareButton::lUMShareButtonFollow, true}));
  // Reading starts from back, not enabled, and takes each key given.
  EXPECT_EQ(LUMShareButtonState::fromJson(Json{{"enable", true}}),
            (LUMShareButtonState{LUMShareButton::lumShareButtonBack, true}));
  EXPECT_EQ(LUMShareButtonState::fromJson(Json{{"button", 1}}),
            (LUMShareButtonState{LUMShareButton::lUMShareButtonFollow, false}));
  EXPECT_EQ(LUMShareButtonState::fromJson(Json::object()), LUMShareButtonState{});
  EXPECT_THROW(LUMShareButtonState::fromJson(Json{{"button", 0}, {"enable", 1}}),
               MeetingTypeError);
  EXPECT_THROW(LUMShareButtonState::fromJson(Json{{"button", true}}), MeetingTypeError);
  EXPECT_THROW(LUMShareButtonState::fromJson(Json{{"button", 9}, {"enable", true}}),
               MeetingRangeError);
  EXPECT_EQ(LUMShareButtonState{}.toJson().dump(), R"({"enable":false,"button":0})");
  EXPECT_THROW(ShareScreenScaleState::fromJson(Json::object()), MeetingTypeError);
  EXPECT_THROW(ShareScreenScaleState::fromJson(Json{{"canZoomIn", false}, {"canResetScale", true}}),
               MeetingTypeError);
  EXPECT_EQ(ShareScreenScaleState::fromJson(
                Json{{"canZoomIn", false}, {"canZoomOut", true}, {"canResetScale", true}}),
            (ShareScreenScaleState{false, true, true}));
  EXPECT_EQ(ShareScreenScaleState{}.toJson().dump(),
            R"({"canZoomIn":true,"canZoomOut":true,"canResetScale":false})");
}

}  // namespace
