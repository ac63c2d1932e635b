#include "app/services/refresh_limiter.h"

#include <memory>

#include "app/services/tests/services_fixture.h"

namespace {

class RefreshLimiterTest : public ServicesTest {
 protected:
  // A refresh that takes `ms` and notes when it starts.
  std::function<QCoro::Task<void>()> refresh(int64_t ms, bool fail = false) {
    return [this, ms, fail]() -> QCoro::Task<void> {
      starts.push_back(engine::now() - start);
      co_await engine::delay(ms);
      if (fail) throw std::runtime_error("refresh broke");
    };
  }
  int64_t start = clock.now();
  std::vector<int64_t> starts;
};

TEST_F(RefreshLimiterTest, RequestsDuringARunFoldIntoOneFollowUp) {
  RefreshLimiter limiter(refresh(100), 50);
  auto first = limiter.runTask();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.runTask().isCompleted());
  EXPECT_TRUE(limiter.hasPending);
  clock.advance(149);
  EXPECT_FALSE(first.isCompleted());
  clock.advance(1);
  EXPECT_TRUE(first.isCompleted());
  clock.runUntilIdle();
  // The follow-up starts after the first run and its interval.
  EXPECT_EQ(starts, (std::vector<int64_t>{0, 150}));
  EXPECT_FALSE(limiter.isRunning);
}

TEST_F(RefreshLimiterTest, AFailingRefreshIsLoggedAndTheLimiterCarriesOn) {
  RefreshLimiter limiter(refresh(10, true), 50);
  auto run = limiter.runTask();
  clock.advance(59);
  EXPECT_TRUE(limiter.isRunning);
  clock.advance(1);
  EXPECT_FALSE(limiter.isRunning);
  EXPECT_NO_THROW(run.get());
  const auto lines = logLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find(" refresh refreshFun error: refresh broke"), std::string::npos);
  limiter.runTask();
  clock.runUntilIdle();
  EXPECT_EQ(starts.size(), 2u);
}

TEST_F(RefreshLimiterTest, ARefreshThatOutlastsTheTimeoutIsLoggedAndNoLongerWaitedFor) {
  RefreshLimiter limiter(refresh(1000), 50, 200);
  limiter.runTask();
  clock.advance(250);
  EXPECT_FALSE(limiter.isRunning);  // 200 ms time-out, then the 50 ms pause
  EXPECT_NE(logLines().back().find(" refresh timeout refreshFun"), std::string::npos);
  limiter.runTask();  // accepted although the first refresh still runs
  EXPECT_EQ(starts, (std::vector<int64_t>{0, 250}));
  clock.runUntilIdle();
}

// The pause after a run belongs to the limiter: one that goes in its pause
// ends the run at once and leaves nothing on the clock.
TEST_F(RefreshLimiterTest, ALimiterThatGoesInItsPauseLeavesNothingWaiting) {
  auto limiter = std::make_unique<RefreshLimiter>(refresh(100), 50'000);
  auto run = limiter->runTask();
  clock.advance(100);
  ASSERT_TRUE(limiter->isRunning);
  ASSERT_FALSE(run.isCompleted());
  ASSERT_EQ(clock.pendingCount(), 1u);
  limiter.reset();
  EXPECT_TRUE(run.isCompleted());
  EXPECT_EQ(clock.pendingCount(), 0u);
}

}  // namespace
