#include "app/shell/controls/desktop_gesture_detector.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/controls/tests/hover_test_support.h"

namespace {

struct Step {
  double waitMs;  // before the press
  bool release_inside;
  int dragX = 0;  // how far the pointer moves while pressed, released there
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
      // A drag that ends inside is no tap, and the click after it starts anew.
      {"a drag clears the pending double",
       true,
       {{0, true}, {100, true, 50}, {50, true}},
       {"tap", "tap"}},
      {"a drag first, then a double click",
       true,
       {{0, true, 50}, {100, true}, {100, true}},
       {"tap", "double"}},
      {"a press that wavers a little is still a tap",
       true,
       {{0, true}, {100, true, 5}},
       {"tap", "double"}},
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
    child->resize(100, 30);
    DesktopGestureDetector detector(child, callbacks);
    detector.show();
    for (const Step& s : c.steps) {
      clock.advance(s.waitMs);
      QTest::mousePress(&detector, Qt::LeftButton, {}, QPoint(10, 10));
      const QPoint end = s.release_inside ? QPoint(10 + s.dragX, 10) : QPoint(90, 90);
      for (int x = 10; x < 10 + s.dragX; x += 5) {
        QTest::mouseMove(&detector, QPoint(x + 5, 10));
      }
      QTest::mouseRelease(&detector, Qt::LeftButton, {}, end);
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

// A view that takes every press and release itself, as a button does.
class Taker : public QWidget {
 public:
  Taker(std::vector<std::string>& events, QWidget* parent) : QWidget(parent), events_(events) {}

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    events_.push_back("view down");
    e->accept();
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override { mousePressEvent(e); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    events_.push_back("view up");
    e->accept();
  }

 private:
  std::vector<std::string>& events_;
};

// The detector sees a press that a view inside it takes, after the view has
// handled it, as a pan down (at the latest in the next turn); the view keeps
// the tap. Its own taps and double taps are the presses the views leave.
TEST(DesktopGestureDetector, APressAViewInsideTakesIsAPanDownOfTheDetectorToo) {
  ensureTestApplication();
  ManualControlClock clock;
  ScopedControlClock use(&clock);
  std::vector<std::string> events;
  DesktopGestureDetector::Callbacks callbacks;
  callbacks.onPanDown = [&](QPointF at) {
    events.push_back("pan " + std::to_string(int(at.x())) + "," + std::to_string(int(at.y())));
  };
  callbacks.onTap = [&] { events.push_back("tap"); };
  callbacks.onDoubleTap = [&] { events.push_back("double"); };
  auto* child = new QWidget;
  child->resize(100, 40);
  auto* button = new Taker(events, child);
  button->setGeometry(10, 10, 30, 20);
  DesktopGestureDetector detector(child, callbacks);
  detector.show();

  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(events, (std::vector<std::string>{"view down", "pan 15,15", "view up"}));
  events.clear();
  clock.advance(100);
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(events, (std::vector<std::string>{"view down", "pan 15,15", "view up"}));
  events.clear();
  // A press held on the view goes down in the detector in the next turn.
  clock.advance(1000);
  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(1, 2));
  EXPECT_EQ(events, std::vector<std::string>{"view down"});
  QCoreApplication::processEvents();
  EXPECT_EQ(events, (std::vector<std::string>{"view down", "pan 11,12"}));
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(1, 2));
  EXPECT_EQ(events, (std::vector<std::string>{"view down", "pan 11,12", "view up"}));
  events.clear();
  // On a view that leaves the press, the detector has all of it.
  clock.advance(1000);
  QTest::mouseClick(child, Qt::LeftButton, {}, QPoint(80, 30));
  clock.advance(100);
  QTest::mouseClick(child, Qt::LeftButton, {}, QPoint(80, 30));
  EXPECT_EQ(events, (std::vector<std::string>{"pan 80,30", "tap", "pan 80,30", "double"}));
}

// A secondary click is a tap of its own, when it is released inside.
TEST(DesktopGestureDetector, ASecondaryClickIsReportedOnItsRelease) {
  ensureTestApplication();
  int secondary = 0, taps = 0;
  DesktopGestureDetector::Callbacks callbacks;
  callbacks.onSecondaryTap = [&] { ++secondary; };
  callbacks.onTap = [&] { ++taps; };
  auto* child = new QWidget;
  child->resize(50, 30);
  DesktopGestureDetector detector(child, callbacks);
  detector.show();
  QTest::mousePress(child, Qt::RightButton, {}, QPoint(10, 10));
  EXPECT_EQ(secondary, 0);
  QTest::mouseRelease(child, Qt::RightButton, {}, QPoint(10, 10));
  EXPECT_EQ(secondary, 1);
  QTest::mousePress(child, Qt::RightButton, {}, QPoint(10, 10));
  QTest::mouseRelease(child, Qt::RightButton, {}, QPoint(90, 90));
  EXPECT_EQ(secondary, 1);
  EXPECT_EQ(taps, 0);
}

}  // namespace
