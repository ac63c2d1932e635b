// The window entry as tests drive it: the window, not the test, picks who
// takes each event.
#include "platform/engine/testing/window_events.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <vector>

namespace {

// Makes the application before the first test runs, as widgets cannot be built without one.
class WidgetApp : public ::testing::Environment {
 public:
  void SetUp() override {
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "window_events_test";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
  }
};
// Registration has to happen before the tests are run, hence a namespace-scope constant.
// GoogleTest owns and deletes the environment.
const auto* const kWidgetApp = ::testing::AddGlobalTestEnvironment(new WidgetApp);

// Records what reaches it, by kind.
class Recorder : public QWidget {
 public:
  explicit Recorder(QWidget* parent, const char* name) : QWidget(parent) {
    setObjectName(name);
    // Lets a click give the view keyboard focus, which KeysReachOnlyTheFocusedView depends on.
    setFocusPolicy(Qt::ClickFocus);
  }
  std::vector<std::string> seen;

 protected:
  // Only notes the event and then hands it to QWidget, so focus, acceptance and passing on to the
  // parent work as for a plain widget.
  bool event(QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress: seen.push_back("press"); break;
      case QEvent::MouseButtonRelease: seen.push_back("release"); break;
      case QEvent::MouseButtonDblClick: seen.push_back("double"); break;
      case QEvent::Enter: seen.push_back("enter"); break;
      case QEvent::Leave: seen.push_back("leave"); break;
      case QEvent::Wheel: seen.push_back("wheel"); break;
      case QEvent::KeyPress: seen.push_back("key " + static_cast<QKeyEvent*>(e)->text().toStdString()); break;
      case QEvent::MouseMove:
        // Moves with no button held are left out, so lists of enter and leave stay free of them.
        if (static_cast<QMouseEvent*>(e)->buttons()) seen.push_back("drag");
        break;
      default: break;
    }
    return QWidget::event(e);
  }
};

// Two views side by side fill the window, left from x = 0 and right from x = 100, and cover lies
// on left, see-through for the mouse.
class WindowEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(200, 100);
    left.setGeometry(0, 0, 100, 100);
    right.setGeometry(100, 0, 100, 100);
    cover.setGeometry(20, 20, 20, 20);
    cover.setAttribute(Qt::WA_TransparentForMouseEvents);
    window.show();
    // Without tracking a widget gets mouse moves only while a button is held.
    window.setMouseTracking(true);
    left.setMouseTracking(true);
    right.setMouseTracking(true);
    // What showing the window made them hear (the offscreen pointer rests
    // over the window's corner) is not the test's.
    QApplication::processEvents();
    left.seen.clear();
    right.seen.clear();
  }
  static long count(const Recorder& r, const std::string& what) {
    return std::count(r.seen.begin(), r.seen.end(), what);
  }
  // Declared before its children so that it is destroyed after them; the other way round it would
  // delete members that it does not own on the heap.
  QWidget window;
  Recorder left{&window, "left"};
  Recorder right{&window, "right"};
  Recorder cover{&left, "cover"};
};

TEST_F(WindowEventsTest, APressKeepsTheReleaseWhereverThePointerEnds) {
  window_events::Pointer pointer(window);
  pointer.press(left, {50, 50});
  // Points are relative to the view named, so this is (150, 50) in the window. The release still
  // goes to left, which took the press.
  pointer.release(right, {50, 50});
  EXPECT_EQ(count(left, "press"), 1);
  EXPECT_EQ(count(left, "release"), 1);
  EXPECT_EQ(count(right, "press") + count(right, "release"), 0);
  // Once released, the pointer is over the other view.
  EXPECT_EQ(left.seen.back(), "leave");
  EXPECT_EQ(right.seen, (std::vector<std::string>{"enter"}));
}

TEST_F(WindowEventsTest, AViewTransparentForThePointerLetsTheClickThrough) {
  window_events::Pointer pointer(window);
  // The point is (25, 25) in left, which is the view that must get the click.
  pointer.click(cover, {5, 5});
  EXPECT_TRUE(cover.seen.empty());
  EXPECT_NE(std::find(left.seen.begin(), left.seen.end(), "press"), left.seen.end());
}

TEST_F(WindowEventsTest, MovesTellTheViewsThePointerLeavesAndEnters) {
  window_events::Pointer pointer(window);
  // Starts with the pointer outside the window, so that the first thing recorded is a real enter.
  pointer.leave();
  left.seen.clear();
  pointer.enter(left, {10, 10});
  pointer.move(right, {10, 10});
  pointer.leave();
  EXPECT_EQ(left.seen, (std::vector<std::string>{"enter", "leave"}));
  EXPECT_EQ(right.seen, (std::vector<std::string>{"enter", "leave"}));
}

TEST_F(WindowEventsTest, ADragPastTheWindowStaysWithTheView) {
  window_events::Pointer pointer(window);
  // Runs from x = 50 across right to x = 400, twice the window's width. The four steps give four
  // moves, all for left.
  pointer.drag(left, {50, 50}, {400, 50}, 4);
  EXPECT_EQ(count(left, "drag"), 4);
  EXPECT_EQ(count(left, "release"), 1);
  EXPECT_EQ(count(right, "drag") + count(right, "press") + count(right, "release"), 0);
}

TEST_F(WindowEventsTest, TwoClicksAreTwoClicksAndADoubleClickIsOne) {
  window_events::Pointer pointer(window);
  pointer.click(left, {50, 50});
  // Same place and straight after the first click, yet it must not be merged with it into a double
  // click.
  pointer.click(left, {50, 50});
  EXPECT_EQ(count(left, "double"), 0);
  EXPECT_EQ(count(left, "press"), 2);
  pointer.doubleClick(left, {50, 50});
  EXPECT_EQ(count(left, "double"), 1);
}

TEST_F(WindowEventsTest, TheWheelGoesToTheViewUnderThePointer) {
  window_events::Pointer pointer(window);
  pointer.wheel(right, {10, 10}, {0, 120});
  EXPECT_EQ(count(right, "wheel"), 1);
  EXPECT_EQ(count(left, "wheel"), 0);
  // What a view under the pointer leaves goes on to the views behind it.
  Recorder inner(&right, "inner");
  inner.setGeometry(50, 50, 20, 20);
  inner.show();
  // Recorder does not accept the wheel, so the event goes on from inner to its parent: right now
  // counts two, one of them from before.
  pointer.wheel(inner, {5, 5}, {0, -120});
  EXPECT_EQ(count(inner, "wheel"), 1);
  EXPECT_EQ(count(right, "wheel"), 2);
}

TEST_F(WindowEventsTest, KeysReachOnlyTheFocusedView) {
  // Key events need an active window. No view has the focus yet, so the first key reaches neither
  // of them.
  QApplication::setActiveWindow(&window);
  window_events::keyClicks(window, "a");
  EXPECT_EQ(count(left, "key a") + count(right, "key a"), 0);
  window_events::Pointer pointer(window);
  // The click moves the focus to right, and the keys typed next follow it.
  pointer.click(right, {10, 10});
  // The second character lies outside ASCII and must arrive whole, as the text of one key press.
  window_events::keyClicks(window, "b宽");
  EXPECT_EQ(right.seen.back(), "key 宽");
  EXPECT_EQ(count(right, "key b"), 1);
  EXPECT_EQ(count(left, "key b"), 0);
}

}  // namespace
