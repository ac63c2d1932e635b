// The XTest sink against a real X server (Xvfb, started and stopped here).
#include <gtest/gtest.h>

#include <string>

#include "platform/input/input_sink.h"
#include "platform/input/testing/xvfb_server.h"

// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>

namespace input {
namespace {

using Xvfb = testing::XvfbServer;

TEST(XTestInputSinkTest, MovesThePointerOfTheDisplay) {
  Xvfb server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  auto sink = makeXTestInputSink(server.display().c_str());
  ASSERT_TRUE(sink);
  InputEvent move;
  move.kind = InputEvent::Kind::mouse;
  move.type = 5;
  move.x = 123;
  move.y = 77;
  sink->post(move);
  Display* d = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(d);
  Window root, child;
  int rx = 0, ry = 0, wx, wy;
  unsigned mask;
  XSync(d, False);
  XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
  EXPECT_EQ(rx, 123);
  EXPECT_EQ(ry, 77);
  // A left press shows in the button mask until released.
  InputEvent down = move;
  down.type = 1;
  sink->post(down);
  XSync(d, False);
  XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
  EXPECT_TRUE(mask & Button1Mask);
  down.type = 2;
  sink->post(down);
  XSync(d, False);
  XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
  EXPECT_FALSE(mask & Button1Mask);
  XCloseDisplay(d);
}

TEST(XTestInputSinkTest, NoDisplayNoSink) { EXPECT_FALSE(makeXTestInputSink(":9999")); }

}  // namespace
}  // namespace input
