#include "casting/link/reverse_ctrl_socket.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "casting/link/tests/loopback_peer.h"
#include "casting/link/tests/touch_packets.h"
#include "casting/session/miv_log.h"

namespace casting {
namespace {

using std::chrono_literals::operator""ms;
using Lines = std::vector<std::string>;
using testing::basePacket;
using testing::eventPacket;
using testing::zoomPacket;

// Cutting and the gesture rules both on one virtual-clock queue, so the
// order is the packets' and delays are stepped.
class ReverseCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NXEventSimulator::reset();
    NXEventSimulator::setSink(&sink_);
    socket_.mainScreenSize = [] { return NXPoint{1000, 500}; };
  }
  void TearDown() override { NXEventSimulator::setSink(nullptr); }
  Lines feed(const std::vector<uint8_t>& bytes) {
    socket_.takeApartForPacketFromData(bytes);
    queue_.drain();
    Lines out = sink_.described();
    sink_.events.clear();
    return out;
  }
  dispatch::VirtualClock clock_;
  dispatch::Queue queue_{"main", &clock_};
  dispatch::ScopedMainQueue main_{queue_};
  input::RecordingInputSink sink_;
  NXReverseCtrlSocket socket_{&queue_, &queue_};
};

TEST_F(ReverseCtrlTest, PacketsAreCutAcrossReadsAndJunkAheadOfAHeadIsDropped) {
  auto tap = eventPacket(0.1f, 0.2f, 0);
  EXPECT_TRUE(feed({tap.begin(), tap.begin() + 6}).empty());
  EXPECT_EQ(feed({tap.begin() + 6, tap.end()}), (Lines{"left-down 100,100", "left-up 100,100"}));
  auto two = tap;
  two.insert(two.end(), tap.begin(), tap.end());
  EXPECT_EQ(feed(two).size(), 4u);
  std::vector<uint8_t> junk{0x00};
  junk.insert(junk.end(), tap.begin(), tap.end());
  EXPECT_EQ(feed(junk).size(), 2u);
  // A length of 0 or a negative one never completes: the head is given up.
  std::vector<uint8_t> stuck{0x7F, 0x7F, 1, 0x00, 0x7F, 0x7F, 1, 0xF0};
  stuck.insert(stuck.end(), tap.begin(), tap.end());
  EXPECT_EQ(feed(stuck).size(), 2u);
  EXPECT_TRUE(feed({1, 2, 3, 4, 5, 6, 7, 0x7F}).empty());
  EXPECT_EQ(feed({0x7F, 1, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0}), (Lines{"left-down 0,0", "left-up 0,0"}));
}

TEST_F(ReverseCtrlTest, TapsLongPressesAndTheRightTapWindow) {
  EXPECT_EQ(feed(eventPacket(0.5f, 0.5f, 0, 2)), (Lines{"right-down 500,250", "right-up 500,250"}));
  EXPECT_TRUE(feed(eventPacket(0.5f, 0.5f, 2)).empty());  // within 2 s of the right click
  // A one-finger move right after is no drag either.
  EXPECT_TRUE(feed(basePacket(0.1f, 0.1f, 2)).empty());
  queue_.advance(2000ms);
  EXPECT_EQ(feed(eventPacket(0.5f, 0.5f, 2)), (Lines{"right-down 500,250", "right-up 500,250"}));
  queue_.advance(2000ms);
  EXPECT_EQ(feed(basePacket(0.1f, 0.1f, 2)), (Lines{"left-down 100,50", "left-drag 100,50"}));
  EXPECT_EQ(feed(basePacket(0.2f, 0.1f, 2)), (Lines{"left-drag 200,50"}));
  EXPECT_EQ(feed(basePacket(0.2f, 0.1f, 1)), (Lines{"left-up 200,50"}));
  EXPECT_EQ(feed(eventPacket(0.2f, 0.1f, 1)).size(), 4u);  // double click
  EXPECT_TRUE(feed(eventPacket(0.2f, 0.1f, 7)).empty());
}

// Touches at whole pixels of a 1024 by 512 screen, exact in floats.
std::vector<uint8_t> twoAt(int x, int y, int fingers = 2) {
  return basePacket(x / 1024.0f, y / 512.0f, 2, fingers);
}

TEST_F(ReverseCtrlTest, TwoFingersMoveThePointerThenScrollByTheLargerAxis) {
  socket_.mainScreenSize = [] { return NXPoint{1024, 512}; };
  EXPECT_EQ(feed(twoAt(100, 100)), (Lines{"moved 100,100"}));
  EXPECT_EQ(feed(twoAt(103, 97)), (Lines{"scroll px -3"}));  // (3, -3): down by 3
  EXPECT_EQ(feed(twoAt(113, 99)), (Lines{"scroll px 0 10"}));
  EXPECT_EQ(feed(twoAt(103, 99)), (Lines{"scroll px 0 -10"}));
  EXPECT_EQ(feed(twoAt(103, 109)), (Lines{"scroll px 10"}));
  EXPECT_EQ(feed(basePacket(103.5f / 1024, 109.25f / 512, 2, 2)), (Lines{"scroll px 0 0"}));
  // A one-finger move before the lift is ignored; the lift ends the scroll.
  EXPECT_TRUE(feed(twoAt(300, 300, 1)).empty());
  EXPECT_TRUE(feed(basePacket(300 / 1024.0f, 300 / 512.0f, 1)).empty());
  EXPECT_FALSE(socket_.doubleTouchMove);
  EXPECT_EQ(feed(twoAt(300, 300, 1)), (Lines{"left-down 300,300", "left-drag 300,300"}));
  // Two fingers while the button is held: Escape, release, then the pointer move.
  EXPECT_EQ(feed(twoAt(300, 300)),
            (Lines{"key 53 down", "key 53 up", "left-up 300,300", "moved 300,300"}));
}

TEST_F(ReverseCtrlTest, FourFingersPressEscapeAtMostOncePerSecond) {
  socket_.mainScreenSize = [] { return NXPoint{1024, 512}; };
  feed(twoAt(100, 100, 4));
  EXPECT_EQ(feed(twoAt(100, 110, 4)), (Lines{"scroll px 10", "key 53 down", "key 53 up"}));
  EXPECT_EQ(feed(twoAt(100, 120, 4)), (Lines{"scroll px 10"}));
  queue_.advance(1000ms);
  EXPECT_EQ(feed(twoAt(100, 130, 4)), (Lines{"scroll px 10", "key 53 down", "key 53 up"}));
}

TEST_F(ReverseCtrlTest, ZoomRecordsZoomAndScaleOneDoesNothing) {
  EXPECT_EQ(feed(zoomPacket(1.5f)), (Lines{"key 69 down cmd", "key 69 up"}));
  queue_.advance(300ms);
  EXPECT_EQ(feed(zoomPacket(0.5f)), (Lines{"key 78 down cmd", "key 78 up"}));
  queue_.advance(300ms);
  EXPECT_TRUE(feed(zoomPacket(1.0f)).empty());
}

TEST_F(ReverseCtrlTest, AnUnknownScreenMapsEveryTouchToTheOrigin) {
  socket_.mainScreenSize = nullptr;
  EXPECT_EQ(feed(eventPacket(0.7f, 0.7f, 0)), (Lines{"left-down 0,0", "left-up 0,0"}));
}

// A real main queue for the box's socket, and the events it posts recorded.
struct RealQueue {
  RealQueue() {
    NXEventSimulator::reset();
    NXEventSimulator::setSink(&sink);
  }
  ~RealQueue() { NXEventSimulator::setSink(nullptr); }
  dispatch::Queue queue{"main"};
  dispatch::ScopedMainQueue main{queue};
  input::RecordingInputSink sink;
};

// The box on a real socket: touches arrive, and a drag is released when the
// channel ends.
TEST(ReverseCtrlSocketTest, TouchesArriveOverTheChannelAndADragIsReleasedWhenItEnds) {
  RealQueue real;
  dispatch::Queue& queue = real.queue;
  input::RecordingInputSink& sink = real.sink;
  Lines logged;
  MIVLog::redirectMIVLogToTarget(
      [&](const std::string& line, unsigned) { logged.push_back(line); });
  testing::LoopbackPeer box(queue);
  ASSERT_TRUE(box.server.acceptOn("127.0.0.1", 0));
  NXReverseCtrlSocket socket;
  socket.mainScreenSize = [] { return NXPoint{100, 100}; };
  socket.connectToServerWithIp("127.0.0.1", box.server.localPort());
  ASSERT_TRUE(queue.runUntil([&] { return box.peer && socket.isConnect(); }));
  box.peer->writeData(basePacket(0.5f, 0.5f, 2), net::TcpSocket::kNoTimeout, 0);
  ASSERT_TRUE(queue.runUntil([&] { return sink.events.size() == 2; }));
  EXPECT_TRUE(socket.leftMouseDown);
  box.peer->disconnect();
  ASSERT_TRUE(queue.runUntil([&] { return sink.events.size() == 3; }));
  EXPECT_EQ(sink.described().back(), "left-up 50,50");
  EXPECT_FALSE(socket.leftMouseDown);
  NXEventSimulator::setSink(nullptr);
  MIVLog::redirectMIVLogToTarget(nullptr);
  const auto has = [&](const std::string& text) {
    return std::any_of(logged.begin(), logged.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  };
  EXPECT_TRUE(has("reverse controlNXReverseCtrlSocket开始准备发起连接ip:127.0.0.1,port:"));
  EXPECT_TRUE(has("reverse controlNXReverseCtrlSocket发起连接"));
  EXPECT_TRUE(has("reverse controlNXReverseCtrlSocket ConnectSocketdidConnectToHost代理回调"));
  EXPECT_TRUE(
      has("reverse controlNXReverseCtrlSocket 收到数据didReadData代理回调 data.lenght:15 "
          "data:<7f7f000b 0000003f 0000003f 020000>"));
  EXPECT_TRUE(has("reverse controlNXReverseCtrlSocket断开回调 error = "));
}

// The box names the channel again: the running connection gives way to the
// new one, whose touches arrive.
TEST(ReverseCtrlSocketTest, ASecondConnectReplacesTheRunningConnection) {
  RealQueue real;
  dispatch::Queue& queue = real.queue;
  input::RecordingInputSink& sink = real.sink;
  struct Ends : NXReverseCtrlSocketDelegate {
    void reverseCtrlSocketConnectSucceedToHost(NXReverseCtrlSocket&, const std::string&,
                                               uint16_t port) override {
      connected.push_back(port);
    }
    std::vector<uint16_t> connected;
  } ends;
  testing::LoopbackPeer first(queue), second(queue);
  ASSERT_TRUE(first.server.acceptOn("127.0.0.1", 0));
  ASSERT_TRUE(second.server.acceptOn("127.0.0.1", 0));
  NXReverseCtrlSocket socket;
  socket.delegate = &ends;
  socket.mainScreenSize = [] { return NXPoint{100, 100}; };
  socket.connectToServerWithIp("127.0.0.1", first.server.localPort());
  ASSERT_TRUE(queue.runUntil([&] { return first.peer && socket.isConnect(); }));
  socket.connectToServerWithIp("127.0.0.1", second.server.localPort());
  ASSERT_TRUE(queue.runUntil([&] { return second.peer && ends.connected.size() == 2; }));
  EXPECT_EQ(ends.connected,
            (std::vector<uint16_t>{first.server.localPort(), second.server.localPort()}));
  second.peer->writeData(eventPacket(0.5f, 0.5f, 0), net::TcpSocket::kNoTimeout, 0);
  ASSERT_TRUE(queue.runUntil([&] { return sink.events.size() == 2; }));
  EXPECT_EQ(sink.described(), (Lines{"left-down 50,50", "left-up 50,50"}));
  EXPECT_TRUE(socket.isConnect());
}

TEST(ReverseCtrlSocketTest, AConnectThatCannotStartIsError2301) {
  struct Errors : NXReverseCtrlSocketDelegate {
    void reverseCtrlSocketOnError(NXReverseCtrlSocket&, const LinkError& e) override {
      errors.push_back(e);
    }
    std::vector<LinkError> errors;
  } errors;
  NXReverseCtrlSocket socket;
  socket.delegate = &errors;
  Lines logged;
  MIVLog::redirectMIVLogToTarget(
      [&](const std::string& line, unsigned) { logged.push_back(line); });
  socket.connectToServerWithIp("box", 4000);
  MIVLog::redirectMIVLogToTarget(nullptr);
  ASSERT_FALSE(logged.empty());
  EXPECT_NE(logged.back().find("reverse controlNXReverseCtrlSocketSocket发起连接失败"),
            std::string::npos);
  ASSERT_EQ(errors.errors.size(), 1u);
  EXPECT_EQ(errors.errors[0], (LinkError{"MVTolmReverseCtrlErrorDomain", -2301,
                                         "connect tolm initiate connect failed!"}));
}

}  // namespace
}  // namespace casting

namespace casting {
namespace {

// A base record of the single-gesture layout: x, y, cmd, at, fid.
std::vector<uint8_t> gesture(float x, float y, int8_t cmd, int8_t at, int length = 11) {
  std::vector<uint8_t> out{0x7F, 0x7F, 0, static_cast<uint8_t>(length)};
  testing::putFloat(out, x);
  testing::putFloat(out, y);
  out.insert(out.end(), {static_cast<uint8_t>(cmd), static_cast<uint8_t>(at), 0});
  out.resize(4 + std::max(11, length), 0);
  return out;
}

TEST_F(ReverseCtrlTest, SingleGestureRecordsOfTheEarlierLayout) {
  const auto run = [&](const std::vector<uint8_t>& packet) {
    socket_.baseOnePacket(packet);
    Lines out = sink_.described();
    sink_.events.clear();
    return out;
  };
  // One finger: press once, drag, release with at 2.
  EXPECT_EQ(run(gesture(0.1f, 0.2f, 0, 1)), (Lines{"left-down 100,100", "left-drag 100,100"}));
  EXPECT_EQ(run(gesture(0.2f, 0.2f, 0, 1)), (Lines{"left-drag 200,100"}));
  EXPECT_EQ(run(gesture(0.2f, 0.2f, 0, 2)), (Lines{"left-up 200,100"}));
  EXPECT_FALSE(socket_.touchDown);
  // Several fingers: move first, then scroll from the last point.
  EXPECT_EQ(run(gesture(0.5f, 0.5f, 0, 0, 22)), (Lines{"moved 500,250"}));
  EXPECT_EQ(run(gesture(0.5f, 0.5625f, 0, 1, 22)), (Lines{"scroll px 31"}));
  EXPECT_EQ(run(gesture(0.5f, 0.5f, 1, 0)), (Lines{"left-down 500,250", "left-up 500,250"}));
  EXPECT_EQ(run(gesture(0.5f, 0.5f, 1, 0, 22)), (Lines{"right-down 500,250", "right-up 500,250"}));
  EXPECT_EQ(run(gesture(0.5f, 0.5f, 2, 0)).size(), 8u);
  EXPECT_EQ(run(gesture(0.5f, 0.5f, 3, 0)), (Lines{"right-down 500,250", "right-up 500,250"}));
  EXPECT_TRUE(run(gesture(0.5f, 0.5f, 3, 1)).empty());
  // Too short to hold its record: nothing.
  EXPECT_TRUE(run(gesture(0.5f, 0.5f, 1, 0, 10)).empty());
  auto cut = gesture(0.5f, 0.5f, 1, 0);
  cut.resize(10);
  EXPECT_TRUE(run(cut).empty());

  std::vector<uint8_t> zoom{0x7F, 0x7F, 2, 12};
  testing::putFloat(zoom, 2.0f);
  testing::putFloat(zoom, 0.5f);
  testing::putFloat(zoom, 0.5f);
  Lines logged;
  MIVLog::redirectMIVLogToTarget(
      [&](const std::string& line, unsigned) { logged.push_back(line); });
  socket_.rotatingZoomOnePacket(zoom);
  EXPECT_EQ(sink_.described(), (Lines{"key 69 down cmd", "key 69 up"}));
  sink_.events.clear();
  run(gesture(0.5f, 0.5f, 3, 1));
  MIVLog::redirectMIVLogToTarget(nullptr);
  ASSERT_EQ(logged.size(), 5u);
  EXPECT_NE(logged[0].find("reverse control data:<7f7f020c 00000040 0000003f 0000003f>"),
            std::string::npos);
  EXPECT_NE(logged[3].find("reverse control data:<7f7f000b 0000003f 0000003f 030100>"),
            std::string::npos);
  zoom.resize(12);
  socket_.rotatingZoomOnePacket(zoom);
  EXPECT_TRUE(sink_.events.empty());
}

}  // namespace
}  // namespace casting
