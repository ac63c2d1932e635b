#include "rezizodivi/api/paint_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtcbase/thread.h"
#include "platform/rtcbase/time_utils.h"
#include "platform/rtcbase/virtual_clock.h"
#include "rezizodivi/svg/tests/log_capture.h"

namespace {

using std::chrono::milliseconds;

// A paint loop on a worker thread under the virtual clock, with hooks that record what ran.
class PaintLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    svgtest::installLogCapture();
    worker_ = rtc::Thread::Create();
    worker_->SetName("wb-worker");
    ASSERT_TRUE(worker_->Start());
    rodezi::PaintLoop::Hooks hooks;
    hooks.windowAttached = [this] { return attached_; };
    hooks.animate = [this] { ++animations_; };
    hooks.paint = [this] {
      paints_.push_back(rtc::TimeMillis());
      if (paintCost_.count()) clock_.Advance(paintCost_);
    };
    hooks.rendered = [this] {
      ++renders_;
      if (rendered_) rendered_();
    };
    hooks.idle = [this] { idles_.push_back(rtc::TimeMillis()); };
    hooks.resize = [this](int w, int h) { resizes_.emplace_back(w, h); };
    loop_ = std::make_unique<rodezi::PaintLoop>(worker_.get(), std::move(hooks));
  }
  void TearDown() override {
    worker_->Invoke([this] { loop_->stop(); });
    worker_->Stop();
  }

  void start() {
    worker_->Invoke([this] { loop_->start(); });
    clock_.Settle();
  }
  bool logged(char level, const std::string& line) {
    const auto lines = svgtest::messages(level);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  size_t loggedStarting(char level, const std::string& prefix) {
    size_t n = 0;
    for (const auto& l : svgtest::messages(level)) n += l.rfind(prefix, 0) == 0;
    return n;
  }

  rtc::VirtualClock clock_;
  std::unique_ptr<rtc::Thread> worker_;
  std::unique_ptr<rodezi::PaintLoop> loop_;
  // Written on the worker, read after the clock settled.
  bool attached_ = true;
  std::chrono::microseconds paintCost_{0};
  int animations_ = 0;
  int renders_ = 0;
  std::function<void()> rendered_;
  std::vector<int64_t> paints_;
  std::vector<int64_t> idles_;
  std::vector<std::pair<int, int>> resizes_;
};

TEST_F(PaintLoopTest, ATickThatTakesTheIntervalIsFollowedAtOnceAShortOneAfterTheRest) {
  const struct {
    int costMs;
    int64_t secondTickAfter;  // from the start
    int64_t thirdTickAfter;   // when the second ran at once: the next deadline of the schedule
  } cases[] = {{20, 20, 32}, {5, 16, 0}, {16, 16, 32}};
  for (const auto& c : cases) {
    if (&c != cases) {  // a fresh loop for each case
      TearDown();
      paints_.clear();
      idles_.clear();
      renders_ = 0;
      SetUp();
    }
    paintCost_ = milliseconds(c.costMs);
    const int64_t t0 = rtc::TimeMillis();
    start();  // the repaint wanted since construction: the first tick paints
    ASSERT_EQ(paints_.size(), 1u);
    EXPECT_EQ(idles_[0] - t0, c.costMs);
    if (c.secondTickAfter == c.costMs) {
      // A delay of 0: the next tick ran already, painted nothing, and waits for the deadline
      // after it (16 ms ticks are due at 16, 32, ...).
      ASSERT_EQ(idles_.size(), 2u);
      EXPECT_EQ(idles_[1] - t0, c.costMs);
      EXPECT_EQ(*clock_.NextDue() / 1000 - t0, c.thirdTickAfter);
    } else {
      ASSERT_EQ(idles_.size(), 1u);
      EXPECT_EQ(*clock_.NextDue() / 1000 - t0, c.secondTickAfter);
    }
    EXPECT_EQ(renders_, 1);
  }
}

TEST_F(PaintLoopTest, SixtyFramesASecondPaintSixtyTimesInEachSecond) {
  worker_->Invoke([this] { loop_->setFrameRate(60); });
  EXPECT_EQ(loop_->interval(), 17) << "the interval the session logs";
  // Every tick wants a repaint, as a board that pans does.
  worker_->Invoke([this] { rendered_ = [this] { loop_->requestRepaint(); }; });
  const int64_t t0 = rtc::TimeMillis();
  start();
  clock_.RunFor(milliseconds(3000));
  std::vector<int64_t> since;
  for (int64_t t : paints_) since.push_back(t - t0);
  ASSERT_GE(since.size(), 3u * 60);
  // The paints of the first tenth of a second, on the sixtieths of a second in whole ms.
  EXPECT_EQ(std::vector<int64_t>(since.begin(), since.begin() + 7),
            (std::vector<int64_t>{0, 16, 33, 50, 66, 83, 100}));
  for (int second = 0; second < 3; ++second) {
    const auto n = std::count_if(since.begin(), since.end(),
                                 [&](int64_t t) { return t >= second * 1000 && t < (second + 1) * 1000; });
    EXPECT_EQ(n, 60) << "second " << second;
  }
}

TEST_F(PaintLoopTest, OnlyAWantedVisibleSettledWindowIsPaintedAndRendered) {
  start();
  ASSERT_EQ(renders_, 1);
  clock_.RunFor(milliseconds(100));
  EXPECT_EQ(renders_, 1);  // nothing asked since
  EXPECT_GE(animations_, 6);
  EXPECT_GE(idles_.size(), 6u);

  loop_->requestRepaint();
  clock_.RunFor(milliseconds(16));
  EXPECT_EQ(renders_, 2);

  worker_->Invoke([this] { loop_->setHidden(true); });
  loop_->requestRepaint();
  clock_.RunFor(milliseconds(100));
  EXPECT_EQ(renders_, 2);
  EXPECT_TRUE(loop_->repaintWanted());
  worker_->Invoke([this] { loop_->setHidden(false); });
  clock_.RunFor(milliseconds(16));
  EXPECT_EQ(renders_, 3);

  // Without a window only the idle work runs.
  worker_->Invoke([this] { attached_ = false; });
  const size_t idles = idles_.size();
  loop_->requestRepaint();
  clock_.RunFor(milliseconds(100));
  EXPECT_EQ(renders_, 3);
  EXPECT_GT(idles_.size(), idles);
  EXPECT_EQ(paints_.size(), 3u);
}

TEST_F(PaintLoopTest, ABurstOfResizesAppliesTheLastSizeOnceAndRepaintsTwice) {
  start();
  loop_->onResize(100, 100);
  clock_.RunFor(milliseconds(50));
  loop_->onResize(200, 150);
  clock_.RunFor(milliseconds(50));
  loop_->onResize(300, 250);
  const int rendersBefore = renders_;
  clock_.RunFor(milliseconds(150));
  EXPECT_TRUE(resizes_.empty());
  EXPECT_EQ(renders_, rendersBefore);  // nothing is painted while a resize waits
  clock_.RunFor(milliseconds(100));
  ASSERT_EQ(resizes_, (std::vector<std::pair<int, int>>{{300, 250}}));
  EXPECT_FALSE(loop_->resizePending());
  EXPECT_EQ(renders_, rendersBefore + 1);
  EXPECT_EQ(loggedStarting('W', "<API>: execute debounce task"), 1u);
  EXPECT_TRUE(logged('W', "<API>: execute debounce task: window resize to 300x250"));
  clock_.RunFor(milliseconds(1000));
  EXPECT_EQ(renders_, rendersBefore + 2);
}

TEST_F(PaintLoopTest, AResizeWithoutAWindowKeepsPaintingSuspended) {
  start();
  worker_->Invoke([this] { attached_ = false; });
  loop_->onResize(640, 480);
  clock_.RunFor(milliseconds(300));
  EXPECT_TRUE(logged('W', "<API>: window has already been detached!"));
  EXPECT_TRUE(loop_->resizePending());
  worker_->Invoke([this] { attached_ = true; });
  loop_->requestRepaint();
  const int renders = renders_;
  clock_.RunFor(milliseconds(100));
  EXPECT_EQ(renders_, renders);
  loop_->onResize(800, 600);
  clock_.RunFor(milliseconds(250));
  EXPECT_FALSE(loop_->resizePending());
  EXPECT_EQ(renders_, renders + 1);
}

TEST_F(PaintLoopTest, UsageIsLoggedOnlyForPeriodsThatPainted) {
  start();  // one paint in the first period
  clock_.RunFor(milliseconds(10'050));
  EXPECT_EQ(loggedStarting('I', "time usage in 10 seconds {n,min,max,mean}: paint:{1,0,0,0}, total:{"), 1u);
  clock_.RunFor(milliseconds(10'050));  // a period without any paint
  EXPECT_EQ(loggedStarting('I', "time usage in 10 seconds"), 1u);

  // Stopping logs the whole seconds of the running period, painted or not; later ticks do nothing.
  clock_.RunFor(milliseconds(2'000));
  worker_->Invoke([this] { loop_->stop(); });
  EXPECT_EQ(loggedStarting('I', "time usage in "), 2u);
  EXPECT_EQ(loggedStarting('I', "time usage in 2 seconds {n,min,max,mean}: paint:{0,"), 1u);
  EXPECT_TRUE(logged('W', "<API>: stop throttle paint loop"));
  const size_t idles = idles_.size();
  clock_.RunFor(milliseconds(100));
  EXPECT_EQ(idles_.size(), idles);
  EXPECT_FALSE(clock_.NextDue());
}

}  // namespace
