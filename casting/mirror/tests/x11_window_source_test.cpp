#include "casting/mirror/x11_window_source.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "casting/link/tests/loopback_peer.h"
#include "casting/link/tests/touch_packets.h"
#include "platform/input/input_sink.h"
#include "platform/input/testing/xvfb_server.h"

namespace casting {
namespace {

xcb_window_t makeWindow(xcb_connection_t* c, int16_t x, int16_t y, const char* wmClass,
                        size_t classLength, bool mapped) {
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t w = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, x, y, 120, 90, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
  if (wmClass)
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(classLength), wmClass);
  if (mapped) xcb_map_window(c, w);
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  return w;
}

// The mirror tool on a queue of the test's own, with the desktop's windows,
// its reverse-control link connected to a loopback box.
struct ReverseControlLink {
  ReverseControlLink() {
    useX11Windows(tool, std::make_shared<X11WindowServer>());
    if (!box.server.acceptOn("127.0.0.1", 0)) return;
    tool.eventReverseControl(
        "127.0.0.1", defaults::Value(defaults::Value::Dict{
                         {"tcpChannelPort", int64_t{box.server.localPort()}}, {"status", 0}}));
    connected = pump([&] { return box.peer && tool.reverseCtrlSocket().isConnect(); });
  }
  bool pump(const std::function<bool()>& done) {
    return queue.runUntil(done, dispatch::Millis(5000));
  }
  dispatch::VirtualClock clock;
  dispatch::Queue queue{"main", &clock};
  dispatch::ScopedMainQueue main{queue};
  NXMivoMirrorTool tool{nullptr, &queue};
  casting::testing::LoopbackPeer box{queue};
  bool connected = false;
};

TEST(X11WindowSourceTest, TheListHoldsTheScreenAndTheWindowsThatCanBeCaptured) {
  input::testing::XvfbServer xvfb;
  ASSERT_FALSE(xvfb.display().empty());
  xcb_connection_t* c = xcb_connect(xvfb.display().c_str(), nullptr);
  const xcb_window_t editor = makeWindow(c, 30, 40, "editor\0Editor\0", 14, true);
  const xcb_window_t hidden = makeWindow(c, 0, 0, "hidden\0Hidden\0", 14, false);
  const xcb_window_t anonymous = makeWindow(c, 200, 10, nullptr, 0, true);
  // A frame as a window manager makes it, around a client with the class.
  const xcb_window_t frame = makeWindow(c, 400, 300, nullptr, 0, true);
  const xcb_window_t client = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, client, frame, 5, 20, 100, 60, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, client, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, 14,
                      "viewer\0Viewer\0");
  xcb_map_window(c, client);
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

  dispatch::VirtualClock clock;
  dispatch::Queue queue("main", &clock);
  NXMivoMirrorTool tool(nullptr, &queue);
  auto server = std::make_shared<X11WindowServer>(xvfb.display());
  useX11Windows(tool, server);
  const auto& list = tool.searchCanMirAllAppWindowInfo();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].find("windowSize")->text(), "640*480");
  // Front to back: the window mapped last first; a frame is named by its client.
  EXPECT_EQ(list[1].find("windowID")->intValue(), int64_t{frame});
  EXPECT_EQ(list[1].find("windowAppName")->text(), "Viewer");
  EXPECT_EQ(list[2].find("windowID")->intValue(), int64_t{anonymous});
  EXPECT_EQ(list[2].find("windowAppName")->text().rfind("((unknown)) (", 0), 0u);
  EXPECT_EQ(list[3].find("windowID")->intValue(), int64_t{editor});
  EXPECT_EQ(list[3].find("windowAppName")->text(), "Editor");
  EXPECT_EQ(list[3].find("windowOriginPoint")->text(), "30,40");
  EXPECT_EQ(list[3].find("windowSize")->text(), "120*90");
  const defaults::Value* original = list[3].find("originalData");
  ASSERT_TRUE(original);
  EXPECT_EQ(original->find("kCGWindowNumber")->intValue(), int64_t{editor});
  EXPECT_EQ(original->find("kCGWindowBounds")->find("Width")->realValue(), 120);

  bool sawHidden = false;
  for (const auto& entry : server->allWindows())
    if (entry.number == hidden) {
      sawHidden = true;
      EXPECT_EQ(windowInfoOf(entry).sharingState, 0);
      EXPECT_EQ(entry.appName, "Hidden");
    }
  EXPECT_TRUE(sawHidden);
  xcb_disconnect(c);
}

// The reverse-control channel as the tool opens it: touches are fractions of
// the X screen and become real pointer input there.
TEST(X11WindowSourceTest, ReverseControlTouchesDriveTheDesktopPointer) {
  input::testing::XvfbServer xvfb("800x600x24");
  ASSERT_FALSE(xvfb.display().empty());
  const char* before = std::getenv("DISPLAY");
  const std::string saved = before ? before : "";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  NXEventSimulator::reset();
  NXEventSimulator::setSink(nullptr);
  xcb_connection_t* c = xcb_connect(xvfb.display().c_str(), nullptr);
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  // A window over the whole screen sees the wheel clicks.
  const xcb_window_t w = xcb_generate_id(c);
  const uint32_t mask = XCB_EVENT_MASK_BUTTON_PRESS;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 800, 600, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
  xcb_map_window(c, w);
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

  ReverseControlLink link;
  ASSERT_TRUE(link.connected);
  NXMivoMirrorTool& tool = link.tool;
  casting::testing::LoopbackPeer& box = link.box;
  const auto pump = [&](const std::function<bool()>& done) { return link.pump(done); };
  const auto touch = [&](std::vector<uint8_t> packet) {
    box.peer->writeData(std::move(packet), net::TcpSocket::kNoTimeout, 0);
  };
  int x = -1, y = -1;
  const auto held = [&] {
    xcb_query_pointer_reply_t* p =
        xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr);
    x = p->root_x;
    y = p->root_y;
    const bool down = p->mask & XCB_BUTTON_MASK_1;
    free(p);
    return down;
  };

  touch(casting::testing::basePacket(0.25f, 0.5f, 2));  // one finger moves: press and drag
  ASSERT_TRUE(pump(held));
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(200, 300));
  touch(casting::testing::basePacket(0.5f, 0.5f, 2));
  touch(casting::testing::basePacket(0.5f, 0.5f, 1));  // lifted
  ASSERT_TRUE(pump([&] { return !held(); }));
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(400, 300));

  // Two fingers: the first report moves the pointer, the next scrolls by
  // +30 px on the vertical wheel, three clicks up on this desktop.
  touch(casting::testing::basePacket(0.5f, 0.5f, 2, 2));
  touch(casting::testing::basePacket(0.5f, 0.55f, 2, 2));
  std::vector<int> buttons;
  ASSERT_TRUE(pump([&] {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
      const auto* press = reinterpret_cast<xcb_button_press_event_t*>(e);
      // The drag's own button 1 came first.
      if ((e->response_type & 0x7F) == XCB_BUTTON_PRESS && press->detail >= 4)
        buttons.push_back(press->detail);
      free(e);
    }
    return buttons.size() >= 3;
  }));
  EXPECT_EQ(buttons, (std::vector<int>{4, 4, 4}));

  // The mirror ends while a finger drags: the button does not stay down.
  touch(casting::testing::basePacket(0.5f, 0.55f, 1, 2));
  touch(casting::testing::basePacket(0.1f, 0.1f, 2));
  ASSERT_TRUE(pump(held));
  tool.reverseCtrlSocket().disconnectSocket();
  ASSERT_TRUE(pump([&] { return !held(); }));

  xcb_disconnect(c);
  NXEventSimulator::reset();
  if (before)
    setenv("DISPLAY", saved.c_str(), 1);
  else
    unsetenv("DISPLAY");
}

// Touches are fractions of the main screen, the one that holds the window
// with keyboard focus; the screen's origin is not added.
TEST(X11WindowSourceTest, ReverseControlTouchesScaleByTheScreenOfTheFocusedWindow) {
  // Xvfb puts both screens at the origin: the window lies on the larger
  // second one only.
  input::testing::XvfbServer xvfb("320x240x24", "640x480x24");
  ASSERT_FALSE(xvfb.display().empty());
  input::testing::ScopedDisplayEnv env(xvfb.display());
  // Xvfb keeps the pointer on its first screen: the input is read where it
  // is posted.
  NXEventSimulator::reset();
  input::RecordingInputSink posted;
  NXEventSimulator::setSink(&posted);
  xcb_connection_t* c = xcb_connect(xvfb.display().c_str(), nullptr);
  // Focus on a child of a window on the second screen.
  const xcb_window_t second = makeWindow(c, 400, 300, "viewer\0Viewer\0", 14, true);
  const xcb_window_t inner = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, inner, second, 5, 5, 20, 20, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_map_window(c, inner);
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, inner, XCB_CURRENT_TIME);
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

  ReverseControlLink link;
  ASSERT_TRUE(link.connected);
  NXMivoMirrorTool& tool = link.tool;
  casting::testing::LoopbackPeer& box = link.box;
  const auto pump = [&](const std::function<bool()>& done) { return link.pump(done); };
  const auto pointerAt = [&](double x, double y) {
    for (const auto& e : posted.events)
      if (e.kind == input::InputEvent::Kind::mouse && e.type == 5 && e.x == x && e.y == y)
        return true;
    return false;
  };
  // Two fingers down only move the pointer; lifting them ends the move.
  const auto moveTo = [&](float x, float y) {
    box.peer->writeData(casting::testing::basePacket(x, y, 2, 2), net::TcpSocket::kNoTimeout, 0);
    box.peer->writeData(casting::testing::basePacket(x, y, 1, 2), net::TcpSocket::kNoTimeout, 0);
  };
  moveTo(0.5f, 0.5f);
  EXPECT_TRUE(pump([&] { return pointerAt(320, 240); }));
  EXPECT_EQ(tool.searchCanMirAllAppWindowInfo()[0].find("windowSize")->text(), "640*480");
  // No window has the focus: the first screen.
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT,
                      XCB_CURRENT_TIME);
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  moveTo(0.5f, 0.5f);
  EXPECT_TRUE(pump([&] { return pointerAt(160, 120); }));
  EXPECT_EQ(tool.searchCanMirAllAppWindowInfo()[0].find("windowSize")->text(), "320*240");

  xcb_disconnect(c);
  NXEventSimulator::setSink(nullptr);
  NXEventSimulator::reset();
}

}  // namespace
}  // namespace casting
