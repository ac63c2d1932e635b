// The main window's sizes, the frame of each style and the layout tasks,
// on the development screen (1920 x 1080) and on a second screen below it.
#include "app/meeting/mainwindow/window/tests/window_state_fixture.h"

namespace {

using namespace window_testing;

// One row of the size table: the screen's width and the two panels going in, the largest and
// smallest window size coming out.
struct SizeCase {
  double screenWidth;
  bool rightPanel;
  bool interviewSpace;
  QSizeF max;
  QSizeF min;
};

// The rows sit on the limits. Above 1440 the maximum is 1360 x 806, from 800 to 1440 it is 1224 x
// 681.5, below that 800 x 500. The right panel raises the minimum width from 450 to 782, and the
// interview space sets 1150 x 675 whether or not the panel is open. The minimum does not exceed
// the maximum: at 799 the interview space gets 800 x 500.
std::vector<SizeCase> sizeCases() {
  return {
      {1920, false, false, {1360, 806}, {450, 318}},
      {1441, true, false, {1360, 806}, {782, 318}},
      {1440, false, false, {1224, 681.5}, {450, 318}},
      {800, false, false, {1224, 681.5}, {450, 318}},
      {799, false, false, {800, 500}, {450, 318}},
      {1920, false, true, {1360, 806}, {1150, 675}},
      {1440, true, true, {1224, 681.5}, {1150, 675}},
      {800, false, true, {1224, 681.5}, {1150, 675}},
      {799, false, true, {800, 500}, {800, 500}},
  };
}

TEST(ConfWindowSizes, FollowTheScreenWidthAndThePanels) {
  for (const auto& c : sizeCases()) {
    SCOPED_TRACE(testing::Message() << c.screenWidth << " panel " << c.rightPanel << " interview "
                                    << c.interviewSpace);
    EXPECT_EQ(ConfWindowStateChangeNotifier::maxSizeFor(c.screenWidth), c.max);
    EXPECT_EQ(
        ConfWindowStateChangeNotifier::minSizeFor(c.screenWidth, c.rightPanel, c.interviewSpace),
        c.min);
  }
}

class ConfWindowLayoutTest : public WindowStateTest {
 protected:
  // Waits for the style change itself and then for whatever it left running, so the messages can
  // be compared as a complete list.
  void change(ConfMainWndStyle style) {
    engine::testing::awaitTask(clock, window->changeMainWndStyle(style));
    clock.runUntilIdle();
  }
  // Collects the style numbers reported to the host, in order. An empty result means that no
  // change of layout was announced.
  std::vector<int64_t> styleSwitches() const {
    std::vector<int64_t> out;
    for (const auto& m : messages("conf_layout_switch")) out.push_back(m["style"].get<int64_t>());
    return out;
  }
};

TEST_F(ConfWindowLayoutTest, EachStyleHasItsFrame) {
  struct Case {
    ConfMainWndStyle style;
    std::vector<std::string> actions;
    int64_t index;
  };
  // The small frames stand 30 from the right edge and 50 below the usable area, which starts at
  // 25: 1920 - 200 - 30 = 1690 and 25 + 50 = 75. Zoomed fills the usable area. Fullscreen sends no
  // window action, yet its index still goes out.
  const std::vector<Case> cases = {
      {ConfMainWndStyle::small,
       {R"(update {"movable":true,"resizable":false,"mac":{"level":3,"sharingType":1},"minSize":{"width":200.0,"height":144.0}})",
        R"(setFrame {"left":1690.0,"top":75.0,"width":200.0,"height":144.0,"absolute":false})"},
       1},
      {ConfMainWndStyle::screenShare,
       {R"(update {"movable":true,"resizable":false,"mac":{"level":101,"sharingType":0},"minSize":{"width":200.0,"height":40.0}})",
        R"(setFrame {"left":1690.0,"top":75.0,"width":200.0,"height":40.0,"absolute":false})"},
       3},
      {ConfMainWndStyle::zoomed,
       {R"(setFrame {"left":0.0,"top":25.0,"width":1920.0,"height":1055.0,"absolute":false})"},
       4},
      {ConfMainWndStyle::fullscreen, {}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(enumText(c.style));
    // Each style is entered from normal, and the traffic of getting there is cleared, so one row's
    // messages do not depend on the row before.
    change(ConfMainWndStyle::normal);
    clearTraffic();
    change(c.style);
    EXPECT_EQ(window->style(), c.style);
    EXPECT_EQ(windowActions(), c.actions);
    EXPECT_EQ(styleSwitches(), std::vector<int64_t>{c.index});
  }
  // Back to normal: the video window's size at the top right, then centred.
  clearTraffic();
  // The same margins with the larger window: 1920 - 1360 - 30 = 530. The order counts, since
  // center has to come after the frame it moves.
  change(ConfMainWndStyle::normal);
  EXPECT_EQ(
      windowActions(),
      (std::vector<std::string>{
          R"(update {"movable":true,"resizable":true,"mac":{"level":0,"sharingType":1},"minSize":{"width":450.0,"height":318.0}})",
          R"(setFrame {"left":530.0,"top":75.0,"width":1360.0,"height":806.0,"absolute":false})",
          "center {}"}));
  EXPECT_EQ(styleSwitches(), std::vector<int64_t>{0});
}

TEST_F(ConfWindowLayoutTest, OnlyTheSmallAndShareStylesCloseTheToolBarsGuides) {
  // The steps through normal show that leaving small does not close the guides either, and they
  // make sure each tested style is a real change.
  const std::pair<ConfMainWndStyle, int> cases[] = {{ConfMainWndStyle::zoomed, 0},
                                                    {ConfMainWndStyle::normal, 0},
                                                    {ConfMainWndStyle::small, 1},
                                                    {ConfMainWndStyle::normal, 0},
                                                    {ConfMainWndStyle::fullscreen, 0},
                                                    {ConfMainWndStyle::normal, 0},
                                                    {ConfMainWndStyle::screenShare, 1}};
  for (const auto& [style, closes] : cases) {
    SCOPED_TRACE(static_cast<int>(style));
    // Set back in every round, so the number belongs to this one change.
    toolBar->guideCloses = 0;
    change(style);
    EXPECT_EQ(toolBar->guideCloses, closes);
  }
}

TEST_F(ConfWindowLayoutTest, TheCurrentStyleSendsNothing) {
  change(ConfMainWndStyle::normal);
  change(ConfMainWndStyle::small);
  clearTraffic();
  change(ConfMainWndStyle::small);
  EXPECT_TRUE(windowActions().empty());
  // Beyond the window actions, no message at all reaches the host for a style that is already set.
  EXPECT_TRUE(host.sentMessages().empty());
}

TEST_F(ConfWindowLayoutTest, SmallWhileFullscreenOnlyLeavesFullscreen) {
  change(ConfMainWndStyle::fullscreen);
  clearTraffic();
  change(ConfMainWndStyle::small);
  // The request is not carried out in this step: neither the small frame nor a layout message goes
  // out, and the style still reads fullscreen.
  EXPECT_EQ(windowActions(), std::vector<std::string>{"toggleFullScreen {}"});
  EXPECT_EQ(window->style(), ConfMainWndStyle::fullscreen);
  EXPECT_TRUE(styleSwitches().empty());
}

TEST_F(ConfWindowLayoutTest, TheShareBarSitsOnTheSharedScreen) {
  // The bar is placed by this rectangle and not by the window's own screen: 1920 + 1440 - 200 - 30
  // = 3130, and the top is 0 + 50.
  window->shareScreenRect = QRectF(1920, 0, 1440, 900);
  window->toFrontCommand("unrelated", Value());
  clearTraffic();
  change(ConfMainWndStyle::screenShare);
  EXPECT_EQ(windowActions().back(),
            R"(setFrame {"left":3130.0,"top":50.0,"width":200.0,"height":40.0,"absolute":false})");
  EXPECT_TRUE(window->memberArrowShown());
  EXPECT_TRUE(toasts().empty());

  // Back to normal first, because asking for screenShare again while it is set would send nothing.
  // The toast then depends on the host's answer being true.
  change(ConfMainWndStyle::normal);
  host.answerHostEvent("isShareScreenMsg", Value(true));
  change(ConfMainWndStyle::screenShare);
  EXPECT_EQ(toasts().size(), 1u);
}

// The screen's left and top edges both count: the window stays on its screen.
TEST_F(ConfWindowLayoutTest, OnASecondScreenTheSizesStayOnThatScreen) {
  // Centred on the full screen, not on the usable area: 100 + (1920 - 1360) / 2 = 380 and 1080 +
  // (1080 - 806) / 2 = 1217. The usable area would give a top of 1229.5.
  setScreen(QRectF(100, 1080, 1920, 1080), QRectF(100, 1105, 1920, 1055));
  engine::testing::awaitTask(clock, window->changeToDefalutSize());
  // Within 10 of the minimum in both directions, otherwise the call to the standard size would
  // send no second frame.
  setWindowFrame(QRectF(400, 1200, 460, 328));
  engine::testing::awaitTask(clock, window->changeNormalStyleToStandardSize());
  const auto frames = messages("set_window_frame_on_screen");
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(
      frames[0].dump(),
      R"({"left":380.0,"top":1217.0,"width":1360.0,"height":806.0,"minSize":{"width":450.0,"height":318.0},"center":true,"animate":false,"page":""})");
  EXPECT_EQ(
      frames[1].dump(),
      R"({"left":380.0,"top":1217.0,"width":1360.0,"height":806.0,"minSize":{"width":450.0,"height":318.0},"animate":false,"page":""})");
}

TEST_F(ConfWindowLayoutTest, AnAudioWindowTakesTheMinimumAtTheTopRight) {
  // The argument sets up the meeting before the join begins, and marks the entry as audio, which
  // is what makes isVideoWindow false.
  run(service().joinConference([this] {
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf});
    world.join(kMeetingCid, kAlice);
    auto c = meetingRecord();
    c->setEntryMediaType(ConfEntryMediaType::audio);
    return c;
  }()));
  clock.runUntilIdle();
  ASSERT_FALSE(window->isVideoWindow());
  // On a screen that starts at 1080 the expected frame is 1920 - 450 - 30 = 1440 from the left and
  // 1080 + 50 = 1130 from the top.
  setScreen(QRectF(0, 1080, 1920, 1080), QRectF(0, 1105, 1920, 1055));
  host.clearSent();
  toolBar->calls.clear();
  engine::testing::awaitTask(clock, window->changeToDefalutSize());
  const auto frames = messages("set_window_frame_on_screen");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(
      frames[0].dump(),
      R"({"left":1440.0,"top":1130.0,"width":450.0,"height":318.0,"minSize":{"width":450.0,"height":318.0},"animate":false,"page":""})");
  EXPECT_EQ(toolBar->calls, std::vector<std::string>{"sync right panel"});
}

TEST_F(ConfWindowLayoutTest, ALayoutTaskStopsWhenTheStyleChangesUnderIt) {
  // The delay keeps the first task waiting for the host while the second one changes the style.
  // With immediate answers the two might never overlap, and the test would show nothing.
  host.setReplyDelay(10);
  // Detached, not awaited: both tasks have to be under way before the clock runs.
  engine::detach(window->changeToDefalutSize());
  engine::detach(window->changeMainWndStyle(ConfMainWndStyle::small));
  clock.runUntilIdle();
  EXPECT_EQ(window->style(), ConfMainWndStyle::small);
  EXPECT_TRUE(messages("set_window_frame_on_screen").empty());
  // The small frame arrived; no big frame after it.
  EXPECT_EQ(windowActions().back(),
            R"(setFrame {"left":1690.0,"top":75.0,"width":200.0,"height":144.0,"absolute":false})");
}

TEST_F(ConfWindowLayoutTest, StandardSizeOnlyForAWindowNearItsMinimum) {
  struct Case {
    QRectF window;
    bool sends;
  };
  // The limit is the minimum size plus 10, inclusive: 460 x 328 still counts, while one more in
  // either width or height leaves the window as it is.
  for (const auto& c : std::vector<Case>{
           {{10, 10, 460, 328}, true}, {{10, 10, 461, 328}, false}, {{10, 10, 450, 329}, false}}) {
    SCOPED_TRACE(c.window.width());
    setWindowFrame(c.window);
    host.clearSent();
    engine::testing::awaitTask(clock, window->changeNormalStyleToStandardSize());
    const auto frames = messages("set_window_frame_on_screen");
    ASSERT_EQ(frames.size(), c.sends ? 1u : 0u);
    if (c.sends)
      EXPECT_EQ(
          frames[0].dump(),
          R"({"left":280.0,"top":137.0,"width":1360.0,"height":806.0,"minSize":{"width":450.0,"height":318.0},"animate":false,"page":""})");
  }
}

TEST_F(ConfWindowLayoutTest, RefreshingTheMinimumSize) {
  struct Case {
    const char* name;
    bool rightPanel;
    QRectF window;
    std::string sent;
  };
  // A key is sent only for what changes. At 1500 a width of 782 would pass the edge at 1920, so
  // left becomes 1920 - 782 - 30 = 1108; at 100 it ends at 882 and left is not sent. With the
  // panel closed, the window 400 high shrinks to 450, the one 500 high gets only the new minimum.
  const std::vector<Case> cases = {
      {"too narrow at the right edge",
       true,
       {1500, 100, 600, 400},
       R"({"left":1108.0,"width":782.0,"minSize":{"width":782.0,"height":318.0},"animate":false,"page":""})"},
      {"too narrow",
       true,
       {100, 100, 600, 400},
       R"({"width":782.0,"minSize":{"width":782.0,"height":318.0},"animate":false,"page":""})"},
      {"panel closed, small window shrinks",
       false,
       {1500, 100, 700, 400},
       R"({"left":1440.0,"width":450.0,"minSize":{"width":450.0,"height":318.0},"animate":false,"page":""})"},
      {"panel closed, tall window keeps its width",
       false,
       {100, 100, 700, 500},
       R"({"minSize":{"width":450.0,"height":318.0},"animate":false,"page":""})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The tool bar's answer about the panel decides which minimum width applies, 782 or 450.
    toolBar->rightPanel = c.rightPanel;
    setWindowFrame(c.window);
    host.clearSent();
    engine::testing::awaitTask(clock, window->refreshMaxMinSize());
    const auto frames = messages("set_window_frame_on_screen");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].dump(), c.sent);
  }
  // Outside the normal style the minimum belongs to that style's own frame, so the refresh sends
  // nothing.
  change(ConfMainWndStyle::small);
  host.clearSent();
  engine::testing::awaitTask(clock, window->refreshMaxMinSize());
  EXPECT_TRUE(messages("set_window_frame_on_screen").empty());
}

TEST_F(ConfWindowLayoutTest, HostStyleRequestsOutsideTheStylesFail) {
  // A real is no index, one that no integer holds neither.
  for (const Json& index : {Json(-1), Json(5), Json(99), Json("1"), Json(2.0), Json(4.9e29)}) {
    SCOPED_TRACE(index.dump());
    clearTraffic();
    uncaught.clear();
    command("conf_main_window_event_change_style", Json{{"style", index}});
    EXPECT_EQ(window->style(), ConfMainWndStyle::normal);
    EXPECT_TRUE(windowActions().empty());
    // The failure ends up in the list of uncaught errors, not in the test's call, and exactly one
    // is expected for each bad index.
    EXPECT_EQ(uncaught.size(), 1u);
  }
  uncaught.clear();
  // Without a style there is nothing to change.
  command("conf_main_window_event_change_style", Json::object());
  EXPECT_TRUE(windowActions().empty());
  EXPECT_TRUE(uncaught.empty());
  // 4 is the highest index there is, and it shows that the refused requests before it have not
  // blocked the command.
  command("conf_main_window_event_change_style", Json{{"style", 4}});
  EXPECT_EQ(window->style(), ConfMainWndStyle::zoomed);
}

}  // namespace
