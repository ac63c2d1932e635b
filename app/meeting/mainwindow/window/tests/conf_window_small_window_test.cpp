// The small floating window of the small and screen-share styles, zoom and
// its size check, the share rect and the host's window events on the bus,
// the small setters and the waiting room's network check, on the
// development screen (1920 x 1080, visible from 25) with the window's view
// at 320, 140.
#include "app/meeting/mainwindow/window/conf_main_window_channel.h"
#include "app/meeting/mainwindow/window/tests/window_state_fixture.h"
#include "app/meeting/service/zelk_meeting_im_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/services/velacord_state_change_util.h"

namespace {

using namespace window_testing;

// Checks the frames and messages the window state sends as its main and small styles change, and
// how it reacts to host events, the chat service and the login state. Style changes go through
// change() and small(), which wait until the clock is idle; host events go through native(), which
// passes them to a real channel object that puts them on the bus the window listens to. Results
// are compared as text or JSON, so a superfluous call fails a test as much as a missing one. The
// rows of many tables build on each other, because one window goes through them in order.
class ConfSmallWindowTest : public WindowStateTest {
 protected:
  ConfSmallWindowTest() {
    for (const char* event : {"update_fullscreen_show", "show_lumshare_webview", "local_report",
                              "event_dismiss_native_dialog"})
      host.answerHostEvent(event, Value());
    ConfWindowStateChangeNotifier::setSubtitleWindowCloser([this] { ++subtitleCloses; });
  }
  // The hooks are static and hold lambdas over this fixture or a test's locals. All three are
  // cleared here, also those only single tests set, so a test that stops early leaves none behind.
  ~ConfSmallWindowTest() override {
    ConfWindowStateChangeNotifier::setSubtitleWindowCloser(nullptr);
    ConfWindowStateChangeNotifier::setChatWindowShownSource(nullptr);
    ConfEngineBase::setScreenShareStyleSource(nullptr);
  }

  void change(ConfMainWndStyle style) {
    run(window->changeMainWndStyle(style));
    clock.runUntilIdle();
  }
  void small(ConfSmallWndStyle style) {
    run(window->changeSmallWndStyle(style));
    clock.runUntilIdle();
  }
  // The host event as the main window's channel turns it into a bus record.
  void native(const std::string& name, const Json& params) {
    channel.onReceiveNativeMsg(name, params.dump());
    clock.runUntilIdle();
  }
  // The style numbers sent to the host, in order; normal is 0.
  std::vector<int64_t> styleSwitches() const {
    std::vector<int64_t> out;
    for (const auto& m : messages("conf_layout_switch")) out.push_back(m["style"].get<int64_t>());
    return out;
  }
  // Searches each report's whole text, because the id may sit deep inside it.
  std::vector<std::string> reports(const std::string& id) const {
    std::vector<std::string> out;
    for (const auto& m : messages("local_report")) {
      const std::string text = m.dump();
      if (text.find(id) != std::string::npos) out.push_back(text);
    }
    return out;
  }
  // Gives the text windowActions() has for a setFrame call: the name, a space, the arguments as
  // JSON. The parameters are doubles on purpose, as integers would be dumped without their ".0"
  // and never match.
  static std::string frame(double left, double top, double width, double height) {
    return "setFrame " + Json{{"left", left},
                              {"top", top},
                              {"width", width},
                              {"height", height},
                              {"absolute", false}}
                             .dump();
  }

  // The fixture's own channel, so an event takes the path from raw JSON text to bus record.
  ConfMainWindowChannel channel;
  int subtitleCloses = 0;
};

// Sent before the frame at each small-style change while sharing; the plain small style does not
// send it.
constexpr const char* kNoButtons =
    R"(update {"showCloseBtn":false,"showMinBtn":false,"showZoomBtn":false})";

TEST_F(ConfSmallWindowTest, EachSmallStyleHasItsSize) {
  // A step to take and the exact calls it causes. Rows run in order, each from the style the
  // former one left.
  struct Case {
    ConfSmallWndStyle to;
    std::vector<std::string> actions;
  };
  // In the small style, from its normal small window: every frame keeps the
  // view's top left, except the way back from the ball.
  const std::vector<Case> cases = {
      {ConfSmallWndStyle::maximum, {frame(320, 140, 332, 812)}},
      {ConfSmallWndStyle::normal, {frame(320, 140, 200, 144)}},
      {ConfSmallWndStyle::minimize, {frame(320, 140, 200, 40)}},
      {ConfSmallWndStyle::floatball, {"hide {}"}},
      {ConfSmallWndStyle::minimize, {"show {}", frame(1690, 75, 200, 40)}},
      {ConfSmallWndStyle::minimize, {}},
  };
  change(ConfMainWndStyle::small);
  ASSERT_EQ(window->smallStyle(), ConfSmallWndStyle::normal);
  // Returning from the ball, the window goes to the top right of the visible area: 1920 - 200 - 30
  // = 1690 across, 25 + 50 = 75 down. The last row asks for the style already set and must cause
  // no call.
  for (const auto& c : cases) {
    SCOPED_TRACE(enumText(c.to));
    clearTraffic();
    small(c.to);
    EXPECT_EQ(windowActions(), c.actions);
    EXPECT_EQ(window->smallStyle(), c.to);
  }
}

TEST_F(ConfSmallWindowTest, TheShareBarHidesItsButtonsAndGrowsByItsToolBar) {
  change(ConfMainWndStyle::screenShare);
  // Entering the share style sets the small style to minimize by itself.
  ASSERT_EQ(window->smallStyle(), ConfSmallWndStyle::minimize);
  run(window->setShowToolBar(true));
  clock.runUntilIdle();
  // The tool bar adds 20 to each height: 144 + 20 = 164, 812 + 20 = 832, 40 + 20 = 60. Width and
  // corner stay as without it.
  const std::vector<std::pair<ConfSmallWndStyle, std::vector<std::string>>> cases = {
      {ConfSmallWndStyle::normal, {kNoButtons, frame(320, 140, 200, 164)}},
      {ConfSmallWndStyle::maximum, {kNoButtons, frame(320, 140, 332, 832)}},
      {ConfSmallWndStyle::minimize, {kNoButtons, frame(320, 140, 200, 60)}},
      {ConfSmallWndStyle::floatball, {kNoButtons, "hide {}"}},
      {ConfSmallWndStyle::minimize, {kNoButtons, "show {}", frame(1690, 75, 200, 60)}},
  };
  for (const auto& [to, actions] : cases) {
    SCOPED_TRACE(enumText(to));
    clearTraffic();
    small(to);
    EXPECT_EQ(windowActions(), actions);
  }
}

TEST_F(ConfSmallWindowTest, TheLargestSmallWindowStaysOnAShortScreen) {
  // view is the window's frame before it grows, visible the part of the screen it may use,
  // expected the last call.
  struct Case {
    const char* name;
    ConfMainWndStyle style;
    QRectF view;
    QRectF visible;
    std::string expected;
  };
  // The full size is 332 x 812 and moves only as far as it must. Right edge: 1920 - 332 = 1588.
  // Left edge: -50 becomes 0. Bottom: the visible area ends at 25 + 1055 = 1080, so the top is
  // 1080 - 812 = 268. With 700 visible the height is cut to 700 and the top is 25; while sharing,
  // 20 stay free, giving top 45 and height 680.
  const std::vector<Case> cases = {
      {"fits",
       ConfMainWndStyle::small,
       {320, 140, 200, 144},
       {0, 25, 1920, 1055},
       frame(320, 140, 332, 812)},
      {"past the right edge",
       ConfMainWndStyle::small,
       {1800, 140, 200, 144},
       {0, 25, 1920, 1055},
       frame(1588, 140, 332, 812)},
      {"left of the screen",
       ConfMainWndStyle::small,
       {-50, 140, 200, 144},
       {0, 25, 1920, 1055},
       frame(0, 140, 332, 812)},
      {"low on the screen",
       ConfMainWndStyle::small,
       {320, 600, 200, 144},
       {0, 25, 1920, 1055},
       frame(320, 268, 332, 812)},
      {"short screen",
       ConfMainWndStyle::small,
       {320, 140, 200, 144},
       {0, 25, 1440, 700},
       frame(320, 25, 332, 700)},
      // The share bar keeps 20 free at the top for its tool bar.
      {"short screen while sharing",
       ConfMainWndStyle::screenShare,
       {320, 140, 200, 40},
       {0, 25, 1440, 700},
       frame(320, 45, 332, 680)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setScreen(QRectF(0, 0, 1920, 1080), c.visible);
    change(c.style);
    // Going through normal makes the step to maximum a real change, since a style already set does
    // nothing.
    small(ConfSmallWndStyle::normal);
    // Placed after the style changes and right before the step, because the new frame is worked
    // out from the view's current one.
    setWindowFrame(c.view);
    clearTraffic();
    small(ConfSmallWndStyle::maximum);
    ASSERT_FALSE(windowActions().empty());
    // Only the last call is compared, as the share style sends its button update first.
    EXPECT_EQ(windowActions().back(), c.expected);
    // Leaves the tested style, so the next row's change is a real one even when it names the same
    // style.
    change(ConfMainWndStyle::normal);
    setScreen(QRectF(0, 0, 1920, 1080), QRectF(0, 25, 1920, 1055));
  }
}

TEST_F(ConfSmallWindowTest, TheToolBarKeepsTheBarsBottomEdge) {
  change(ConfMainWndStyle::screenShare);
  // Each row holds the height with the tool bar and then without it.
  for (auto [style, shown, hidden] : std::vector<std::tuple<ConfSmallWndStyle, double, double>>{
           {ConfSmallWndStyle::minimize, 60, 40},
           {ConfSmallWndStyle::maximum, 832, 812},
           {ConfSmallWndStyle::normal, 164, 144}}) {
    SCOPED_TRACE(enumText(style));
    small(style);
    const double width = style == ConfSmallWndStyle::maximum ? 332 : 200;
    setWindowFrame(QRectF(320, 140, width, hidden));
    clearTraffic();
    run(window->setShowToolBar(true));
    // The bottom edge stays: for the minimized bar 140 + 40 = 180 before and 120 + 60 = 180 after,
    // so the top moves up by the 20 the tool bar needs.
    EXPECT_EQ(windowActions(), std::vector<std::string>{frame(320, 120, width, shown)});
    EXPECT_TRUE(window->showToolBar());
    // The same value again resizes nothing.
    clearTraffic();
    run(window->setShowToolBar(true));
    EXPECT_TRUE(windowActions().empty());
    // Gives the view the frame just asked for; hiding the tool bar then starts from 120 and must
    // come back to 140.
    setWindowFrame(QRectF(320, 120, width, shown));
    run(window->setShowToolBar(false));
    EXPECT_EQ(windowActions(), std::vector<std::string>{frame(320, 140, width, hidden)});
    EXPECT_FALSE(window->showToolBar());
  }
  // Outside the share bar only the flag changes.
  change(ConfMainWndStyle::normal);
  clearTraffic();
  int notified = 0;
  window->addListener([&] { ++notified; });
  run(window->setShowToolBar(true));
  EXPECT_TRUE(windowActions().empty());
  EXPECT_TRUE(window->showToolBar());
  EXPECT_EQ(notified, 1);
}

TEST_F(ConfSmallWindowTest, DoubleClickTogglesZoomByStyle) {
  // reportTypes lists the "type" of each zoom report expected: "0" for zooming, "1" for going back
  // to normal, none where no zoom happens.
  struct Case {
    ConfMainWndStyle from;
    ConfMainWndStyle to;
    std::vector<std::string> reportTypes;
    bool togglesFullScreen;
  };
  const std::vector<Case> cases = {
      {ConfMainWndStyle::normal, ConfMainWndStyle::zoomed, {"0"}, false},
      {ConfMainWndStyle::zoomed, ConfMainWndStyle::normal, {"1"}, false},
      {ConfMainWndStyle::small, ConfMainWndStyle::normal, {"1"}, false},
      {ConfMainWndStyle::fullscreen, ConfMainWndStyle::fullscreen, {}, true},
      {ConfMainWndStyle::screenShare, ConfMainWndStyle::screenShare, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(enumText(c.from));
    // Passes through another style first, so that entering c.from is a real change in each row.
    change(c.from == ConfMainWndStyle::normal ? ConfMainWndStyle::zoomed
                                              : ConfMainWndStyle::normal);
    change(c.from);
    clearTraffic();
    run(window->toggleZoomStyle());
    clock.runUntilIdle();
    EXPECT_EQ(window->style(), c.to);
    std::vector<std::string> types;
    for (const auto& r : messages("local_report")) {
      const std::string text = r.dump();
      if (text.find("20003.9.19") == std::string::npos) continue;
      // The report may carry its parameters as JSON inside a JSON string, where the quotes are
      // escaped, so both spellings are looked for.
      types.push_back(text.find(R"(\"type\":\"1\")") != std::string::npos ||
                              text.find(R"("type":"1")") != std::string::npos
                          ? "1"
                          : "0");
    }
    EXPECT_EQ(types, c.reportTypes);
    const auto actions = windowActions();
    // In full screen the host is asked to toggle, and the state's own style is still fullscreen
    // after the call.
    EXPECT_EQ(std::count(actions.begin(), actions.end(), "toggleFullScreen {}"),
              c.togglesFullScreen ? 1 : 0);
    // The share bar has no zoom: a double click sends neither a window call nor a style.
    if (c.from == ConfMainWndStyle::screenShare) {
      EXPECT_TRUE(actions.empty());
      EXPECT_TRUE(styleSwitches().empty());
    }
  }
}

TEST_F(ConfSmallWindowTest, AZoomedWindowThatNoLongerFillsTheScreenIsNormal) {
  change(ConfMainWndStyle::zoomed);
  clearTraffic();
  // Exactly the visible area of 1920 x 1055, so the window still fills the screen and stays
  // zoomed.
  native("conf_window_size_change", Json{{"width", 1920}, {"height", 1055}});
  EXPECT_EQ(window->style(), ConfMainWndStyle::zoomed);
  EXPECT_TRUE(styleSwitches().empty());
  for (const Json& size :
       {Json{{"width", 1920}, {"height", 1054}}, Json{{"width", 1900.5}, {"height", 1055}}}) {
    SCOPED_TRACE(size.dump());
    // The former round ended in the normal style, where a size would be ignored.
    change(ConfMainWndStyle::zoomed);
    clearTraffic();
    native("conf_window_size_change", size);
    EXPECT_EQ(window->style(), ConfMainWndStyle::normal);
    EXPECT_EQ(styleSwitches(), std::vector<int64_t>{0});
    // Only the style goes to the host: the window keeps the size it was given.
    EXPECT_TRUE(windowActions().empty());
  }
  // Outside the zoomed style sizes are no news.
  for (auto style : {ConfMainWndStyle::normal, ConfMainWndStyle::small}) {
    change(style);
    clearTraffic();
    native("conf_window_size_change", Json{{"width", 800}, {"height", 600}});
    EXPECT_EQ(window->style(), style);
    EXPECT_TRUE(styleSwitches().empty());
  }
}

TEST_F(ConfSmallWindowTest, TheHostsStyleSyncSetsOnlyTheState) {
  // style is what the window has after the event; fails says whether the event must raise an
  // error.
  struct Case {
    Json params;
    ConfMainWndStyle style;
    bool fails;
  };
  // Only an integer "style" counts; it indexes the styles, and one outside
  // them fails the event.
  const std::vector<Case> cases = {
      {Json{{"style", 3}}, ConfMainWndStyle::screenShare, false},
      {Json{{"style", 5}}, ConfMainWndStyle::screenShare, true},
      {Json{{"style", -1}}, ConfMainWndStyle::screenShare, true},
      {Json{{"style", "1"}}, ConfMainWndStyle::screenShare, false},
      {Json{{"style", 1.5}}, ConfMainWndStyle::screenShare, false},
      {Json{{"other", 1}}, ConfMainWndStyle::screenShare, false},
      {Json{{"style", 4}}, ConfMainWndStyle::zoomed, false},
  };
  // The first row sets screenShare and the next five must leave it. 5 and -1 are integers outside
  // the styles and raise an error; "1", 1.5 and a missing key are passed over in silence. Only the
  // last row, 4, changes the style again.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params.dump());
    uncaught.clear();
    clearTraffic();
    native("conf_window_state_sync", c.params);
    EXPECT_EQ(window->style(), c.style);
    // The host already knows the style it reported, so nothing is sent back to it.
    EXPECT_TRUE(windowActions().empty());
    EXPECT_TRUE(styleSwitches().empty());
    EXPECT_EQ(uncaught.size(), c.fails ? 1u : 0u);
  }
  uncaught.clear();
}

TEST_F(ConfSmallWindowTest, TheShareBarFollowsTheShareRect) {
  world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
  world.join(kMeetingCid, kAlice);
  clock.runUntilIdle();
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  // The content's share flow starts a share on the same event (tested with the
  // content); only the window's own tracking is watched here.
  content->dispose();
  // Takes left and top first, as frame() does, whatever the order of the JSON keys.
  auto rectEvent = [](double left, double top, double width, double height) {
    return Json{
        {"shareRect", {{"width", width}, {"height", height}, {"left", left}, {"top", top}}}};
  };
  // share is the conference's share type when the event arrives, and subtitleCloses how often the
  // subtitle window must be closed by it.
  struct Case {
    const char* name;
    Json params;
    ZelkMeetingShareType share;
    std::vector<std::string> actions;
    int subtitleCloses;
    bool fails = false;
  };
  // The bar goes 30 from the share rect's right edge and 50 below its top: 1920 + 1440 - 200 - 30
  // = 3130 and 0 + 50 = 50. It moves when the rect's left differs from the last one, or when the
  // left is the same but the screen is being shared and the rect has a width. The subtitle window
  // is closed for each readable rect, even if the bar stays; a missing or broken rect closes
  // nothing.
  const std::vector<Case> cases = {
      {"a new screen",
       rectEvent(1920, 0, 1440, 900),
       ZelkMeetingShareType::none,
       {frame(3130, 50, 200, 40)},
       1},
      {"same left, no width", rectEvent(1920, 0, 0, 0), ZelkMeetingShareType::screen, {}, 1},
      {"same left, not sharing the screen",
       rectEvent(1920, 10, 1280, 800),
       ZelkMeetingShareType::lumShare,
       {},
       1},
      {"same left while sharing the screen",
       rectEvent(1920, 10, 1280, 800),
       ZelkMeetingShareType::screen,
       {frame(2970, 60, 200, 40)},
       1},
      {"no rect", Json{{"action", "start"}}, ZelkMeetingShareType::screen, {}, 0},
      {"a rect that is no rect",
       Json{{"shareRect", {{"left", "0"}}}},
       ZelkMeetingShareType::screen,
       {},
       0,
       true},
      {"a rect without its top",
       Json{{"shareRect", {{"left", 5}, {"width", 10}, {"height", 10}}}},
       ZelkMeetingShareType::screen,
       {},
       0,
       true},
      // The host's numbers are taken as they come, far or negative.
      {"a negative width",
       rectEvent(100, 0, -5, 10),
       ZelkMeetingShareType::screen,
       {frame(-135, 50, 200, 40)},
       1},
      {"a screen far away",
       rectEvent(5e6, 0, 100, 100),
       ZelkMeetingShareType::none,
       {frame(4999870, 50, 200, 40)},
       1},
      {"back to the main screen",
       rectEvent(0, 0, 1920, 1080),
       ZelkMeetingShareType::none,
       {frame(1690, 50, 200, 40)},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written straight into the conference, as no share is really started here.
    service().currentConf->shareData.shareType = c.share;
    clearTraffic();
    subtitleCloses = 0;
    uncaught.clear();
    native("conf_start_share_action_sync", c.params);
    EXPECT_EQ(windowActions(), c.actions);
    EXPECT_EQ(subtitleCloses, c.subtitleCloses);
    EXPECT_EQ(uncaught.size(), c.fails ? 1u : 0u);
  }
  uncaught.clear();
  // The rect of the last row is the one kept for the next comparison.
  EXPECT_EQ(window->shareScreenRect, QRectF(0, 0, 1920, 1080));
}

TEST_F(ConfSmallWindowTest, DisposedItHearsNoMoreHostEvents) {
  // Zoomed is a style both of the first two events would change if they were heard.
  change(ConfMainWndStyle::zoomed);
  window->dispose();
  native("conf_window_state_sync", Json{{"style", 1}});
  native("conf_window_size_change", Json{{"width", 10}, {"height", 10}});
  // A rect without its numbers would raise an error in a listening window, so the empty uncaught
  // list shows that it was not read.
  native("conf_start_share_action_sync", Json{{"shareRect", Json::object()}});
  EXPECT_EQ(window->style(), ConfMainWndStyle::zoomed);
  EXPECT_EQ(subtitleCloses, 0);
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(ConfSmallWindowTest, TheHoverTipNeedsAShownButton) {
  ASSERT_EQ(window->animationType(), ConfShotBtnAnimationType::hidden);
  // Asking for the tip while the button is hidden is dropped, not kept for later: the tip needs a
  // new call once the button shows.
  window->setShowScreenShotHoverTip(true);
  EXPECT_FALSE(window->showScreenShotHoverTip());
  window->setAnimationType(ConfShotBtnAnimationType::show);
  window->setShowScreenShotHoverTip(true);
  EXPECT_TRUE(window->showScreenShotHoverTip());
  window->setShowScreenShotHoverTip(false);
  EXPECT_FALSE(window->showScreenShotHoverTip());
}

TEST_F(ConfSmallWindowTest, SmallMessagesGoToTheHost) {
  // Sent only in the share style; in the normal style the call ends without a message.
  run(window->updateFullScreenShow());
  EXPECT_TRUE(host.sentMessages("update_fullscreen_show").empty());
  change(ConfMainWndStyle::screenShare);
  run(window->updateFullScreenShow());
  EXPECT_EQ(host.sentMessages("update_fullscreen_show").size(), 1u);
  run(window->showLumshareWebView(true));
  run(window->showLumshareWebView(false));
  EXPECT_EQ(messages("show_lumshare_webview"),
            (std::vector<Json>{Json{{"lumshare_webview_show", true}},
                               Json{{"lumshare_webview_show", false}}}));
  // The size comes from an asynchronous task, so awaitTask runs the clock until it is there.
  EXPECT_EQ(engine::testing::awaitTask(clock, window->defaultWindowSize()), QSizeF(1360, 806));
}

// Adds a meeting to the small-window fixture. It is scheduled and Alice is in it, but the user
// joins only through joinMeeting(), so a test can first look at the window without a conference.
class ConfWindowInMeetingTest : public ConfSmallWindowTest {
 protected:
  ConfWindowInMeetingTest() {
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    world.join(kMeetingCid, kAlice);
    clock.runUntilIdle();
  }
  void joinMeeting() {
    run(service().joinConference(meetingRecord()));
    clock.runUntilIdle();
    // Forgets tool bar calls made while joining, so later checks see only what the test caused.
    toolBar->calls.clear();
  }
  // Both statuses are written before the notification, which hands over the conference they are
  // read from. The client status is the same each time; only the waiting-room status varies.
  void enterWaitingRoom(ZelkMeetingWaitingRoomStatus status) {
    service().currentConf->setClientStatus(ConfClientStatus::waitingMasterJoin);
    service().currentConf->waitingRoomStatus = status;
    window->onWaitRoomStateChanged(*service().currentConf);
    clock.runUntilIdle();
  }
  // The native dialogs stay open until answered.
  void holdDialogs() {
    // Keeps the reply instead of sending it, so the window goes on waiting for its dialog while
    // the test changes other things.
    host.answerEventAsync("dev.front.hostapi.Api2Host.toHostMessage", "event_show_native_dialog",
                          [this](const Value&, engine::testing::ScriptedHost::Reply reply) {
                            heldDialogs.push_back(std::move(reply));
                          });
  }
  void answerDialog(int64_t button) {
    ASSERT_FALSE(heldDialogs.empty());
    // The oldest reply leaves the list before it is called, so the list is in order if the call
    // leads to another dialog. Button 0 is the dialog's only button, -1 a dialog closed without
    // it.
    auto reply = std::move(heldDialogs.front());
    heldDialogs.erase(heldDialogs.begin());
    reply(Value(channels::EncodableList{Value(button)}));
    clock.runUntilIdle();
  }
  void loginState(ZelkUserState state) {
    VelacordStateChangeUtil::broadCastVelacordStateChange(state);
    clock.runUntilIdle();
  }

  std::vector<engine::testing::ScriptedHost::Reply> heldDialogs;
};

TEST_F(ConfWindowInMeetingTest, TheRecordBarNeedsTheCaptionsEntry) {
  directory.current_->isAnonymous = false;
  joinMeeting();
  ASSERT_TRUE(service().currentConf->canShowMoreSubTitlesEntry());
  window->setShowRecordBar(true);
  EXPECT_TRUE(window->showRecordBar());
  window->setShowRecordBar(false);
  EXPECT_FALSE(window->showRecordBar());
  // Changed during the meeting: whether captions may be shown is asked at each call, so the next
  // request is refused.
  directory.current_->isAnonymous = true;
  ASSERT_FALSE(service().currentConf->canShowMoreSubTitlesEntry());
  window->setShowRecordBar(true);
  EXPECT_FALSE(window->showRecordBar());
}

TEST_F(ConfWindowInMeetingTest, TheHoverReportCarriesTheConference) {
  window->screenShotBtnHoverReport();
  // Without a conference the report has no cid and is not sent.
  EXPECT_TRUE(reports("20010.1.23").empty());
  joinMeeting();
  window->screenShotBtnHoverReport();
  clock.runUntilIdle();
  const auto sentReports = reports("20010.1.23");
  ASSERT_EQ(sentReports.size(), 1u);
  EXPECT_NE(sentReports[0].find(std::to_string(kMeetingCid)), std::string::npos);
}

TEST_F(ConfWindowInMeetingTest, UnreadCountsReachTheShareBarOnlyWhileSharing) {
  // Ties the engine's idea of the share style to this window; the lambda holds the fixture and is
  // taken out in its destructor.
  ConfEngineBase::setScreenShareStyleSource(
      [this] { return window->style() == ConfMainWndStyle::screenShare; });
  // Picks from the engine's sync commands those that carry an unread count.
  auto toBar = [this] {
    std::vector<Json> out;
    for (const auto& m : hostCommands("engine_state_sync"))
      if (m.value("callMethod", "") == "on_unread_msg_count_changed") out.push_back(m);
    return out;
  };
  joinMeeting();
  auto im = ZelkMeetingModuleCenter::shared().read<ZelkMeetingIMService>();
  ASSERT_TRUE(im);
  // The chat service tells the window, which listens from its start.
  auto unread = [&](int64_t count) {
    // The notification has no number, so the conference must hold the new count before it is sent.
    service().currentConf->unreadIMMsgCount = count;
    im->notifyUnreadMsgCountChanged();
    clock.runUntilIdle();
  };
  bool chatShown = false;
  ConfWindowStateChangeNotifier::setChatWindowShownSource([&] { return chatShown; });
  unread(3);
  EXPECT_TRUE(toBar().empty());
  change(ConfMainWndStyle::screenShare);
  host.clearSent();
  // The same count as before the share began: it is sent because the style now allows it, not
  // because it changed.
  unread(3);
  ASSERT_EQ(toBar().size(), 1u);
  EXPECT_EQ(toBar()[0]["callParams"].dump(), R"({"unreadCount":3})");
  EXPECT_EQ(toBar()[0]["engineTypes"].dump(), "[1]");
  EXPECT_TRUE(logged("onUnreadMsgCountChanged 3"));
  chatShown = true;
  host.clearSent();
  // With the chat window open even a new count is kept from the bar.
  unread(4);
  EXPECT_TRUE(toBar().empty());
  // Disposed, it hears the chat no more.
  chatShown = false;
  window->dispose();
  unread(5);
  EXPECT_TRUE(toBar().empty());
}

TEST_F(ConfWindowInMeetingTest, AnUnstableNetworkInTheWaitingRoomOffersToCloseOnce) {
  joinMeeting();
  enterWaitingRoom(ZelkMeetingWaitingRoomStatus::calleeWaiting);
  // Set before the user goes offline, so the dialog's answer is held from the start.
  holdDialogs();
  clearTraffic();
  loginState(ZelkUserState::offline);
  auto dialogs = messages("event_show_native_dialog");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].value("dialog_key", ""), "waiting_room_net_check");
  EXPECT_EQ(dialogs[0]["buttons"].size(), 1u);
  EXPECT_TRUE(window->waitingRoomNetDialogShown());
  EXPECT_TRUE(
      logged("waiting room net check clientStatus = ConfClientStatus.waitingMasterJoin "
             "state = ZelkUserState.offline"));
  // Repeated bad states while it is open ask nothing more.
  for (auto state : {ZelkUserState::retrying, ZelkUserState::offline, ZelkUserState::unlogin})
    loginState(state);
  // Still the one from the first offline state: while a dialog is noted as open, further bad
  // states add none.
  EXPECT_EQ(messages("event_show_native_dialog").size(), 1u);
  answerDialog(0);
  EXPECT_FALSE(window->waitingRoomNetDialogShown());
  // The button leaves the meeting through the tool bar's silent hang-up.
  EXPECT_EQ(toolBar->calls, std::vector<std::string>{"hangup silent"});
}

TEST_F(ConfWindowInMeetingTest, BackOnlineTheWaitingRoomJoinsAgain) {
  joinMeeting();
  enterWaitingRoom(ZelkMeetingWaitingRoomStatus::calleeWaiting);
  holdDialogs();
  loginState(ZelkUserState::offline);
  ASSERT_TRUE(window->waitingRoomNetDialogShown());
  clearTraffic();
  // Being logged in again withdraws the dialog by its key and then joins the meeting once more.
  loginState(ZelkUserState::loggedin);
  EXPECT_FALSE(window->waitingRoomNetDialogShown());
  const auto dismissed = messages("event_dismiss_native_dialog");
  ASSERT_EQ(dismissed.size(), 1u);
  EXPECT_EQ(dismissed[0].value("dialog_key", ""), "waiting_room_net_check");
  // The booking service asks for the user's conferences before it joins.
  const auto keys = sentKeys();
  EXPECT_NE(std::find(keys.begin(), keys.end(), "multimedia:query_usrconf"), keys.end());
  // A dialog withdrawn by the window does not count as its button pressed, so nobody hangs up.
  EXPECT_TRUE(toolBar->calls.empty());
  // Logged in without a dialog: nothing.
  clearTraffic();
  loginState(ZelkUserState::loggedin);
  EXPECT_TRUE(messages("event_dismiss_native_dialog").empty());
}

TEST_F(ConfWindowInMeetingTest, ClosedWithoutItsButtonTheDialogStillRejoinsOnceOnline) {
  joinMeeting();
  enterWaitingRoom(ZelkMeetingWaitingRoomStatus::calleeWaiting);
  holdDialogs();
  loginState(ZelkUserState::offline);
  // Closed without the button: no hang-up, and the dialog stays noted as shown. That note keeps
  // another offline state from asking again, and lets the next login still rejoin the meeting.
  answerDialog(-1);
  EXPECT_TRUE(window->waitingRoomNetDialogShown());
  EXPECT_TRUE(toolBar->calls.empty());
  clearTraffic();
  loginState(ZelkUserState::offline);
  EXPECT_TRUE(messages("event_show_native_dialog").empty());
  loginState(ZelkUserState::loggedin);
  EXPECT_FALSE(window->waitingRoomNetDialogShown());
  const auto keys = sentKeys();
  EXPECT_NE(std::find(keys.begin(), keys.end(), "multimedia:query_usrconf"), keys.end());
}

TEST_F(ConfWindowInMeetingTest, OutsideTheWaitingRoomTheDialogGoes) {
  // Without a conference nothing is asked.
  loginState(ZelkUserState::offline);
  EXPECT_TRUE(host.sentMessages("event_show_native_dialog").empty());
  joinMeeting();
  // In the meeting proper a bad network asks nothing.
  loginState(ZelkUserState::offline);
  EXPECT_TRUE(host.sentMessages("event_show_native_dialog").empty());
  enterWaitingRoom(ZelkMeetingWaitingRoomStatus::calleeWaiting);
  holdDialogs();
  loginState(ZelkUserState::offline);
  ASSERT_TRUE(window->waitingRoomNetDialogShown());
  // The client status is still waitingMasterJoin, so it is the waiting-room status that ends the
  // check. The dialog goes at the next login state, even a bad one, and no new one follows.
  enterWaitingRoom(ZelkMeetingWaitingRoomStatus::linking);
  clearTraffic();
  loginState(ZelkUserState::offline);
  EXPECT_FALSE(window->waitingRoomNetDialogShown());
  EXPECT_EQ(messages("event_dismiss_native_dialog").size(), 1u);
  EXPECT_TRUE(messages("event_show_native_dialog").empty());
}

TEST_F(ConfWindowInMeetingTest, DisposedItNoLongerHearsTheLoginState) {
  joinMeeting();
  enterWaitingRoom(ZelkMeetingWaitingRoomStatus::calleeWaiting);
  // Disposed in the very state where going offline would otherwise open the dialog.
  window->dispose();
  loginState(ZelkUserState::offline);
  EXPECT_TRUE(host.sentMessages("event_show_native_dialog").empty());
  EXPECT_TRUE(uncaught.empty());
}

}  // namespace
