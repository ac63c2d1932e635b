#include "casting/link/control_socket.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "casting/link/tests/loopback_peer.h"
#include "casting/link/tests/touch_packets.h"
#include "platform/input/testing/xvfb_server.h"
#include "platform/input/workspace.h"

// After gtest: Xlib's macros clash with its names.
#include <X11/Xlib.h>

namespace casting {
namespace {

using Lines = std::vector<std::string>;

std::vector<uint8_t> packet(uint32_t cmd, float x = 0, float y = 0, int64_t fid = 0, float dg = 0,
                            float dd = 0) {
  return testing::touchControlPacket(cmd, x, y, fid, dg, dd);
}

class ControlSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NXEventSimulator::reset();
    NXEventSimulator::setSink(&sink_);
    socket_.mainScreenSize = [] { return NXPoint{1000, 500}; };
    socket_.now = [this] { return now_; };
  }
  void TearDown() override {
    NXEventSimulator::setSink(nullptr);
    input::Workspace::setSource(nullptr);
  }
  // Packets at the given time; the events they post.
  Lines at(double t, std::initializer_list<std::vector<uint8_t>> packets) {
    now_ = t;
    for (const auto& p : packets) socket_.takeApartForPacketFromData(p);
    Lines out = sink_.described();
    sink_.events.clear();
    return out;
  }
  void presenting() {
    input::Workspace::setSource([] {
      return std::vector<input::RunningApplication>{{"com.apple.iWork.Keynote", true}};
    });
  }
  double now_ = 100;
  dispatch::VirtualClock clock_;
  dispatch::Queue queue_{"parse", &clock_};
  dispatch::ScopedMainQueue main_{queue_};
  input::RecordingInputSink sink_;
  NXControlSocket socket_{&queue_, &queue_};
};

TEST_F(ControlSocketTest, PacketsAreCutAt40BytesAcrossReads) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 2; ++i) {
    const auto p = packet(6, 0.1f, 0.2f, 0);
    bytes.insert(bytes.end(), p.begin(), p.end());
  }
  const auto third = packet(6, 0.3f, 0.4f, 0);
  bytes.insert(bytes.end(), third.begin(), third.begin() + 20);
  EXPECT_EQ(at(1, {bytes}), (Lines{"moved 100,100", "moved 100,100"}));
  EXPECT_EQ(socket_.buffered(), 20u);
  EXPECT_EQ(at(1, {{third.begin() + 20, third.end()}}), (Lines{"moved 300,200"}));
  EXPECT_EQ(socket_.buffered(), 0u);
  // While one window is cast the packets are dropped.
  socket_.castWindowId = [] { return int64_t{42}; };
  EXPECT_TRUE(at(1, {packet(6, 0.1f, 0.1f, 0)}).empty());
}

TEST_F(ControlSocketTest, ShortLongAndRepeatedTouches) {
  EXPECT_TRUE(at(10.0, {packet(1, 0.5f, 0.5f, 7)}).empty());
  EXPECT_EQ(at(10.3, {packet(2, 0.5f, 0.5f, 7)}),
            (Lines{"left-down 500,250", "left-up 500,250", "moved 500,250"}));
  EXPECT_EQ(socket_.pointCount, 1);  // the next touch's first packet samples
  at(10.5, {packet(1, 0.5f, 0.5f, 8)});
  const Lines twice = at(10.6, {packet(2, 0.5f, 0.5f, 8)});
  ASSERT_EQ(twice.size(), 5u);  // down, up, down (click state 2), up, moved
  EXPECT_EQ(twice.back(), "moved 500,250");
  at(20.0, {packet(1, 0.2f, 0.2f, 9)});
  EXPECT_EQ(at(20.8, {packet(2, 0.2f, 0.2f, 9)}),
            (Lines{"right-down 200,100", "right-up 200,100", "moved 200,100"}));
}

TEST_F(ControlSocketTest, TwoFingersLiftedWithoutMovingClickThenDoubleClick) {
  at(30.0, {packet(1, 0.5f, 0.5f, 1), packet(1, 0.6f, 0.5f, 2)});
  // The first lift acts at once and resets the count.
  EXPECT_EQ(at(30.2, {packet(2, 0.6f, 0.5f, 2)}),
            (Lines{"left-down 600,250", "left-up 600,250", "moved 600,250"}));
  EXPECT_EQ(socket_.touchCount, 0);
  // The second is judged from the same start: short, and within 0.5 s of the click.
  const Lines second = at(30.4, {packet(2, 0.5f, 0.5f, 1)});
  ASSERT_EQ(second.size(), 5u);
  EXPECT_EQ(second.back(), "moved 500,250");
  EXPECT_EQ(socket_.lastGestures, NXControlSocket::doubleClick);
}

TEST_F(ControlSocketTest, OneFingerDragsAndASecondFingerEarlyMakesAScroll) {
  at(1, {packet(1, 0.1f, 0.1f, 1)});
  EXPECT_EQ(at(1.1, {packet(3, 0.2f, 0.1f, 1)}), (Lines{"left-down 200,50", "left-drag 200,50"}));
  EXPECT_EQ(at(1.2, {packet(3, 0.3f, 0.1f, 1)}), (Lines{"left-drag 300,50"}));
  EXPECT_EQ(at(1.3, {packet(2, 0.3f, 0.1f, 1)}), (Lines{"left-up 300,50", "moved 300,50"}));

  // Two fingers: the drag is let go and the first finger's moves scroll.
  at(5, {packet(1, 0.5f, 0.5f, 1)});  // pointCount 1 -> lastPoint (500,250)
  at(5, {packet(3, 0.5f, 0.5f, 1)});
  at(5, {packet(1, 0.6f, 0.5f, 2)});
  EXPECT_EQ(at(5.1, {packet(3, 0.5f, 0.25f, 1)}), (Lines{"left-up 500,125", "scroll px -125"}));
  EXPECT_EQ(at(5.1, {packet(3, 0.25f, 0.25f, 2)}), Lines{});  // not the first finger
  at(5.2, {packet(2, 0.5f, 0.25f, 2)});
  EXPECT_EQ(at(5.3, {packet(2, 0.5f, 0.25f, 1)}), (Lines{"moved 500,125"}));
}

TEST_F(ControlSocketTest, ScrollDirectionsFollowTheLargerMove) {
  const struct {
    float x, y;
    const char* event;
  } cases[] = {
      // down the screen: scroll up by the move
      {0.5f, 0.75f, "scroll px 125"},
      {0.5f, 0.25f, "scroll px -125"},
      {0.25f, 0.5f, "scroll px 0 -250"},
      {0.75f, 0.5f, "scroll px 0 250"},
      // equal amounts: vertically
      {0.625f, 0.75f, "scroll px 125"},
      // no move: nothing
      {0.5f, 0.5f, nullptr},
  };
  socket_.pointCount = 1;  // as a touch leaves it: the next first packet samples
  for (const auto& c : cases) {
    at(1, {packet(1, 0.5f, 0.5f, 3), packet(1, 0.4f, 0.5f, 4), packet(3, 0.5f, 0.5f, 3)});
    EXPECT_EQ(at(1, {packet(3, c.x, c.y, 3)}), c.event ? Lines{c.event} : Lines{})
        << c.x << "," << c.y;
    at(1, {packet(2, c.x, c.y, 4), packet(2, c.x, c.y, 3)});
  }
}

TEST_F(ControlSocketTest, SlidesInAPresentation) {
  presenting();
  at(1, {packet(1, 0.2f, 0.5f, 1)});
  EXPECT_TRUE(at(1.1, {packet(3, 0.3f, 0.5f, 1), packet(3, 0.4f, 0.5f, 1), packet(3, 0.5f, 0.5f, 1),
                       packet(3, 0.6f, 0.5f, 1)})
                  .empty());
  EXPECT_EQ(at(1.2, {packet(3, 0.7f, 0.5f, 1)}),
            (Lines{"left-down 700,250", "left-drag 700,250"}));  // pointCount reached 5
  at(1.3, {packet(2, 0.6f, 0.5f, 1)});
  sink_.events.clear();

  // Two fingers swiping right: Left Arrow, and no scrolling on the way.
  at(2, {packet(1, 0.2f, 0.5f, 1), packet(1, 0.3f, 0.5f, 2)});
  EXPECT_TRUE(at(2.1, {packet(3, 0.5f, 0.5f, 1)}).empty());
  at(2.2, {packet(2, 0.5f, 0.5f, 2)});
  EXPECT_EQ(at(2.3, {packet(2, 0.6f, 0.5f, 1)}),
            (Lines{"key 126 down", "key 126 up", "moved 600,250"}));
  at(3, {packet(1, 0.6f, 0.5f, 1), packet(1, 0.7f, 0.5f, 2), packet(3, 0.4f, 0.5f, 1)});
  at(3.1, {packet(2, 0.3f, 0.5f, 2)});
  EXPECT_EQ(at(3.2, {packet(2, 0.3f, 0.5f, 1)}),
            (Lines{"key 125 down", "key 125 up", "moved 300,250"}));

  // Four fingers pinching in leave the slide show; three, or an outward move, do not.
  at(4, {packet(1, 0.1f, 0.1f, 1), packet(1, 0.2f, 0.1f, 2), packet(1, 0.3f, 0.1f, 3)});
  EXPECT_TRUE(at(4, {packet(4, 0, 0, 0, 0, -0.1f)}).empty());
  at(4, {packet(1, 0.4f, 0.1f, 4)});
  EXPECT_TRUE(at(4, {packet(4, 0, 0, 0, 0, 0.1f)}).empty());
  EXPECT_EQ(at(4, {packet(4, 0, 0, 0, 0, -0.1f)}), (Lines{"key 53 down", "key 53 up"}));
  EXPECT_FALSE(socket_.isActivePptApp);
}

TEST_F(ControlSocketTest, KeysButtonsMotionAndWheelPassStraightOn) {
  const struct {
    std::vector<uint8_t> packet;
    Lines events;
  } cases[] = {
      {packet(5, 0, 0, 0x400000E2, 1.0f), {"key 55 down"}},
      {packet(5, 0, 0, 0x400000E2, 0.0f), {"key 55 up"}},
      {packet(5, 0, 0, 0x7FFFFFF0, 1.0f), {}},  // unknown key
      {packet(6, 0.1f, 0.1f, 1), {"left-drag 100,50"}},
      {packet(6, 0.1f, 0.1f, 2), {}},
      {packet(6, 0.1f, 0.1f, 0x100), {"moved 100,50"}},  // low 8 bits: key 0
      {packet(7, 0.2f, 0.2f, 3, 1.0f), {"right-down 200,100"}},
      {packet(7, 0.2f, 0.2f, 1, 0.0f, 2.0f), {}},  // double click's release
      {packet(8, -0.5f, -0.5f), {"scroll line 3"}},
      {packet(8, 0.5f, 0.0f), {"scroll line 0 -3"}},
      {packet(9, 0.5f, 0.5f), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(at(1, {c.packet}), c.events) << c.packet[0];
  // Pinch requests of the application: zoom out, then (0.3 s later) in.
  socket_.scaleWithBool(true);
  queue_.advance(dispatch::Millis(300));
  socket_.scaleWithBool(false);
  EXPECT_EQ(at(1, {}), (Lines{"key 69 down cmd", "key 69 up", "key 78 down cmd", "key 78 up"}));
}

TEST_F(ControlSocketTest, TheTouchLogKeepsEachPacketButNoTypedKeys) {
  const auto dir =
      std::filesystem::path(::testing::TempDir()) / ("touch_log_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  socket_.documentsDirectory = dir.string();
  socket_.riravaDoruLogOutput("nothing open yet");
  socket_.addLocalLog();
  ASSERT_FALSE(socket_.logPath().empty());
  EXPECT_EQ(std::filesystem::path(socket_.logPath()).parent_path(),
            dir / "RiravaDoruLog" / "TouchesLog");
  EXPECT_EQ(std::filesystem::status(socket_.logPath()).permissions() &
                (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
  at(1, {packet(6, 0.25f, 0.5f, 1), packet(5, 0, 0, 0x61, 1.0f)});
  std::ifstream in(socket_.logPath());
  const std::string log(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(log.find("nothing open yet"), std::string::npos);
  EXPECT_NE(log.find("cmd = 6,x = 0.250000, y = 0.500000"), std::string::npos);
  EXPECT_NE(log.find("data:<06000000 0000803e"), std::string::npos);
  EXPECT_NE(log.find("cmd = 5,"), std::string::npos);
  EXPECT_EQ(log.find("fid = 97"), std::string::npos);
  EXPECT_EQ(log.find("61000000"), std::string::npos);
  std::filesystem::remove_all(dir);
}

TEST_F(ControlSocketTest, TheTouchLogIsDatedByTheCalendarYear) {
  const auto dir =
      std::filesystem::path(::testing::TempDir()) / ("touch_date_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  const char* tz = std::getenv("TZ");
  const std::string savedTz = tz ? tz : "";
  setenv("TZ", "UTC", 1);
  tzset();
  socket_.documentsDirectory = dir.string();
  // Monday 30 December 2024, 12:34:56.789: its week belongs to 2025.
  now_ = 1735562096.789;
  socket_.addLocalLog();
  EXPECT_EQ(std::filesystem::path(socket_.logPath()).filename(), "2024-12-30.log");
  socket_.riravaDoruLogOutput("hello");
  // The milliseconds are cut, not rounded.
  now_ = 1735562096.7996;
  socket_.riravaDoruLogOutput("again");
  std::ifstream in(socket_.logPath());
  const std::string log(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(log, "\r2024-12-30 12:34:56.789 hello\r2024-12-30 12:34:56.799 again");
  if (tz)
    setenv("TZ", savedTz.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  std::filesystem::remove_all(dir);
}

TEST(ControlSocketLinkTest, PacketsArriveOverTcpAndADragEndsWithTheConnection) {
  dispatch::Queue queue{"main"};
  dispatch::ScopedMainQueue main{queue};
  input::RecordingInputSink sink;
  NXEventSimulator::reset();
  NXEventSimulator::setSink(&sink);
  testing::LoopbackPeer box(queue);
  ASSERT_TRUE(box.server.acceptOn("127.0.0.1", 0));
  NXControlSocket socket(&queue, &queue);
  socket.mainScreenSize = [] { return NXPoint{100, 100}; };
  socket.connectToServerWithIp("127.0.0.1", box.server.localPort() + (int64_t{7} << 16));
  ASSERT_TRUE(queue.runUntil([&] { return box.peer && socket.isConnect(); }));
  auto bytes = packet(1, 0.5f, 0.5f, 1);
  const auto move = packet(3, 0.25f, 0.5f, 1);
  bytes.insert(bytes.end(), move.begin(), move.end());
  box.peer->writeData(bytes, net::TcpSocket::kNoTimeout, 0);
  ASSERT_TRUE(queue.runUntil([&] { return sink.events.size() == 2; }));
  EXPECT_EQ(socket.currentGestures, NXControlSocket::drag);
  box.peer->disconnect();
  ASSERT_TRUE(queue.runUntil([&] { return sink.events.size() == 3; }));
  EXPECT_EQ(sink.described().back(), "left-up 25,50");
  EXPECT_EQ(socket.currentGestures, NXControlSocket::none);
  EXPECT_EQ(socket.touchCount, 0);
  NXEventSimulator::setSink(nullptr);
}

// As an application makes it: no hooks of its own, the simulator posting to
// the display, the touch landing at its fraction of the display's screen.
TEST(ControlSocketLinkTest, ADefaultSocketPlacesTouchesOnTheMainScreen) {
  input::testing::XvfbServer server("800x600x24");
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  input::testing::ScopedDisplayEnv env(server.display());
  NXEventSimulator::reset();
  NXEventSimulator::setSink(nullptr);
  dispatch::Queue queue{"main"};
  dispatch::ScopedMainQueue main{queue};
  testing::LoopbackPeer box(queue);
  ASSERT_TRUE(box.server.acceptOn("127.0.0.1", 0));
  Display* d = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(d);
  auto pointerAt = [d](int x, int y) {
    Window root, child;
    int rx = -1, ry = -1, wx, wy;
    unsigned mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
    return rx == x && ry == y;
  };
  {
    NXControlSocket socket;
    socket.connectToServerWithIp("127.0.0.1", box.server.localPort());
    ASSERT_TRUE(queue.runUntil([&] { return box.peer && socket.isConnect(); }));
    box.peer->writeData(packet(6, 0.25f, 0.5f, 0), net::TcpSocket::kNoTimeout, 0);
    // The motion is posted from the parse queue's thread; the pointer is read
    // back at each tick.
    const dispatch::TimerId tick = queue.every(dispatch::Millis(10), [] {});
    EXPECT_TRUE(queue.runUntil([&] { return pointerAt(200, 300); }));
    queue.cancel(tick);
  }
  XCloseDisplay(d);
  // The desktop's sink goes before its display does.
  NXEventSimulator::reset();
}

}  // namespace
}  // namespace casting
