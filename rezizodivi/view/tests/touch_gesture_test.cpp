// Pan, pinch, fling, double tap and wheel zoom on the virtual clock.
#include "rezizodivi/view/touch_gesture.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/rtcbase/virtual_clock.h"
#include "rezizodivi/svg/tests/log_capture.h"

namespace {

using namespace std::chrono_literals;

// Makes a distinct, non-null key for a finger. The tests never dereference it, and nullptr stands
// for a single pointer without an id.
void* finger(intptr_t id) { return reinterpret_cast<void*>(id); }

// The camera as seen on screen: the kept matrix is applied first, then the running gesture.
SkMatrix effective(TouchGesture& g) { return SkMatrix::Concat(g.localM(), g.globalM()); }

class TouchGestureTest : public ::testing::Test {
 protected:
  void SetUp() override { svgtest::installLogCapture(); }
  // Declared before the gesture, so the virtual time is in place when the gesture is built and
  // until it is destroyed.
  rtc::VirtualClock clock_;
  TouchGesture gesture_;
};

TEST_F(TouchGestureTest, OnePointerPansByWholeUnitsAndTwoPinchAboutTheirCentre) {
  gesture_.touchBegin(nullptr, 10, 10);
  EXPECT_TRUE(gesture_.isActive());
  clock_.Advance(10ms);
  // The moves are 10.5 and -2.6. Adding 0.5 and rounding down gives 11 and -3.
  gesture_.touchMoved(nullptr, 20.5f, 7.4f);
  EXPECT_EQ(gesture_.localM(), SkMatrix::Translate(11, -3)) << "halves round up";
  gesture_.touchEnd(nullptr);
  EXPECT_EQ(gesture_.globalM(), SkMatrix::Translate(11, -3)) << "the pan is kept";
  EXPECT_TRUE(gesture_.isFling()) << "released while moving";

  // Two fingers 100 apart, the second moved to twice the distance.
  gesture_.reset();
  gesture_.touchBegin(finger(1), 0, 0);
  gesture_.touchBegin(finger(2), 100, 0);
  // The distance goes from 100 to 200, a zoom of 2, and the centre from (50, 0) to (100, 0).
  gesture_.touchMoved(finger(2), 200, 0);
  EXPECT_NEAR(gesture_.localM().getScaleX(), 2.0f, 1e-6);
  const SkPoint centre = gesture_.localM().mapXY(50, 0);
  EXPECT_NEAR(centre.fX, 100, 1e-4) << "the start centre lands on the new centre";
  // Taken as a real move, this would give a zoom of about 2.015, so the tolerance is tight enough
  // to notice it.
  gesture_.touchMoved(finger(2), 201.5f, 1.5f);
  EXPECT_NEAR(gesture_.localM().getScaleX(), 2.0f, 1e-6) << "a move within 2 units is jitter";

  // Lifting one finger ends the zoom; the other is inert until lifted.
  clock_.Advance(1s);
  gesture_.touchEnd(finger(2));
  EXPECT_FALSE(gesture_.isActive());
  const SkMatrix after = gesture_.globalM();
  gesture_.touchMoved(nullptr, 300, 300);
  EXPECT_EQ(effective(gesture_), after);
}

TEST_F(TouchGestureTest, AThirdFingerIsIgnoredAndARepeatedBeginRestarts) {
  gesture_.touchBegin(finger(1), 0, 0);
  gesture_.touchBegin(finger(2), 50, 0);
  // Beginning a third finger logs nothing. It is simply not recorded, so its move and its end are
  // then reported as unknown, and those are the two lines expected.
  gesture_.touchBegin(finger(3), 90, 90);
  gesture_.touchMoved(finger(3), 95, 95);
  gesture_.touchEnd(finger(3));
  EXPECT_EQ(svgtest::messages('D'), (std::vector<std::string>{"<TouchGesture>: ---- ignoring move without begin",
                                                              "<TouchGesture>: --- not found"}));
  gesture_.touchBegin(finger(1), 10, 0);
  EXPECT_EQ(svgtest::messages('D').back(), "<TouchGesture>: ---- already exists, removing");
  // Finger 1 restarted at (10, 0): the zoom is measured from there (80 / 40, not 90 / 50).
  gesture_.touchMoved(finger(2), 90, 0);
  EXPECT_NEAR(gesture_.localM().getScaleX(), 2.0f, 1e-5);
}

TEST_F(TouchGestureTest, ADoubleTapResetsBothMatrices) {
  // A scale that no tap could produce, so an identity matrix afterwards can come only from the
  // double tap.
  gesture_.reset(SkMatrix::Scale(3, 3));
  gesture_.touchBegin(nullptr, 10, 10);
  gesture_.touchEnd(nullptr);
  EXPECT_EQ(gesture_.globalM(), SkMatrix::Scale(3, 3)) << "the first tap";
  clock_.Advance(299ms);
  // 299 ms after the first tap and 70.7 units from it, so both limits are met, the time only just.
  gesture_.touchBegin(nullptr, 60, 60);
  gesture_.touchEnd(nullptr);
  EXPECT_EQ(gesture_.globalM(), SkMatrix()) << "within 300 ms and 100 units";
  EXPECT_FALSE(gesture_.isActive());
  // Too far apart is no double tap.
  gesture_.reset(SkMatrix::Scale(3, 3));
  // No time has passed since the tap at (60, 60), which is only 85 units away, yet this must count
  // as a first tap: the tap that completed a double tap is not reused.
  gesture_.touchBegin(nullptr, 0, 0);
  gesture_.touchEnd(nullptr);
  clock_.Advance(100ms);
  // At 100 ms the time limit is met, so the distance of 200 units alone decides.
  gesture_.touchBegin(nullptr, 200, 0);
  gesture_.touchEnd(nullptr);
  EXPECT_EQ(gesture_.globalM(), SkMatrix::Scale(3, 3));
}

TEST_F(TouchGestureTest, AReleaseFlingsAlongTheSnappedAxisAndSlowsToAStop) {
  gesture_.touchBegin(nullptr, 0, 0);
  clock_.Advance(100ms);
  gesture_.touchMoved(nullptr, 0, 0);
  clock_.Advance(100ms);
  gesture_.touchMoved(nullptr, 100, 10);  // 1000 units/s, nearly horizontal
  // The pause before the release doesn't lower the speed: it comes from the last two move samples,
  // 100 units in 100 ms, and not from the time of the release.
  clock_.Advance(1s);
  gesture_.touchEnd(nullptr);
  ASSERT_TRUE(gesture_.isFling());
  clock_.Advance(100ms);
  const SkMatrix early = gesture_.localM();
  EXPECT_EQ(early.getTranslateY(), 0) << "snapped to the x axis";
  const float speed0 = std::hypot(1000.0f, 100.0f);
  // The speed decays as e^(-5t), less a small constant, and the distance is the loss in speed
  // divided by 5. With a start speed of 1005 and t = 0.1 s this is 1005 * (1 - 0.5865) / 5 = 83.1,
  // rounded to 83.
  EXPECT_EQ(early.getTranslateX(), std::floor((speed0 - speed0 * float(std::exp(-0.5) - 0.02)) / 5 + 0.5f));
  clock_.Advance(2s);
  // Reading the matrix is what moves the fling on. This read finds it run out, adds its distance
  // to the kept matrix and leaves the local one as identity, so isFling is asked only afterwards.
  gesture_.localM();
  EXPECT_FALSE(gesture_.isFling()) << "ended at 2 units a second";
  EXPECT_EQ(gesture_.localM(), SkMatrix());
  EXPECT_GT(gesture_.globalM().getTranslateX(), 100);

  // Two samples at the same time give no fling.
  gesture_.reset();
  gesture_.touchBegin(nullptr, 0, 0);
  // The clock hasn't moved since the begin, so there is no time span to divide by and no speed.
  gesture_.touchMoved(nullptr, 50, 0);
  clock_.Advance(1s);
  gesture_.touchEnd(nullptr);
  EXPECT_FALSE(gesture_.isFling());
}

TEST_F(TouchGestureTest, ResetWithAMatrixAndTheWheelWithinItsClamp) {
  const SkMatrix m = SkMatrix::MakeAll(2, 0, 5, 0, 2, 7, 0, 0, 1);
  gesture_.reset(m);
  EXPECT_EQ(effective(gesture_), m);

  gesture_.reset();
  gesture_.updateZoomOnWheel(1, 100, 50);
  // One wheel step adds 1/32 to the logarithm of the zoom, about 3.2 percent.
  EXPECT_NEAR(gesture_.globalM().getScaleX(), std::exp(1.0f / 32), 1e-6);
  EXPECT_NEAR(gesture_.globalM().mapXY(100, 50).fX, 100, 1e-4) << "about the wheel's position";
  gesture_.reset(SkMatrix::Scale(std::exp(8.0f), std::exp(8.0f)));
  gesture_.updateZoomOnWheel(1, 0, 0);
  EXPECT_NEAR(gesture_.globalM().getScaleX(), std::exp(8.0f), 1e-2) << "clamped at e^8";
  // The step back takes effect at once, so the step lost to the clamp was not stored; otherwise
  // this would only return to e^8.
  gesture_.updateZoomOnWheel(-1, 0, 0);
  EXPECT_NEAR(gesture_.globalM().getScaleX(), std::exp(8.0f - 1.0f / 32), 1e-2);

  // A zoom of 0 has no logarithm: the gesture starts again from no zoom.
  gesture_.reset(SkMatrix::Scale(0, 0));
  gesture_.updateZoomOnWheel(1, 0, 0);
  EXPECT_NEAR(gesture_.globalM().getScaleX(), std::exp(1.0f / 32), 1e-6);
  EXPECT_TRUE(std::isfinite(gesture_.globalM().getTranslateX()));
}

// Pinches that give no zoom to measure, or one beyond numbers, leave the matrices as they were:
// every matrix read on the way stays finite.
TEST_F(TouchGestureTest, APinchWithoutAMeasurableZoomKeepsItsMatrixFinite) {
  struct Move {
    intptr_t finger;
    float x, y;
  };
  // Each row gives the starting camera, where the two fingers go down, the moves, and the local
  // matrix that must remain. An identity there means that the gesture changed nothing.
  const struct {
    const char* name;
    SkMatrix global;
    SkPoint first, second;
    std::vector<Move> moves;
    SkMatrix local;  // after the last move
  } cases[] = {
      {"both put down on one point, one moved", SkMatrix(), {50, 50}, {50, 50}, {{2, 150, 50}}, SkMatrix()},
      {"both on one point, each moved", SkMatrix(), {50, 50}, {50, 50}, {{1, 0, 0}, {2, 200, 200}}, SkMatrix()},
      {"fingers that meet keep the zoom they had", SkMatrix(), {0, 0}, {100, 0}, {{2, 50, 0}, {2, 0, 0}},
       SkMatrix::Translate(-50, 0).postScale(0.5f, 0.5f).postTranslate(25, 0)},
      {"a zoom beyond float's range", SkMatrix(), {0, 0}, {1e-38f, 0}, {{2, 1000, 0}}, SkMatrix()},
      {"a zoom whose product with the camera is beyond float's range", SkMatrix::Scale(1e30f, 1e30f), {0, 0},
       {100, 0}, {{2, 1e11f, 0}}, SkMatrix()},
      {"a pan whose product with the camera is beyond float's range", SkMatrix::Translate(3e38f, 0), {0, 0},
       {0, 0}, {{1, 1e38f, 0}}, SkMatrix()},
  };
  // The overflowing rows pass float's limit of about 3.4e38 in different ways: 1000 / 1e-38 = 1e41
  // by itself, a zoom of 1e9 on a camera of 1e30, and a pan of 1e38 added to 3e38. In the meeting
  // row the first move halves the distance, and the second makes it zero, so the half remains.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gesture_.reset(c.global);
    // The name picks the form of the case: one containing "pan" uses a single finger. A pinch row
    // must therefore not have those letters in its name.
    const bool pan = std::string(c.name).find("pan") != std::string::npos;
    gesture_.touchBegin(finger(1), c.first.fX, c.first.fY);
    if (!pan) gesture_.touchBegin(finger(2), c.second.fX, c.second.fY);
    for (const Move& m : c.moves) {
      gesture_.touchMoved(finger(m.finger), m.x, m.y);
      // Checked after each move and not just at the end, since a bad matrix could be replaced by
      // the next move.
      EXPECT_TRUE(gesture_.localM().isFinite());
      EXPECT_TRUE(effective(gesture_).isFinite());
    }
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(gesture_.localM()[i], c.local[i], 1e-5) << i;
    clock_.Advance(1s);
    gesture_.touchEnd(finger(1));
    clock_.Advance(1s);  // no double tap
    if (!pan) gesture_.touchEnd(finger(2));
    EXPECT_TRUE(gesture_.globalM().isFinite());
    // Releasing folds the local matrix into the kept one in the same order as effective(), so the
    // view doesn't jump when the fingers lift.
    EXPECT_EQ(gesture_.globalM(), SkMatrix::Concat(c.local, c.global));
  }
}

}  // namespace
