#include "app/shell/controls/desktop_gesture_detector.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/shell/controls/tests/hover_test_support.h"

namespace {

struct Step {
  double waitMs;  // before the press
  bool release_inside;
};

TEST(DesktopGestureDetector, SecondPressWithin300msMakesADoubleClick) {
  ensureTestApplication();
  struct Case {
    const char* name;
    bool withDoubleTap;
    std::vector<Step> steps;
    std::vector<std::string> expected;
  } cases[] = {
      {"second press at 250 ms", true, {{0, true}, {250, true}}, {"tap", "double"}},
      {"second press at 350 ms", true, {{0, true}, {350, true}}, {"tap", "tap"}},
      {"third click starts anew",
       true,
       {{0, true}, {100, true}, {50, true}},
       {"tap", "double", "tap"}},
      {"a cancelled press clears the pending double",
       true,
       {{0, true}, {100, false}, {50, true}},
       {"tap", "tap"}},
      {"without a double-tap handler", false, {{0, true}, {100, true}}, {"tap", "tap"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManualControlClock clock;
    ScopedControlClock use(&clock);
    std::vector<std::string> events;
    DesktopGestureDetector::Callbacks callbacks;
    callbacks.onTap = [&] { events.push_back("tap"); };
    if (c.withDoubleTap) callbacks.onDoubleTap = [&] { events.push_back("double"); };
    auto* child = new QWidget;
    child->resize(50, 30);
    DesktopGestureDetector detector(child, callbacks);
    detector.show();
    for (const Step& s : c.steps) {
      clock.advance(s.waitMs);
      QTest::mousePress(&detector, Qt::LeftButton, {}, QPoint(10, 10));
      QTest::mouseRelease(&detector, Qt::LeftButton, {},
                          s.release_inside ? QPoint(10, 10) : QPoint(90, 90));
    }
    EXPECT_EQ(events, c.expected);
  }
}

// A detector ended while its double-tap timer runs takes the timer with it,
// on the clock it started on, also when another clock is current by then.
TEST(DesktopGestureDetector, ItsTimerEndsWithItOnTheClockItStartedOn) {
  ensureTestApplication();
  ManualControlClock first;
  ManualControlClock second;
  ControlClock::setCurrent(&first);
  DesktopGestureDetector::Callbacks callbacks;
  callbacks.onDoubleTap = [] {};
  auto detector = std::make_unique<DesktopGestureDetector>(nullptr, callbacks);
  detector->resize(50, 30);
  detector->show();
  QTest::mousePress(detector.get(), Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_EQ(first.pendingTimers(), 1u);
  ControlClock::setCurrent(&second);
  detector.reset();
  EXPECT_EQ(first.pendingTimers(), 0u);
  ControlClock::setCurrent(nullptr);
}

}  // namespace
