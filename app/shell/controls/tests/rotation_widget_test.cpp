#include "app/shell/controls/rotation_widget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/shell/controls/tests/control_test_support.h"

namespace {

TEST(RotationWidget, TurnsOnceASecondUntilRemoved) {
  ensureTestApplication();
  ManualControlClock clock;
  ScopedControlClock use(&clock);
  auto view = std::unique_ptr<_RotationWidgetState>(
      RotationWidget{"images/work_status/loadingi.png", 16, 16}.createState());
  EXPECT_EQ(view->size(), QSize(16, 16));
  const std::pair<double, double> steps[] = {{250, 90}, {250, 180}, {400, 324}, {1250, 54}};
  for (const auto& [ms, angle] : steps) {
    clock.advance(ms);
    // Ticks come once a frame, and each restart begins at the frame after the turn ended.
    EXPECT_NEAR(std::fmod(view->angle(), 360), angle, 13);
  }
  // The picture turns: the arc's gap (its last quarter) moves with it.
  const QImage at90 = renderWidget(view.get());
  clock.advance(500);
  const QImage at270 = renderWidget(view.get());
  EXPECT_NE(at90, at270);
  view.reset();
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

}  // namespace
