/*
 * Checks the animation controller, its easing curves and the curved wrapper on a manual clock, so
 * time passes only when a test advances it. Durations can therefore be tested to the millisecond,
 * and the clock's count of pending timers reveals a timer left running.
 */
#include "app/shell/controls/animation_controller.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(AnimationControllerTest, ForwardAndReverseTakeTheirShareOfTheDuration) {
  struct Case {
    double start;
    bool forward;
    double expectedMs;
  };
  // The time needed is the share of the range still to cover: reversing from 0.25 with a 100 ms
  // duration takes 25 ms, and starting at the target takes none.
  const Case cases[] = {{0, true, 100},    {0.5, true, 50}, {1, false, 100},
                        {0.25, false, 25}, {1, true, 0},    {0, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << (c.forward ? " forward" : " reverse"));
    // Declared before the controller so that it is destroyed after it; the controller cancels its
    // timer on this clock when it goes.
    ManualControlClock clock;
    AnimationController controller(100, c.start, clock);
    std::vector<AnimationStatus> statuses;
    controller.addStatusListener([&](AnimationStatus s) { statuses.push_back(s); });
    c.forward ? controller.forward() : controller.reverse();
    const AnimationStatus done =
        c.forward ? AnimationStatus::completed : AnimationStatus::dismissed;
    if (c.expectedMs > 0) {
      // One millisecond short must not be finished yet, which catches an animation that ends early
      // as well as one that ends late.
      clock.advance(c.expectedMs - 1);
      EXPECT_NE(controller.status(), done);
      clock.advance(1);
    }
    EXPECT_EQ(controller.status(), done);
    EXPECT_EQ(controller.value(), c.forward ? 1.0 : 0.0);
    EXPECT_FALSE(controller.isAnimating());
    EXPECT_EQ(clock.pendingTimers(), 0u);
    if (c.expectedMs > 0) {
      ASSERT_FALSE(statuses.empty());
      EXPECT_EQ(statuses.back(), done);
    } else {
      EXPECT_TRUE(statuses.empty()) << "already there: no status change";
    }
  }
}

TEST(AnimationControllerTest, AnimateToFollowsTheCurveAndNotifiesEachFrame) {
  ManualControlClock clock;
  AnimationController controller(200, 0, clock);
  int notifications = 0;
  controller.addListener([&] { ++notifications; });
  // Half the range at 200 ms for the whole.
  controller.animateTo(0.5, Curves::easeInOut);  // 100 ms
  clock.advance(50);
  // Half of the time has passed, so the curve is read at 0.5 and scaled by the distance of 0.5,
  // giving about 0.25.
  EXPECT_NEAR(controller.value(), 0.5 * Curves::easeInOut(0.5), 1e-9);
  EXPECT_GE(notifications, 3);
  clock.advance(50);
  EXPECT_DOUBLE_EQ(controller.value(), 0.5);
  // Reaching the target counts as completed even though 0.5 is not the upper end.
  EXPECT_EQ(controller.status(), AnimationStatus::completed);
}

TEST(AnimationControllerTest, ZeroDurationJumpsAtOnce) {
  ManualControlClock clock;
  AnimationController controller(0, 0.2, clock);
  controller.animateTo(0.7);
  // The clock is never advanced here, so the jump has to happen inside animateTo.
  EXPECT_DOUBLE_EQ(controller.value(), 0.7);
  EXPECT_FALSE(controller.isAnimating());
}

TEST(AnimationControllerTest, StopAndDestructionCancelTheirTimer) {
  ManualControlClock clock;
  {
    AnimationController controller(100, 0, clock);
    controller.forward();
    EXPECT_EQ(clock.pendingTimers(), 1u);
    controller.stop();
    EXPECT_EQ(clock.pendingTimers(), 0u);
    // Started again so that a timer is pending when the scope ends; otherwise the last check would
    // pass without the destructor doing anything.
    controller.forward();
  }
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(CurvesTest, EasingCurvesKeepTheirEndsAndShape) {
  for (auto curve : {&Curves::easeInOut, &Curves::standardEasing}) {
    EXPECT_EQ(curve(0), 0);
    EXPECT_EQ(curve(1), 1);
    double last = 0;
    // Samples 0.05 to 0.95 and requires each value to exceed the one before, so a flat stretch
    // fails too.
    for (int i = 1; i < 20; ++i) {
      const double v = curve(i / 20.0);
      EXPECT_GT(v, last);
      last = v;
    }
  }
  EXPECT_NEAR(Curves::easeInOut(0.5), 0.5, 1e-6);  // symmetric
  EXPECT_GT(Curves::standardEasing(0.5), 0.7);     // fast out, slow in
}

TEST(CurvedAnimationTest, MapsItsParentAndFollowsItsStatus) {
  ManualControlClock clock;
  AnimationController controller(100, 0, clock);
  CurvedAnimation curved(controller, Curves::standardEasing);
  int heard = 0;
  curved.addListener([&] { ++heard; });
  controller.forward();
  clock.advance(30);
  EXPECT_NEAR(curved.value(), Curves::standardEasing(controller.value()), 1e-12);
  EXPECT_EQ(curved.status(), AnimationStatus::forward);
  EXPECT_GT(heard, 0);
  clock.advance(70);
  // Compared exactly, which works because the curve returns exactly 1 at its end.
  EXPECT_EQ(curved.value(), 1);
  EXPECT_TRUE(curved.isCompleted());
}

}  // namespace
