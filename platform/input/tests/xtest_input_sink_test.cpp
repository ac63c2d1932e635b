// The XTest sink against a real X server (Xvfb, started and stopped here).
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <limits>
#include <string>

#include "platform/input/input_sink.h"
#include "platform/input/testing/xvfb_server.h"

// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
  // The sink's requests travel on its own connection: poll (bounded) until
  // the server has acted on them.
  auto pointer = [d](const std::function<bool(int, int, unsigned)>& done) {
    Window root, child;
    int rx = 0, ry = 0, wx, wy;
    unsigned mask = 0;
    for (int i = 0; i < 100; ++i) {
      XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
      if (done(rx, ry, mask)) return true;
      usleep(10000);
    }
    return false;
  };
  EXPECT_TRUE(pointer([](int x, int y, unsigned) { return x == 123 && y == 77; }));
  // A left press shows in the button mask until released.
  InputEvent down = move;
  down.type = 1;
  sink->post(down);
  EXPECT_TRUE(pointer([](int, int, unsigned mask) { return (mask & Button1Mask) != 0; }));
  down.type = 2;
  sink->post(down);
  EXPECT_TRUE(pointer([](int, int, unsigned mask) { return (mask & Button1Mask) == 0; }));
  // A peer's forged numbers: no number lands at 0, a huge one at the edge.
  move.x = std::numeric_limits<double>::quiet_NaN();
  move.y = 1e300;
  sink->post(move);
  EXPECT_TRUE(pointer([](int x, int y, unsigned) { return x == 0 && y == 479; }));
  InputEvent scroll;
  scroll.kind = InputEvent::Kind::scroll;
  scroll.wheels = 1;
  scroll.wheel1 = std::numeric_limits<int32_t>::min();
  sink->post(scroll);  // at most 100 clicks, and no overflow on the way
  XCloseDisplay(d);
}

TEST(XTestInputSinkTest, KeysComeWithTheModifiersTheirFlagsName) {
  Xvfb server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  Display* d = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(d);
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 100, 0, 0, 0);
  XSelectInput(d, w, KeyPressMask | ExposureMask);
  XMapRaised(d, w);
  XSync(d, False);
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  XSync(d, False);
  auto sink = makeXTestInputSink(server.display().c_str());
  ASSERT_TRUE(sink);
  auto type = [&](uint64_t flags) {
    InputEvent key;
    key.kind = InputEvent::Kind::key;
    key.keyCode = 0;  // "a"
    key.flags = flags;
    key.keyDown = true;
    sink->post(key);
    key.keyDown = false;
    sink->post(key);
  };
  type(0x20000);
  type(0);
  std::string typed;
  for (int i = 0; i < 200 && typed.size() < 2; ++i) {
    while (XPending(d)) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type != KeyPress) continue;
      char text[8] = {};
      KeySym sym;
      if (XLookupString(&ev.xkey, text, sizeof text, &sym, nullptr) == 1) typed += text[0];
    }
    usleep(10000);
  }
  EXPECT_EQ(typed, "Aa");
  XCloseDisplay(d);
}

TEST(XTestInputSinkTest, NoDisplayNoSink) { EXPECT_FALSE(makeXTestInputSink(":9999")); }

}  // namespace
}  // namespace input
