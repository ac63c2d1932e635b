#include "qemedia/core/conf_sharer_impl.h"

#include <pthread.h>
#include <sched.h>

#include "qemedia/core/proto_channel.h"
#include "qemedia/core/share_log.h"

namespace qemedia {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int64_t kNever = INT64_MAX;
constexpr auto kKeyFrameDelay = std::chrono::seconds(3);
constexpr auto kMinimumSleep = std::chrono::milliseconds(2);
constexpr auto kInterval = std::chrono::milliseconds(50);

int64_t ticks(Clock::time_point t) { return t.time_since_epoch().count(); }

}  // namespace

ConfSharerImpl::ConfSharerImpl(ConfDelegate* delegate, ProtoChannel* channel, SharerClock* clock)
    : keyFrameDeadline_(kNever), channel_(channel), delegate_(delegate), clock_(clock) {}

ConfSharerImpl::~ConfSharerImpl() {
  stop();
  encoder_.release();
}

Clock::time_point ConfSharerImpl::now() const { return clock_ ? clock_->now() : Clock::now(); }

void ConfSharerImpl::sleep(std::chrono::milliseconds d) {
  if (clock_)
    clock_->sleepFor(d);
  else
    std::this_thread::sleep_for(d);
}

std::chrono::milliseconds ConfSharerImpl::sleepAfter(std::chrono::nanoseconds elapsed) {
  auto rest = elapsed < kInterval
                  ? std::chrono::duration_cast<std::chrono::milliseconds>(kInterval - elapsed)
                  : kInterval;
  return std::max<std::chrono::milliseconds>(rest, kMinimumSleep);
}

int ConfSharerImpl::start() {
  runState_ = 1;
  thread_ = std::make_unique<std::thread>([this] { run(); });
  sched_param param{};
  int policy = 0;
  pthread_getschedparam(thread_->native_handle(), &policy, &param);
  if (const int err = pthread_setschedparam(thread_->native_handle(), SCHED_RR, &param); err != 0)
    qlog("[w][sharer]thread keeps its scheduling policy: %d", err);
  return 0;
}

void ConfSharerImpl::stop() {
  if (thread_) {
    runState_ = 2;
    thread_->join();
    thread_.reset();
  } else {
    runState_ = 0;
  }
}

void ConfSharerImpl::requestKeyFrame() {
  if (runState_ != 1) return;
  keyFrameDeadline_ = ticks(now() + kKeyFrameDelay);
  qlog("[i][sharer]send key frame in 3 sec");
}

void ConfSharerImpl::run() {
  const auto start = now();
  // Just past, so that the first grab is a key frame even on a clock that has not moved.
  keyFrameDeadline_ = ticks(start) - 1;
  const auto interval = std::chrono::milliseconds(1000 / frameRate_);
  qlog("[i][sharer]thread starting...");
  uint16_t width = 0, height = 0;
  uint32_t frames = 0;
  // The delegate fills the screen information on the first grab of a share only.
  ScreenInfo info;
  while (runState_ != 2) {
    auto pause = interval;
    VideoFrame frame;
    if (delegate_->captureScreen(frame, info) == 0) {
      if (info.width == 0 || info.height == 0) qlog("[e][sharer]screen size invalid");
      const auto t = now();
      const bool keyFrame = keyFrameDeadline_ < ticks(t);
      if (keyFrame) keyFrameDeadline_ = kNever;
      if (info.width != width || info.height != height) {
        qlog("[i][sharer]screen size: (%ux%u) -> (%ux%u)", width, height, info.width, info.height);
        width = info.width;
        height = info.height;
        encoder_.setScreen(width, height, info.depth);
        channel_->setFrameInfo(width, height, 32, info.depth);
      }
      VideoFrame out;
      if (const int r = encoder_.encode(frame, keyFrame, out); r != 0)
        qlog("[i][sharer]error encoding frame: %u", static_cast<uint32_t>(r));
      if (const int r = channel_->sendFrame(out.data, out.size, keyFrame); r != 0)
        qlog("[i][sharer]error sending frame: %u", static_cast<uint32_t>(r));
      ++frames;
      pause = sleepAfter(now() - t);
      if (frames % 100 == 0) qlog("[i][sharer]total sent: %llu", channel_->bytesSent());
    }
    sleep(pause);
  }
  channel_->notifyStopSharing();
  sleep(std::chrono::milliseconds(100));
  encoder_.release();
  const auto seconds = static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(now() - start).count());
  const uint32_t divisor = std::max<uint32_t>(seconds, 1);
  const uint64_t kB = channel_->bytesSent() / 1024;
  const uint32_t rate = frames * 10 / divisor;
  qlog("[i][sharer]=== statistics ===");
  qlog("[i][sharer]total time: %us", seconds);
  qlog("[i][sharer]total frames: %u", frames);
  qlog("[i][sharer]total bytes sent: %llukB", kB);
  qlog("[i][sharer]avg frame rate: %u.%u", rate / 10, rate % 10);
  qlog("[i][sharer]avg speed: %llukB/s", kB / divisor);
  qlog("[i][sharer]=== the conference is over ===");
  qlog("[i][sharer]thread say byebye");
}

}  // namespace qemedia
