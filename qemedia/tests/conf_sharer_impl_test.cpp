#include "qemedia/core/conf_sharer_impl.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "platform/dispatch/queue.h"
#include "qemedia/core/proto_channel.h"
#include "qemedia/net/qe_clock.h"
#include "qemedia/test_tools/media_server.h"
#include "qemedia/tests/log_capture.h"
#include "qemedia/tests/rfb_test_decoder.h"

namespace qemedia {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using TimePoint = std::chrono::steady_clock::time_point;

// Virtual time: a sleep moves it on at once (and yields for a millisecond of real time).
class FakeClock : public SharerClock {
 public:
  TimePoint now() override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void sleepFor(std::chrono::milliseconds d) override {
    {
      std::lock_guard lock(mutex_);
      now_ += d;
      sleeps_.push_back(d);
    }
    std::this_thread::sleep_for(1ms);
  }
  std::vector<std::chrono::milliseconds> sleeps() {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }

 private:
  std::mutex mutex_;
  TimePoint now_{std::chrono::hours(1)};
  std::vector<std::chrono::milliseconds> sleeps_;
};

Bytes pattern(uint16_t w, uint16_t h) {
  Bytes p(size_t(w) * h * 4);
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>((i / 4) % w * 3 + i % 4 * 50);
  return p;
}

class FakeScreen : public ConfDelegate {
 public:
  FakeScreen(FakeClock& clock, uint16_t w, uint16_t h) : clock_(clock) { resize(w, h); }
  void resize(uint16_t w, uint16_t h) {
    std::lock_guard lock(mutex_);
    width_ = w;
    height_ = h;
    pixels_ = pattern(w, h);
  }
  void fail(bool on) { failing_ = on; }
  // A still screen grabs the same picture again.
  void still(bool on) { still_ = on; }
  // A grab a pixel short of its screen, which no encoder takes.
  void shortOfAPixel(bool on) { short_ = on; }
  // As the conference manager does: the screen information only on the first grab.
  void infoOnFirstGrabOnly(bool on) { infoOnce_ = on; }
  int captureScreen(VideoFrame& frame, ScreenInfo& info) override {
    if (failing_) return 12;
    std::lock_guard lock(mutex_);
    captures_.push_back(clock_.now());
    // Otherwise one pixel changes each time, so every grab gives a frame to send.
    if (!still_) pixels_[0] = static_cast<uint8_t>(captures_.size());
    frame = {pixels_.data(), uint32_t(pixels_.size() - (short_ ? 4 : 0))};
    if (!infoOnce_ || captures_.size() == 1) info = {width_, height_, 24};
    return 0;
  }
  int updateView(const VideoFrame&, const PixelInfo&) override { return 0; }
  int injectKey(uint32_t, uint8_t) override { return 0; }
  int injectMouse(uint32_t, uint32_t, uint32_t) override { return 0; }
  int onStatus(uint32_t, uint32_t) override { return 0; }
  int onSharerChanged(uint32_t) override { return 0; }
  std::vector<TimePoint> captures() {
    std::lock_guard lock(mutex_);
    return captures_;
  }

 private:
  FakeClock& clock_;
  std::mutex mutex_;
  uint16_t width_ = 0, height_ = 0;
  Bytes pixels_;
  std::atomic<bool> failing_{false};
  std::atomic<bool> still_{false};
  std::atomic<bool> short_{false};
  std::atomic<bool> infoOnce_{false};
  std::vector<TimePoint> captures_;
};

struct QuietHost : ProtoHost {
  void onSessionEvent(bool ok, uint32_t) override { joined = ok; }
  void injectMouse(uint32_t, uint32_t, uint32_t) override {}
  void injectKey(uint32_t, uint32_t) override {}
  void onFrame(uint32_t, const proto::FrameHdr&, const uint8_t*, uint32_t) override {}
  void onRequestKeyFrame(uint32_t, uint8_t) override {}
  bool joined = false;
};

class ConfSharerImplTest : public ::testing::Test {
 protected:
  ConfSharerImplTest() : main_("main"), scoped_(main_) {}
  void SetUp() override {
    net::QeClock::advance(0s);
    channel_ = std::make_shared<ProtoChannel>(&host_);
    channel_->createSession(21, server_.channelAddress(), 8);
    ASSERT_TRUE(main_.runUntil([&] { return host_.joined; }, 10000ms));
  }
  // The frame packets the server got so far, headers decoded.
  std::vector<std::pair<proto::FrameHdr, Bytes>> frames() {
    std::vector<std::pair<proto::FrameHdr, Bytes>> out;
    for (const auto& p : server_.packets(0))
      if (p.size() >= 40 && p[4] == 0)
        out.push_back({proto::FrameHdr::read(p.data() + 24), Bytes(p.begin() + 40, p.end())});
    return out;
  }
  bool waitFrames(size_t n) {
    for (int i = 0; i < 5000 && frames().size() < n; ++i) std::this_thread::sleep_for(1ms);
    return frames().size() >= n;
  }
  // The frames of the runs stopped so far: the channel sends on its own thread, so the last
  // frames may still be on their way when stop() returns; its stop notice comes after them.
  std::vector<std::pair<proto::FrameHdr, Bytes>> framesAfterStops(size_t stops) {
    const auto notices = [&] {
      size_t n = 0;
      for (const auto& p : server_.packets(0))
        if (p.size() >= 40 && p[4] == 2) ++n;
      return n;
    };
    for (int i = 0; i < 5000 && notices() < stops; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(notices(), stops);
    return frames();
  }

  testing::MediaServer server_;
  dispatch::Queue main_;
  dispatch::ScopedMainQueue scoped_;
  QuietHost host_;
  std::shared_ptr<ProtoChannel> channel_;
  testing::LogCapture log_;
};

TEST(ConfSharerSleepTest, TheRestOfTheIntervalAtLeastTwoMilliseconds) {
  EXPECT_EQ(ConfSharerImpl::sleepAfter(30ms), 20ms);
  EXPECT_EQ(ConfSharerImpl::sleepAfter(70ms), 50ms);
  EXPECT_EQ(ConfSharerImpl::sleepAfter(49500us), 2ms);
  EXPECT_EQ(ConfSharerImpl::sleepAfter(50ms), 50ms);
  EXPECT_EQ(ConfSharerImpl::sleepAfter(0ms), 50ms);
  EXPECT_EQ(ConfSharerImpl::sleepAfter(47ms), 3ms);
}

TEST_F(ConfSharerImplTest, KeyFramesStartEachRunAndFollowARequestBy3Seconds) {
  FakeClock clock;
  FakeScreen screen(clock, 64, 32);
  ConfSharerImpl sharer(&screen, channel_.get(), &clock);
  sharer.requestKeyFrame();  // not running: ignored
  EXPECT_EQ(log_.count("[i][sharer]send key frame in 3 sec"), 0u);
  ASSERT_EQ(sharer.start(), 0);
  ASSERT_TRUE(waitFrames(5));
  const TimePoint before = clock.now();
  sharer.requestKeyFrame();
  const TimePoint after = clock.now();
  EXPECT_EQ(log_.count("[i][sharer]send key frame in 3 sec"), 1u);
  const size_t seen = frames().size();
  ASSERT_TRUE(waitFrames(seen + 70));
  sharer.stop();
  EXPECT_EQ(sharer.runState(), 2);

  const auto sent = framesAfterStops(1);
  const auto captures = screen.captures();
  ASSERT_EQ(sent.size(), captures.size());
  EXPECT_EQ(sent[0].first.keyFrame(), 1);
  std::vector<size_t> keys;
  for (size_t i = 1; i < sent.size(); ++i)
    if (sent[i].first.keyFrame()) keys.push_back(i);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_GT(captures[keys[0]], before + 3s);
  EXPECT_LE(captures[keys[0] - 1], after + 3s);
  for (size_t i = 1; i < sent.size(); ++i)
    EXPECT_EQ(sent[i].first.frameNo, sent[i - 1].first.frameNo + 1);

  // The end: the stop notice, then the statistics.
  ASSERT_TRUE(server_.waitPackets(0, 1 + sent.size() + 1));
  const Bytes last = server_.packets(0).back();
  ASSERT_EQ(last.size(), 42u);
  EXPECT_EQ(last[4], 2);
  EXPECT_EQ(last[5], 8);
  EXPECT_EQ(last[33], 2);
  EXPECT_TRUE(log_.has("[i][sharer]total frames: %u", uint32_t(sent.size())));
  EXPECT_EQ(log_.count("[i][sharer]=== the conference is over ==="), 1u);
  EXPECT_EQ(log_.count("[i][sharer]thread say byebye"), 1u);
  EXPECT_EQ(clock.sleeps().back(), 100ms);

  // A new run starts with a key frame numbered on from the last one.
  ASSERT_EQ(sharer.start(), 0);
  ASSERT_TRUE(waitFrames(sent.size() + 1));
  sharer.stop();
  const auto again = framesAfterStops(2);
  EXPECT_EQ(again[sent.size()].first.keyFrame(), 1);
  EXPECT_EQ(again[sent.size()].first.frameNo, sent.back().first.frameNo + 1);
}

TEST_F(ConfSharerImplTest, ASizeChangeRecreatesTheEncoderAndSendsTheWholeScreen) {
  FakeClock clock;
  FakeScreen screen(clock, 64, 32);
  ConfSharerImpl sharer(&screen, channel_.get(), &clock);
  ASSERT_EQ(sharer.start(), 0);
  ASSERT_TRUE(waitFrames(3));
  screen.resize(96, 48);
  for (int i = 0; i < 5000 && frames().back().first.width != 96; ++i)
    std::this_thread::sleep_for(1ms);
  sharer.stop();
  EXPECT_TRUE(log_.has("[i][sharer]screen size: (%ux%u) -> (%ux%u)", 0u, 0u, 64u, 32u));
  EXPECT_TRUE(log_.has("[i][sharer]screen size: (%ux%u) -> (%ux%u)", 64u, 32u, 96u, 48u));
  const auto sent = framesAfterStops(1);
  size_t first = 0;
  while (sent[first].first.width != 96) ++first;
  EXPECT_EQ(sent[first].first.keyFrame(), 0);
  EXPECT_EQ(sent[first].first.height, 48);
  Bytes picture(96 * 48 * 4, 0);
  ASSERT_TRUE(
      testing::decodeOnto(sent[first].second.data(), sent[first].second.size(), 96, 48, picture));
  const Bytes expect = pattern(96, 48);
  int differing = 0;
  for (size_t i = 0; i < picture.size(); ++i)
    if (i % 4 != 3 && std::abs(int(picture[i]) - int(expect[i])) > 40) ++differing;
  EXPECT_EQ(differing, 0);
}

TEST_F(ConfSharerImplTest, TheScreenInfoOfTheFirstGrabHoldsForTheGrabsAfterIt) {
  FakeClock clock;
  FakeScreen screen(clock, 64, 32);
  screen.infoOnFirstGrabOnly(true);
  ConfSharerImpl sharer(&screen, channel_.get(), &clock);
  ASSERT_EQ(sharer.start(), 0);
  ASSERT_TRUE(waitFrames(6));
  sharer.stop();
  const auto sent = framesAfterStops(1);
  EXPECT_EQ(sent.size(), screen.captures().size()) << "one frame a grab";
  for (const auto& [header, data] : sent) {
    EXPECT_EQ(header.width, 64);
    EXPECT_EQ(header.height, 32);
  }
  EXPECT_EQ(log_.count("[i][sharer]screen size: (%ux%u) -> (%ux%u)"), 1u);
  EXPECT_EQ(log_.count("[e][sharer]screen size invalid"), 0u);
  EXPECT_EQ(log_.count("[i][sharer]error encoding frame: %u"), 0u);
}

TEST_F(ConfSharerImplTest, AVncClientOnTheServersBridgeSeesTheSharersScreen) {
  const uint16_t port = server_.startRfbBridge(64, 32);
  rfbClient* client = rfbGetClient(8, 3, 4);
  // In the sharer's pixel format: the bridge passes its frames on as they are.
  client->format.redShift = 16;
  client->format.greenShift = 8;
  client->format.blueShift = 0;
  free(client->serverHost);
  client->serverHost = strdup("127.0.0.1");
  client->serverPort = port;
  rfbClientLog = rfbClientErr = testing::quietClientLog;
  ASSERT_TRUE(rfbInitClient(client, nullptr, nullptr));  // frees the client on failure
  ASSERT_TRUE(server_.waitRfbViewers(1));
  FakeClock clock;
  FakeScreen screen(clock, 64, 32);
  ConfSharerImpl sharer(&screen, channel_.get(), &clock);
  ASSERT_EQ(sharer.start(), 0);
  ASSERT_TRUE(WaitForMessage(client, 5000000) > 0);
  ASSERT_TRUE(HandleRFBServerMessage(client));
  sharer.stop();
  Bytes expect = pattern(64, 32);
  expect[0] = 1;  // the first grab's changed pixel
  int off = 0;
  const uint8_t* got = client->frameBuffer;
  for (size_t i = 0; i < expect.size(); ++i)
    if (i % 4 != 3 && std::abs(int(got[i]) - int(expect[i])) > 40) ++off;
  EXPECT_EQ(off, 0);
  EXPECT_EQ(client->width, 64);
  free(client->frameBuffer);  // the client's own allocation, not freed by the clean-up
  client->frameBuffer = nullptr;
  cleanupRfbClient(client);
}

TEST_F(ConfSharerImplTest, AStillScreenSendsAnEmptyUpdateEveryGrab) {
  FakeClock clock;
  FakeScreen screen(clock, 64, 32);
  ConfSharerImpl sharer(&screen, channel_.get(), &clock);
  ASSERT_EQ(sharer.start(), 0);
  ASSERT_TRUE(waitFrames(3));
  screen.still(true);
  const size_t moving = screen.captures().size();
  for (int i = 0; i < 5000 && screen.captures().size() < moving + 10; ++i)
    std::this_thread::sleep_for(1ms);
  sharer.stop();
  const auto sent = framesAfterStops(1);
  const size_t grabs = screen.captures().size();
  ASSERT_EQ(sent.size(), grabs) << "one frame a grab";
  ASSERT_GE(grabs, moving + 10);
  // A grab after the picture stood still: a FramebufferUpdate of no rectangles.
  size_t empty = 0;
  for (size_t i = moving + 1; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].second, (Bytes{0, 0, 0, 0})) << i;
    ++empty;
  }
  EXPECT_GE(empty, 9u);
  // Numbered on one by one, still or not.
  for (size_t i = 1; i < sent.size(); ++i)
    EXPECT_EQ(sent[i].first.frameNo, sent[i - 1].first.frameNo + 1) << i;
}

TEST_F(ConfSharerImplTest, AFrameThatFailsToEncodeStillTakesItsNumber) {
  FakeClock clock;
  FakeScreen screen(clock, 64, 32);
  ConfSharerImpl sharer(&screen, channel_.get(), &clock);
  ASSERT_EQ(sharer.start(), 0);
  ASSERT_TRUE(waitFrames(2));
  // Grabs that fail to encode send nothing.
  screen.shortOfAPixel(true);
  const size_t before = screen.captures().size();
  for (int i = 0; i < 5000 && screen.captures().size() < before + 3; ++i)
    std::this_thread::sleep_for(1ms);
  screen.shortOfAPixel(false);
  const size_t seen = frames().size();
  ASSERT_TRUE(waitFrames(seen + 2));
  sharer.stop();
  EXPECT_GE(log_.count("[i][sharer]error encoding frame: %u"), 3u);
  const auto sent = framesAfterStops(1);
  // Every grab took a number; those that sent nothing leave a gap the viewer can see.
  EXPECT_LT(sent.size(), screen.captures().size());
  EXPECT_EQ(sent.back().first.frameNo - sent.front().first.frameNo + 1,
            screen.captures().size());
  bool gap = false;
  for (size_t i = 1; i < sent.size(); ++i)
    gap = gap || sent[i].first.frameNo > sent[i - 1].first.frameNo + 1;
  EXPECT_TRUE(gap);
}

TEST_F(ConfSharerImplTest, FailedGrabsAreRetriedAfterAnInterval) {
  FakeClock clock;
  FakeScreen screen(clock, 64, 32);
  screen.fail(true);
  ConfSharerImpl sharer(&screen, channel_.get(), &clock);
  ASSERT_EQ(sharer.start(), 0);
  for (int i = 0; i < 2000 && clock.sleeps().size() < 5; ++i) std::this_thread::sleep_for(1ms);
  sharer.stop();
  const auto sleeps = clock.sleeps();
  ASSERT_GE(sleeps.size(), 5u);
  for (size_t i = 0; i + 1 < sleeps.size(); ++i) EXPECT_EQ(sleeps[i], 50ms) << i;
  EXPECT_TRUE(frames().empty());
  EXPECT_TRUE(log_.has("[i][sharer]total frames: %u", 0u));
  EXPECT_TRUE(log_.has("[i][sharer]avg frame rate: %u.%u", 0u, 0u));
}

}  // namespace
}  // namespace qemedia
