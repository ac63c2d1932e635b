#pragma once
// The sharer worker: one thread that about twenty times a second grabs the
// screen through the conference manager, encodes it and hands the frame to
// the protocol channel. Key frames come at the start of each run and 3 s
// after a viewer asks for one.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "qemedia/core/conf_delegate.h"
#include "qemedia/core/rfb_codec.h"

namespace qemedia {

class ProtoChannel;

// The sharer thread's time: steady time and sleeps, replaced in tests.
class SharerClock {
 public:
  virtual ~SharerClock() = default;
  virtual std::chrono::steady_clock::time_point now() = 0;
  virtual void sleepFor(std::chrono::milliseconds duration) = 0;
};

class ConfSharerImpl {
 public:
  // Neither is owned. clock: null means real time.
  ConfSharerImpl(ConfDelegate* delegate, ProtoChannel* channel, SharerClock* clock = nullptr);
  ~ConfSharerImpl();

  // Main thread.
  int start();
  void stop();
  void requestKeyFrame();
  int runState() const { return runState_; }

  // The sleep after a frame that took `elapsed`: the rest of the 50 ms
  // interval, a full interval after a slow frame, never under 2 ms.
  static std::chrono::milliseconds sleepAfter(std::chrono::nanoseconds elapsed);

 private:
  void run();
  std::chrono::steady_clock::time_point now() const;
  void sleep(std::chrono::milliseconds d);

  int frameRate_ = 20;
  std::atomic<int64_t> keyFrameDeadline_;
  ProtoChannel* channel_;
  ConfDelegate* delegate_;
  RfbEncoder encoder_;
  std::atomic<int32_t> runState_{0};
  std::unique_ptr<std::thread> thread_;
  SharerClock* clock_;
};

}  // namespace qemedia
