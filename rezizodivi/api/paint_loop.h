#pragma once
// The session's paint loop: a task on the worker thread that repaints the attached window at
// most once per interval and only when a repaint was asked for, runs the view's idle work on
// every tick, and logs how long painting took once every 10 seconds. It also collapses bursts
// of window resizes into one, and paints nothing while one is pending.
#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/pjmath/pj_math.h"
#include "rezizodivi/api/session_inputs.h"

namespace rtc {
class Thread;
}

namespace rodezi {

class PaintLoop {
 public:
  // What a tick does, all on the worker thread.
  struct Hooks {
    std::function<bool()> windowAttached;
    std::function<void()> animate;          // may ask for a repaint
    std::function<void()> paint;            // draws the window
    std::function<void()> rendered;         // tells the host a frame was drawn
    std::function<void()> idle;             // applies what the peers sent
    std::function<void(int, int)> resize;   // the window follows a new size
  };
  enum PaintState { kStart = 0, kStop = 1, kContinue = 2 };

  // The loop posts tasks that refer to it: stop the worker thread before destroying the loop.
  PaintLoop(rtc::Thread* worker, Hooks hooks);

  // On the worker thread. Start resets the timing period; stop logs its usage first.
  void start();
  void stop();
  bool running() const { return running_; }
  // Ticks every `ms` milliseconds, or `fps` times a second on average (each tick due at the
  // start plus a whole number of 1000 / fps ms, which need not be whole milliseconds).
  void setInterval(int ms);
  void setFrameRate(int fps);
  // Whole milliseconds, as the session logs the interval.
  int interval() const { return interval_; }
  // On the worker thread; showing the window repaints it on the next tick.
  void setHidden(bool hidden);

  // From any thread.
  void requestRepaint() { repaintWanted_ = true; }
  bool repaintWanted() const { return repaintWanted_; }
  // Applies the size 200 ms later unless another one arrives meanwhile.
  void onResize(int width, int height);
  bool resizePending() const { return resizePending_; }

 private:
  void throttlePaint(PaintState state);
  void applyResize(int width, int height);
  void resetPeriod();

  rtc::Thread* worker_;
  Hooks hooks_;
  bool running_ = false;
  int interval_ = kDefaultPaintIntervalMs;
  PaintSchedule schedule_ = PaintSchedule::everyMilliseconds(kDefaultPaintIntervalMs);
  bool hidden_ = false;
  std::atomic<bool> repaintWanted_{true};
  std::atomic<bool> resizePending_{false};
  std::atomic<int> pendingWidth_{0};
  std::atomic<int> pendingHeight_{0};
  int64_t periodStartUs_ = 0;
  pj_math_stat paint_{};
  pj_math_stat total_{};
};

}  // namespace rodezi
