// The muted-speaking toast window: its options and place, the 5 s after the
// last show, release and a new window, and shows and closes that fall into
// the window's creation.
#include "app/meeting/mainwindow/title/conf_in_mute_toast_manager.h"

#include "app/meeting/mainwindow/title/tests/main_window_states_fixture.h"

namespace {

using namespace main_window_testing;

// The toast manager and the window manager are single objects that outlive a test, so each test
// starts by resetting both. Time is the fixture's virtual clock, and window messages go to a
// scripted host.
class ConfInMuteToastTest : public MainWindowStatesTest {
 protected:
  ConfInMuteToastTest() {
    ConfInMuteToastManager::resetForTest();
    MultiWindowManager::resetForTesting();
  }
  // Resets again so that a pending hide timer or a window still held does not reach the next test.
  ~ConfInMuteToastTest() override { ConfInMuteToastManager::resetForTest(); }

  ConfInMuteToastManager& toast() { return ConfInMuteToastManager::instance(); }
  // Runs only what is due now: the hide timer stays pending.
  void show(double width) {
    engine::detach(toast().show(width));
    clock.flush();
  }
  // Counts the reports whose parameters contain this text; tests compare the count before and
  // after a show.
  int muteReports() const {
    int count = 0;
    for (const auto& m : host.sentMessages("local_report"))
      if (m.params && m.params->find("20003.9.26") != std::string::npos) ++count;
    return count;
  }
  // The frame as the text found in the recorded traffic. The numbers are doubles because the
  // comparison is by text, where 40 and 40.0 differ.
  static std::string frame(double left, double top, double width) {
    return Json{
        {"left", left}, {"top", top}, {"width", width}, {"height", 40.0}, {"absolute", true}}
        .dump();
  }
};

TEST_F(ConfInMuteToastTest, TheFirstShowMakesACentredWindowOfTheLanguagesWidth) {
  struct Case {
    const char* lang;
    double width;
    std::string frame;
  };
  // Both frames share the centre (960, 552.5): 705 + 510 / 2 and 750 + 420 / 2 are 960, and 532.5
  // + 40 / 2 is 552.5.
  const std::vector<Case> cases = {
      {"en", 510, frame(705, 532.5, 510)},
      {"zh", 420, frame(750, 532.5, 420)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    S::load(Locale{c.lang, std::nullopt, std::nullopt});
    // Forgets the window of the previous language; with it still held, the next show would create
    // none.
    ConfInMuteToastManager::resetForTest();
    windowCalls.clear();
    const double width = ConfInMuteToastManager::widthForCurrentLanguage();
    EXPECT_EQ(width, c.width);
    show(width);
    clock.flush();
    // The fixture has already moved on to the next id, so the window just made has the one before.
    const int64_t id = nextWindowId - 1;
    ASSERT_FALSE(windowCalls.empty());
    EXPECT_EQ(fromEncodable(windowCalls[0].arguments).dump(),
              R"({"routeName":"ConfToastPage","title":"","borderless":false,)"
              R"("releaseWhenClose":true,"hideWhenDeactive":true,)"
              R"("size":{"width":)" +
                  Json(c.width).dump() +
                  R"(,"height":40.0},)"
                  R"("position":{"left":"","top":""},)"
                  R"("mac":{"isPanel":false,"level":4,"utility":false,"hasTitle":false,)"
                  R"("mouseTrackingMode":3,"hasShadow":true},"win":{"windowOrder":0}})");
    // The host shows the window it makes: no show follows the placing.
    EXPECT_EQ(windowTraffic(), (std::vector<std::string>{
                                   "create_window", std::to_string(id) + " setFrame " + c.frame}));
    EXPECT_TRUE(toast().hasWindow());
  }
}

// The second show at 3 s moves the close to 3 + 5 = 8 s. The checks sit on both sides of that
// moment, at 7999 ms and at 8000 ms.
TEST_F(ConfInMuteToastTest, ToastsThreeSecondsApartStayEightSecondsThenANewWindowIsMade) {
  show(510);
  clock.flush();
  EXPECT_EQ(muteReports(), 1);
  clock.advance(3000);
  windowCalls.clear();
  show(510);
  EXPECT_EQ(muteReports(), 2);
  clock.advance(4999);
  EXPECT_EQ(windowTraffic(), std::vector<std::string>{"7 show"}) << "not closed at 5 s";
  clock.advance(1);
  clock.flush();
  EXPECT_EQ(windowTraffic(), (std::vector<std::string>{"7 show", "7 close"}));
  EXPECT_TRUE(toast().hasWindow()) << "kept until the host releases it";

  // A message other than the release must leave the window in place.
  fromWindow(7, "window_ready");
  EXPECT_TRUE(toast().hasWindow());
  fromWindow(7, "window_release");
  EXPECT_FALSE(toast().hasWindow());
  windowCalls.clear();
  show(510);
  clock.flush();
  EXPECT_EQ(windowTraffic(),
            (std::vector<std::string>{"create_window", "8 setFrame " + frame(705, 532.5, 510)}));
}

TEST_F(ConfInMuteToastTest, WhileAScreenIsSharedTheToastIsCentredOnIt) {
  auto conference = current(ConfClientStatus::onGoing);
  QRectF shared(1920, 100, 1280, 720);
  // The source returns the local variable by reference capture, so each case below changes the
  // frame just by assigning to it.
  ConfInMuteToastManager::setSharedScreenFrameSource([&] { return shared; });
  struct Case {
    const char* name;
    ZelkMeetingShareType type;
    QRectF sharedFrame;
    std::string frame;
  };
  // The first case centres on the shared screen: 1920 + 1280 / 2 - 510 / 2 = 2305 and 100 + 720 /
  // 2 - 40 / 2 = 440. The other two fall back to the usual place, one because the frame has no
  // width, the other because what is shared is not a screen.
  const std::vector<Case> cases = {
      {"screen shared, frame known", ZelkMeetingShareType::screen, QRectF(1920, 100, 1280, 720),
       frame(2305, 440, 510)},
      {"screen shared, frame unknown", ZelkMeetingShareType::screen, QRectF(),
       frame(705, 532.5, 510)},
      {"a board shared", ZelkMeetingShareType::rezizOdivi, QRectF(1920, 100, 1280, 720),
       frame(705, 532.5, 510)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    conference->shareData.shareType = c.type;
    shared = c.sharedFrame;
    // Releases the previous case's window, since a held one would just be shown again without a
    // new frame.
    if (toast().hasWindow()) fromWindow(nextWindowId - 1, "window_release");
    windowCalls.clear();
    show(510);
    clock.flush();
    ASSERT_EQ(windowTraffic().size(), 2u);
    EXPECT_EQ(windowTraffic()[1], std::to_string(nextWindowId - 1) + " setFrame " + c.frame);
  }
}

TEST_F(ConfInMuteToastTest, AShowDuringTheCreationMakesNoSecondWindow) {
  // The window arrives 1000 ms after the first show, so the second show at 500 ms falls inside its
  // creation.
  host.setReplyDelay(1000);
  show(510);
  clock.advance(500);
  EXPECT_TRUE(toast().creatingWindow());
  show(510);
  clock.runUntilIdle();
  int creations = 0;
  for (const auto& call : windowCalls) creations += call.method == "create_window";
  EXPECT_EQ(creations, 1);
  EXPECT_EQ(windowTraffic().back(), "7 close") << "closed 5 s after the second show";
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(ConfInMuteToastTest, ACloseDueDuringTheCreationIsAppliedWhenTheWindowArrives) {
  // Longer than the 5000 ms hide delay, so the timer fires while there is no window to close.
  host.setReplyDelay(6000);
  show(510);
  clock.advance(5000);
  EXPECT_FALSE(toast().hideTimerRunning());
  EXPECT_TRUE(toast().creatingWindow());
  clock.runUntilIdle();
  EXPECT_EQ(windowTraffic(), (std::vector<std::string>{"create_window", "7 close"}))
      << "closed at once, never placed or shown";
  fromWindow(7, "window_release");
  EXPECT_FALSE(toast().hasWindow());
}

TEST_F(ConfInMuteToastTest, AShowBeforeTheReleaseMakesANewWindowWhichTheOldReleaseKeeps) {
  show(510);
  // The window is now asked to close but not yet released, the state in which the next show must
  // not reuse it.
  clock.advance(ConfInMuteToastManager::kHideDelayMs);
  clock.flush();
  ASSERT_EQ(windowTraffic().back(), "7 close");
  windowCalls.clear();
  show(510);
  EXPECT_EQ(windowTraffic(),
            (std::vector<std::string>{"create_window", "8 setFrame " + frame(705, 532.5, 510)}));
  // The release of window 7 comes when window 8 is already held, so the manager has to match the
  // id before it drops anything.
  fromWindow(7, "window_release");
  EXPECT_TRUE(toast().hasWindow()) << "the new window stays";
  windowCalls.clear();
  show(510);
  // A plain show of window 8 proves that it is still the one held.
  EXPECT_EQ(windowTraffic(), std::vector<std::string>{"8 show"});
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(ConfInMuteToastTest, AFailedCreationLetsTheNextShowTryAgain) {
  // Every creation now fails, but the calls are still recorded so that the attempts can be
  // counted.
  host.answerMethods(kMultiWindowChannel, [this](const channels::MethodCall& call) {
    windowCalls.push_back(call);
    return engine::testing::ScriptedHost::MethodReply::failure("too_many_windows");
  });
  show(510);
  clock.runUntilIdle();
  // If this flag stayed set after a failure, later shows would wait for a window that never comes.
  EXPECT_FALSE(toast().creatingWindow());
  EXPECT_FALSE(toast().hasWindow());
  // The show is detached, so its error ends up with the uncaught-error handler, once.
  EXPECT_EQ(uncaught.size(), 1u);
  windowCalls.clear();
  show(510);
  clock.flush();
  // The second attempt fails too, so no placing follows it.
  EXPECT_EQ(windowTraffic(), std::vector<std::string>{"create_window"});
}

}  // namespace
