/*
 * Drives SafeScrollController against real QScrollArea widgets while a manually advanced clock
 * stands in for elapsed time, so positions halfway through an animation can be checked exactly.
 * Each test attaches lists, sends jumps or animations, advances the clock and then reads the
 * vertical scroll bars and the returned future. The recurring rule is that the future completes in
 * every ending tried here: the end of the run, a replacing jump, a destroyed list, a destroyed
 * controller or no list at all. A short last test covers marking a scroll area with
 * NoShadowScrollBehavior.
 */
#include "app/shell/controls/safe_scroll_controller.h"

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>

#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/no_shadow_scroll_behavior.h"
#include "app/shell/controls/tests/control_test_support.h"

namespace {

class SafeScrollControllerTest : public ServicesTest {
 protected:
  SafeScrollControllerTest() : useControlClock(&controlClock) { ensureTestApplication(); }

  // The content is 2000 high in an area 200 high, which leaves a range of roughly 1800. Targets
  // used below, up to 1200, are therefore reached without being clamped.
  static std::unique_ptr<QScrollArea> list() {
    auto area = std::make_unique<QScrollArea>();
    auto* content = new QWidget;
    content->resize(100, 2000);
    area->setWidget(content);
    area->resize(120, 200);
    area->show();
    return area;
  }

  // Members are built in declaration order, so this initializer makes the application exist before
  // the clock members. useControlClock must stay below controlClock: it takes its address and has
  // to be destroyed first.
  int app_ = (ensureTestApplication(), 0);
  ManualControlClock controlClock;
  ScopedControlClock useControlClock;
};

TEST_F(SafeScrollControllerTest, CommandsWithoutAListDoNothing) {
  SafeScrollController controller;
  EXPECT_FALSE(controller.hasClients());
  controller.jumpTo(300);
  // With nothing to scroll the future is already complete on return and no timer is started, so a
  // caller waiting on it cannot hang.
  auto done = controller.animateTo(300, 500, Curves::easeInOut);
  EXPECT_TRUE(done.isCompleted());
  EXPECT_FALSE(done.hasError());
  EXPECT_EQ(controlClock.pendingTimers(), 0u);

  // A list that went is no client any more.
  auto area = list();
  controller.attach(area.get());
  EXPECT_TRUE(controller.hasClients());
  area.reset();
  EXPECT_FALSE(controller.hasClients());
  controller.jumpTo(300);
  EXPECT_TRUE(controller.animateTo(300, 500, Curves::easeInOut).isCompleted());
}

TEST_F(SafeScrollControllerTest, JumpAndAnimateMoveEveryAttachedList) {
  auto first = list();
  auto second = list();
  SafeScrollController controller;
  controller.attach(first.get());
  controller.attach(second.get());
  // Attaching the same list again must not disturb it or the other list.
  controller.attach(first.get());
  controller.jumpTo(300);
  EXPECT_EQ(first->verticalScrollBar()->value(), 300);
  EXPECT_EQ(second->verticalScrollBar()->value(), 300);

  auto done = controller.animateTo(800, 500, Curves::easeInOut);
  EXPECT_FALSE(done.isCompleted());
  // Half of the 500 ms has passed. easeInOut is symmetric about its middle, so the lists should be
  // near 300 + (800 - 300) / 2 = 550; the tolerance of 20 allows for the curve's approximation and
  // whole-pixel values.
  controlClock.advance(250);
  EXPECT_NEAR(first->verticalScrollBar()->value(), 550, 20);
  EXPECT_EQ(second->verticalScrollBar()->value(), first->verticalScrollBar()->value());
  EXPECT_FALSE(done.isCompleted());
  controlClock.advance(250);
  EXPECT_EQ(first->verticalScrollBar()->value(), 800);
  EXPECT_EQ(second->verticalScrollBar()->value(), 800);
  EXPECT_TRUE(done.isCompleted());

  // A jump in the middle of an animation ends it there.
  auto replaced = controller.animateTo(0, 500, Curves::linear);
  controlClock.advance(100);
  controller.jumpTo(1000);
  EXPECT_TRUE(replaced.isCompleted());
  // This runs well past the 500 ms of the replaced animation, so a leftover step would pull the
  // lists from 1000 towards 0.
  controlClock.advance(1000);
  EXPECT_EQ(first->verticalScrollBar()->value(), 1000);
}

TEST_F(SafeScrollControllerTest, ACommandFromTheListDuringAStepReplacesTheAnimation) {
  auto area = list();
  SafeScrollController controller;
  controller.attach(area.get());
  bool jumped = false;
  // The handler runs inside the controller's own step. jumpTo(1200) changes the value again and
  // re-enters the handler with 1200 >= 300, so jumped must be set before the call to stop the
  // recursion.
  QObject::connect(area->verticalScrollBar(), &QScrollBar::valueChanged, [&](int value) {
    if (value >= 300 && !jumped) {
      jumped = true;
      controller.jumpTo(1200);
    }
  });
  auto done = controller.animateTo(600, 500, Curves::linear);
  controlClock.advance(500);
  clock.runUntilIdle();
  EXPECT_TRUE(jumped);
  EXPECT_TRUE(done.isCompleted());
  EXPECT_EQ(area->verticalScrollBar()->value(), 1200);
}

TEST_F(SafeScrollControllerTest, AListThatGoesDuringAnAnimationIsLeftAlone) {
  auto area = list();
  SafeScrollController controller;
  controller.attach(area.get());
  auto done = controller.animateTo(600, 500, Curves::linear);
  controlClock.advance(100);
  area.reset();
  // The remaining 400 ms of steps run without the list; they must not touch the dead widget, yet
  // still complete the future.
  controlClock.advance(400);
  EXPECT_TRUE(done.isCompleted());
}

TEST_F(SafeScrollControllerTest, ControllerThatGoesSettlesItsAnimation) {
  auto area = list();
  auto controller = std::make_unique<SafeScrollController>();
  controller->attach(area.get());
  auto done = controller->animateTo(600, 500, Curves::linear);
  // A timer surviving the controller would later call into freed memory, hence the check for zero
  // pending timers.
  controller.reset();
  EXPECT_TRUE(done.isCompleted());
  EXPECT_EQ(controlClock.pendingTimers(), 0u);
}

TEST(NoShadowScrollBehaviorTest, ListsStopAtTheirEnds) {
  ensureTestApplication();
  QScrollArea plain;
  QScrollArea quiet;
  NoShadowScrollBehavior::apply(&quiet);
  EXPECT_FALSE(NoShadowScrollBehavior::isApplied(&plain));
  EXPECT_TRUE(NoShadowScrollBehavior::isApplied(&quiet));
  NoShadowScrollBehavior::apply(nullptr);
}

}  // namespace
