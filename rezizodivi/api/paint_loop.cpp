/*
 * Drives painting by a task that posts itself again: each tick runs the hooks, records the time
 * taken and asks the schedule for the delay to the next tick. Repaint requests and resizes reach
 * the ticks through atomic members, so other threads set them without a lock, while running_,
 * hidden_, the schedule and the statistics are plain members for the worker thread. A resize holds
 * painting back from onResize until applyResize has handed the last size to its hook.
 */
#include "rezizodivi/api/paint_loop.h"

#include <algorithm>
#include <chrono>

#include "platform/rtcbase/thread.h"
#include "platform/rtcbase/time_utils.h"
#include "rezizodivi/api/logger.h"

namespace rodezi {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr int64_t kUsagePeriodUs = 10'000'000;
constexpr int kResizeDebounceMs = 200;
constexpr int kRepaintAfterResizeMs = 1000;

}  // namespace

PaintLoop::PaintLoop(rtc::Thread* worker, Hooks hooks) : worker_(worker), hooks_(std::move(hooks)) {}

void PaintLoop::resetPeriod() {
  periodStartUs_ = rtc::TimeMicros();
  pj_math_stat_init(&paint_);
  pj_math_stat_init(&total_);
}

void PaintLoop::setInterval(int ms) {
  interval_ = ms;
  schedule_ = PaintSchedule::everyMilliseconds(ms);
  schedule_.start(rtc::TimeMicros());
}

void PaintLoop::setFrameRate(int fps) {
  interval_ = paintIntervalForRate(std::max(fps, 1));
  schedule_ = PaintSchedule::perSecond(fps);
  schedule_.start(rtc::TimeMicros());
}

void PaintLoop::start() {
  resetPeriod();
  schedule_.start(rtc::TimeMicros());
  throttlePaint(kStart);
}

void PaintLoop::stop() {
  // A run shorter than a second logs nothing, as its whole seconds would read 0; a run of
  // 3,400,000 us is logged as 3 seconds.
  const int64_t passed = rtc::TimeMicros() - periodStartUs_;
  if (passed >= 1'000'000)
    logger::logI("time usage in %lld seconds {n,min,max,mean}: paint:{%d,%d,%d,%d}, total:{%d,%d,%d,%d}",
                 passed / 1'000'000, paint_.n, paint_.min, paint_.max, paint_.mean, total_.n, total_.min, total_.max,
                 total_.mean);
  throttlePaint(kStop);
}

void PaintLoop::setHidden(bool hidden) {
  hidden_ = hidden;
  if (!hidden) repaintWanted_ = true;
}

void PaintLoop::throttlePaint(PaintState state) {
  if (state == kStart) {
    running_ = true;
    logger::logW("<API>: start throttle paint loop");
  } else if (state == kStop) {
    running_ = false;
    logger::logW("<API>: stop throttle paint loop");
  }
  if (!running_) return;

  const int64_t t0 = rtc::TimeMicros() / 1000;
  if (hooks_.windowAttached && hooks_.windowAttached()) {
    if (hooks_.animate) hooks_.animate();
    if (!hidden_ && !resizePending_ && repaintWanted_) {
      // Cleared before painting, so that a request made while paint runs stays set for the next
      // tick; clearing it afterwards would lose that request.
      repaintWanted_ = false;
      if (hooks_.paint) hooks_.paint();
      pj_math_stat_update(&paint_, int32_t(rtc::TimeMicros() / 1000 - t0));
      if (hooks_.rendered) hooks_.rendered();
    }
  }
  if (hooks_.idle) hooks_.idle();
  const int64_t took = rtc::TimeMicros() / 1000 - t0;
  pj_math_stat_update(&total_, int32_t(took));

  if (rtc::TimeMicros() - periodStartUs_ >= kUsagePeriodUs) {
    if (paint_.n > 0)
      logger::logI("time usage in 10 seconds {n,min,max,mean}: paint:{%d,%d,%d,%d}, total:{%d,%d,%d,%d}", paint_.n,
                   paint_.min, paint_.max, paint_.mean, total_.n, total_.min, total_.max, total_.mean);
    resetPeriod();
  }
  // The delay is asked for after the hooks have run, so the schedule sees the time they took.
  // After stop, a task still queued returns at the running_ check and posts no successor.
  worker_->PostDelayed(microseconds(schedule_.nextDelay(rtc::TimeMicros())), [this] { throttlePaint(kContinue); });
}

void PaintLoop::onResize(int width, int height) {
  resizePending_ = true;
  pendingWidth_.exchange(width);
  pendingHeight_.exchange(height);
  worker_->PostDelayed(milliseconds(kResizeDebounceMs), [this, width, height] { applyResize(width, height); });
}

// With 800x600 at 0 ms and 1024x768 at 100 ms, the task due at 200 ms finds 1024 pending and
// returns; the one due at 300 ms matches and resizes.
void PaintLoop::applyResize(int width, int height) {
  // A later size arrived within the delay; its own task applies it.
  if (pendingWidth_ != width || pendingHeight_ != height) return;
  logger::logW("<API>: execute debounce task: window resize to %dx%d", width, height);
  if (!hooks_.windowAttached || !hooks_.windowAttached()) {
    logger::logW("<API>: window has already been detached!");
    return;
  }
  if (hooks_.resize) hooks_.resize(width, height);
  resizePending_ = false;
  repaintWanted_ = true;
  worker_->PostDelayed(milliseconds(kRepaintAfterResizeMs), [this] { repaintWanted_ = true; });
}

}  // namespace rodezi
