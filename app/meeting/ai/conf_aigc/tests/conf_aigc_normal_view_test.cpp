// The resting AI-minutes icon of the tool bar: three turns the first time,
// none when shown again, and no turn left pending once it is gone.
#include "app/meeting/ai/conf_aigc/conf_aigc_normal_view.h"

#include "app/meeting/ai/conf_aigc/tests/aigc_fixture.h"

namespace {

using namespace aigc_testing;

constexpr double kFullTurn = 2 * 3.14159265359;

class ConfAigcNormalViewTest : public AigcViewsTest {
 protected:
  // The icon's turn at each of `times` (ms after it was made).
  std::vector<double> anglesAt(ConfAigcNormalView& view, const std::vector<int64_t>& times) {
    std::vector<double> out;
    int64_t at = 0;
    for (int64_t t : times) {
      clock.advance(t - at);
      at = t;
      out.push_back(view.angle());
    }
    return out;
  }
};

TEST_F(ConfAigcNormalViewTest, FirstShowTurnsThreeTimes) {
  int started = 0;
  ConfAigcNormalView view([&] { ++started; }, true);
  EXPECT_EQ(started, 1);
  EXPECT_EQ(view.size(), QSize(46, 52));
  const std::vector<int64_t> times{350, 700, 1600, 1700 + 350, 2400, 3300, 3400 + 350, 4100, 9000};
  const std::vector<double> angles = anglesAt(view, times);
  // Half-way through each of the three turns, rested at a full turn between.
  for (size_t i : {0, 3, 6}) {
    SCOPED_TRACE(times[i]);
    EXPECT_NEAR(angles[i], kFullTurn / 2, 0.3);
  }
  for (size_t i : {1, 2, 4, 5, 7, 8}) {
    SCOPED_TRACE(times[i]);
    EXPECT_NEAR(angles[i], kFullTurn, 1e-9);
  }
  EXPECT_EQ(started, 1);
}

// The icon is named resting only once its last turn has ended, or at once when it does not turn.
TEST_F(ConfAigcNormalViewTest, ItIsNamedRestingOnceNoTurnIsLeft) {
  const struct {
    int64_t at;
    const char* name;
  } cases[] = {
      {0, "ConfAigcNormalView.turning"},    {700, "ConfAigcNormalView.turning"},
      {2400, "ConfAigcNormalView.turning"}, {3750, "ConfAigcNormalView.turning"},
      {4100, "ConfAigcNormalView.resting"}, {9000, "ConfAigcNormalView.resting"},
  };
  ConfAigcNormalView view({}, true);
  int64_t now = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    clock.advance(c.at - now);
    now = c.at;
    EXPECT_EQ(view.objectName(), c.name);
  }
  ConfAigcNormalView still({}, false);
  EXPECT_EQ(still.objectName(), "ConfAigcNormalView.resting");
}

TEST_F(ConfAigcNormalViewTest, ShownAgainRestsAndAGoneIconLeavesNoTurn) {
  int started = 0;
  {
    ConfAigcNormalView still([&] { ++started; }, false);
    clock.advance(5000);
    EXPECT_EQ(still.angle(), 0);
  }
  EXPECT_EQ(started, 0);
  const size_t before = clock.pendingCount();
  {
    ConfAigcNormalView gone([&] { ++started; }, true);
    clock.advance(100);
  }
  // Its pending turns went with it.
  EXPECT_EQ(clock.pendingCount(), before);
  clock.advance(5000);
  EXPECT_EQ(started, 1);
}

}  // namespace
