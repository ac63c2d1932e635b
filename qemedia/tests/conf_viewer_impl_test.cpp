#include "qemedia/core/conf_viewer_impl.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/dispatch/queue.h"
#include "platform/keyboard/keyboard_layout.h"
#include "qemedia/core/proto_channel.h"
#include "qemedia/net/qe_clock.h"
#include "qemedia/test_tools/media_server.h"
#include "qemedia/tests/log_capture.h"

namespace qemedia::model {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

struct Display : ConfDelegate {
  // The viewer draws and names the sharer on the main thread, the one that made the display.
  ~Display() {
    for (const auto& id : threads) EXPECT_EQ(id, main);
  }
  int captureScreen(VideoFrame&, ScreenInfo&) override { return 12; }
  int updateView(const VideoFrame& frame, const PixelInfo& info) override {
    threads.push_back(std::this_thread::get_id());
    pictures.emplace_back(frame.data, frame.data + frame.size);
    infos.push_back(info);
    return 0;
  }
  int injectKey(uint32_t, uint8_t) override { return 0; }
  int injectMouse(uint32_t, uint32_t, uint32_t) override { return 0; }
  int onStatus(uint32_t, uint32_t) override { return 0; }
  int onSharerChanged(uint32_t id) override {
    threads.push_back(std::this_thread::get_id());
    sharers.push_back(id);
    return 0;
  }
  const std::thread::id main = std::this_thread::get_id();
  std::vector<std::thread::id> threads;
  std::vector<Bytes> pictures;
  std::vector<PixelInfo> infos;
  std::vector<uint32_t> sharers;
};

struct NullHost : ProtoHost {
  void onSessionEvent(bool ok, uint32_t) override { joined = ok; }
  void injectMouse(uint32_t, uint32_t, uint32_t) override {}
  void injectKey(uint32_t, uint32_t) override {}
  void onFrame(uint32_t, const proto::FrameHdr&, const uint8_t*, uint32_t) override {}
  void onRequestKeyFrame(uint32_t, uint8_t) override {}
  bool joined = false;
};

Bytes pattern(uint16_t w, uint16_t h, uint8_t seed) {
  Bytes p(size_t(w) * h * 4);
  for (size_t i = 0; i < p.size(); ++i)
    p[i] = static_cast<uint8_t>(i % 4 == 3 ? 0 : (i / 4) % w * 4 + seed);
  return p;
}

// Encoded frames of a screen, with their headers.
struct Sharer {
  Sharer(uint16_t w, uint16_t h) : width(w), height(h) { encoder.setScreen(w, h, 24); }
  std::pair<proto::FrameHdr, Bytes> frame(uint32_t number, bool key, uint8_t seed) {
    const Bytes screen = pattern(width, height, seed);
    VideoFrame out;
    EXPECT_EQ(encoder.encode({screen.data(), uint32_t(screen.size())}, key, out), 0);
    proto::FrameHdr h;
    h.frameNo = number;
    h.setKeyFrame(key);
    h.setPixels(32, 24);
    h.width = width;
    h.height = height;
    return {h, Bytes(out.data, out.data + out.size)};
  }
  uint16_t width, height;
  RfbEncoder encoder;
};

class ViewerTest : public ::testing::Test {
 protected:
  ViewerTest() : channel_(std::make_shared<ProtoChannel>(&host_)) {}
  Viewer::Clock clock() {
    return [this] { return now_; };
  }
  void feed(Viewer& v, uint32_t sender, const std::pair<proto::FrameHdr, Bytes>& f) {
    v.onRecvFrame(sender, f.first, f.second.data(), uint32_t(f.second.size()));
  }
  size_t requests() const { return log_.count("[i][viewer] requesting key frame..."); }

  std::chrono::steady_clock::time_point now_{1h};
  NullHost host_;
  std::shared_ptr<ProtoChannel> channel_;
  Display display_;
  testing::LogCapture log_;
};

TEST_F(ViewerTest, NothingBeforeTheFirstKeyFrame) {
  Viewer viewer(&display_, channel_.get(), clock());
  Sharer sharer(64, 32);
  viewer.start(4);
  EXPECT_EQ(requests(), 1u);
  EXPECT_TRUE(log_.has("[i]requesting key frame from %u...", 4u));
  auto f1 = sharer.frame(1, false, 1);
  auto f2 = sharer.frame(2, false, 2);
  auto f3 = sharer.frame(3, false, 3);
  now_ += 1s;
  feed(viewer, 4, f1);
  feed(viewer, 4, f2);
  feed(viewer, 4, f3);
  EXPECT_EQ(log_.count("[w][viewer] first frame is not a key frame!"), 1u);
  EXPECT_TRUE(log_.has("[e][viewer] frame lost (%u -> %u)", 0u, 2u));
  EXPECT_TRUE(log_.has("[e][viewer] frame lost (%u -> %u)", 0u, 3u));
  EXPECT_EQ(log_.count("[i][viewer] waiting for 1st key frame..."), 3u);
  EXPECT_EQ(requests(), 1u);
  EXPECT_TRUE(display_.pictures.empty());
  // After 5 s a further waiting frame asks again.
  now_ += 5s;
  feed(viewer, 4, f3);
  EXPECT_EQ(requests(), 2u);
}

TEST_F(ViewerTest, KeyFramesThenTheSequenceAndItsGaps) {
  Viewer viewer(&display_, channel_.get(), clock());
  Sharer sharer(64, 32);
  viewer.start(4);
  log_.clear();
  feed(viewer, 4, sharer.frame(57, true, 1));
  ASSERT_EQ(display_.pictures.size(), 1u);
  EXPECT_EQ(display_.pictures[0].size(), 64u * 32 * 4);
  EXPECT_EQ(display_.infos[0].width, 64);
  EXPECT_EQ(display_.infos[0].depth, 24);
  EXPECT_EQ(display_.infos[0].redShift, 16);
  EXPECT_EQ(display_.infos[0].redMax, 255);
  const Bytes expect = pattern(64, 32, 1);
  int off = 0;
  for (size_t i = 0; i < expect.size(); ++i)
    if (i % 4 != 3 && std::abs(int(display_.pictures[0][i]) - int(expect[i])) > 40) ++off;
  EXPECT_EQ(off, 0);
  EXPECT_EQ(log_.lines(),
            (std::vector<std::string>{shareLogLine("[i][viewer] got key frame: %u", 57u)}));

  log_.clear();
  feed(viewer, 4, sharer.frame(58, false, 2));
  EXPECT_TRUE(log_.lines().empty());
  EXPECT_EQ(display_.pictures.size(), 2u);

  now_ += 6s;
  feed(viewer, 4, sharer.frame(60, false, 3));
  EXPECT_TRUE(log_.has("[e][viewer] frame lost (%u -> %u)", 58u, 60u));
  EXPECT_EQ(display_.pictures.size(), 3u);  // decoded all the same
  EXPECT_EQ(requests(), 1u);
  // Another gap within 5 s: no new request.
  feed(viewer, 4, sharer.frame(62, false, 4));
  EXPECT_EQ(requests(), 1u);
  EXPECT_TRUE(display_.sharers.empty());
}

TEST_F(ViewerTest, FollowsANewSharerAndANewSize) {
  Viewer viewer(&display_, channel_.get(), clock());
  viewer.start(4);
  Sharer small(64, 32), large(96, 48);
  feed(viewer, 9, small.frame(1, true, 1));
  EXPECT_TRUE(log_.has("[i][viewer] sharer changed: %u", 9u));
  EXPECT_EQ(display_.sharers, std::vector<uint32_t>{9});
  EXPECT_EQ(viewer.sharer(), 9u);
  feed(viewer, 9, large.frame(2, true, 2));
  ASSERT_EQ(display_.pictures.size(), 2u);
  EXPECT_EQ(display_.pictures[1].size(), 96u * 48 * 4);
  EXPECT_EQ(display_.infos[1].width, 96);

  EXPECT_EQ(viewer.onSharerStopped(4), 0);
  EXPECT_EQ(viewer.sharer(), 9u);
  viewer.onSharerStopped(9);
  EXPECT_EQ(display_.sharers, (std::vector<uint32_t>{9, 0}));
}

TEST_F(ViewerTest, MemberEventsAndBadInput) {
  Viewer viewer(&display_, channel_.get(), clock());
  viewer.start(4);
  struct Case {
    const char* argument;
    uint32_t sharerAfter;
  };
  for (const Case& c : {Case{"abc", 4}, Case{"4x", 4}, Case{"", 4}, Case{"-4", 4},
                        Case{"99999999999999999999", 4}, Case{"+4", 0}}) {
    viewer.onNativeEvent("member-", c.argument);
    EXPECT_EQ(viewer.sharer(), c.sharerAfter) << c.argument;
  }
  EXPECT_EQ(display_.sharers, std::vector<uint32_t>{0});
  viewer.onNativeEvent("member-", "0");  // no sharer any more: nothing to tell
  EXPECT_EQ(display_.sharers.size(), 1u);

  log_.clear();
  viewer.onRecvFrame(4, {}, nullptr, 10);
  EXPECT_EQ(log_.count("[i]nullptr error: %s(%u)"), 1u);
  const uint8_t byte = 0;
  viewer.onRecvFrame(4, {}, &byte, 0);
  EXPECT_EQ(log_.count("[i]bool error: %s(%u)"), 1u);
  RfbDecoder decoder;
  EXPECT_EQ(decoder.decode({&byte, 1}, nullptr), 22);  // no client yet
  ASSERT_EQ(decoder.configure(32, 24, 16, 16), 0);
  Bytes huge(kMaxEncodedFrame);
  EXPECT_EQ(decoder.decode({huge.data(), uint32_t(huge.size())}, nullptr), 22);
  EXPECT_EQ(log_.count("[i]bool error: %s(%u)"), 2u);
  // Malformed data only ends that frame's decoding.
  const Bytes junk = {0, 0, 0, 1, 0, 0, 0, 0, 0x7F, 0xFF, 0x7F, 0xFF, 0, 0, 0, 7};
  EXPECT_EQ(decoder.decode({junk.data(), uint32_t(junk.size())}, nullptr), 0);
}

TEST_F(ViewerTest, ASharerCannotResizeThePictureTheDisplayReads) {
  RfbDecoder decoder;
  ASSERT_EQ(decoder.configure(32, 24, 16, 8), 0);
  std::vector<uint32_t> sizes;
  auto record = [&](const VideoFrame& f) { sizes.push_back(f.size); };
  // One rectangle: a new frame-buffer size of 64 x 64.
  const Bytes resize = {0, 0, 0, 1, 0, 0, 0, 0, 0, 64, 0, 64, 0xFF, 0xFF, 0xFF, 0x21};
  EXPECT_EQ(decoder.decode({resize.data(), uint32_t(resize.size())}, record), 0);
  EXPECT_TRUE(sizes.empty());
  EXPECT_EQ(log_.count("[e][viewer] frame buffer resize refused"), 1u);
  // A fill of the whole 16 x 8 picture still draws at its size.
  const Bytes fill = {0, 0, 0, 1, 0, 0, 0, 0, 0, 16, 0, 8, 0, 0, 0, 7, 0x80, 10, 20, 30};
  EXPECT_EQ(decoder.decode({fill.data(), uint32_t(fill.size())}, record), 0);
  EXPECT_EQ(sizes, std::vector<uint32_t>{16 * 8 * 4});
}

TEST_F(ViewerTest, InputGoesToTheSharerOnlyWhenActive) {
  net::QeClock::advance(0s);
  dispatch::Queue main("main");
  dispatch::ScopedMainQueue scoped(main);
  testing::MediaServer server;
  channel_->createSession(30, server.channelAddress(), 2);
  ASSERT_TRUE(main.runUntil([&] { return host_.joined; }, 10000ms));
  keyboard::releaseAllPhysicalKeys();
  keyboard::selectInputSource(keyboard::kUsLayout);

  {
    Viewer passive(&display_, channel_.get(), clock());
    passive.start(0);
    EXPECT_TRUE(log_.has("[i]requesting key frame from %u...", 0u));
    passive.sendMouse(1, 2, 1);
    passive.onKeybdEvent(0, 0);
  }
  Viewer viewer(&display_, channel_.get(), clock());
  viewer.start(5);
  viewer.sendMouse(10, 20, 0x00010001);
  viewer.onKeybdEvent(256 + 0, 0);  // the low byte is the key
  viewer.onNativeEvent("deactivated", "");
  EXPECT_EQ(log_.count("[i][viewer] app lost focus"), 1u);
  viewer.onNativeEvent("activated", "");
  EXPECT_EQ(log_.count("[i][viewer] app got fucus"), 1u);
  // join, broadcast request (start 0), directed request to 5, mouse, key down, key up.
  ASSERT_TRUE(server.waitPackets(0, 6));
  const auto packets = server.packets(0);
  ASSERT_EQ(packets.size(), 6u);
  EXPECT_EQ(packets[1][4], 2);
  EXPECT_EQ(packets[2][4], 1);
  EXPECT_EQ(Bytes(packets[3].begin() + 32, packets[3].end()), (Bytes{5, 1, 0, 10, 0, 20, 1, 0}));
  EXPECT_EQ(Bytes(packets[4].begin() + 32, packets[4].end()), (Bytes{4, 1, 0, 0, 0, 0, 0, 'a'}));
  EXPECT_EQ(Bytes(packets[5].begin() + 32, packets[5].end()), (Bytes{4, 0, 0, 0, 0, 0, 0, 'a'}));
  for (size_t i = 2; i < 6; ++i) EXPECT_EQ(packets[i][31], 5) << i;  // to the sharer
  channel_->close();
}

}  // namespace
}  // namespace qemedia::model
