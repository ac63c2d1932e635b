#include "platform/screen/x11_root_grab.h"

#include <gtest/gtest.h>

#include "platform/input/testing/xvfb_server.h"
// Last: Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>

namespace screen {
namespace {

TEST(X11RootGrabTest, GrabsRectanglesOfTheRootInPackedRows) {
  EXPECT_EQ(X11RootGrab::open(":4711"), nullptr);  // no such display
  input::testing::XvfbServer server("320x200x24");
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  Display* d = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(d);
  const Window root = DefaultRootWindow(d);
  XSetWindowBackground(d, root, 0x102030);
  XClearWindow(d, root);
  GC gc = XCreateGC(d, root, 0, nullptr);
  XSetForeground(d, gc, 0xC08040);
  XFillRectangle(d, root, gc, 100, 50, 20, 10);
  XFreeGC(d, gc);
  XSync(d, False);

  auto grab = X11RootGrab::open(server.display().c_str());
  ASSERT_TRUE(grab);
  EXPECT_TRUE(grab->sharedMemory());
  EXPECT_EQ(grab->width(), 320);
  EXPECT_EQ(grab->height(), 200);
  const uint8_t* all = grab->grab(0, 0, 320, 200);
  ASSERT_TRUE(all);
  EXPECT_EQ(all[(5 * 320 + 5) * 4 + 0], 0x30);
  EXPECT_EQ(all[(5 * 320 + 5) * 4 + 2], 0x10);
  EXPECT_EQ(all[(55 * 320 + 110) * 4 + 0], 0x40);
  // A part: rows of its own width, from its top left.
  const uint8_t* part = grab->grab(98, 49, 4, 3);
  ASSERT_TRUE(part);
  const uint8_t expected[3][4] = {
      {0x30, 0x30, 0x30, 0x30}, {0x30, 0x30, 0x40, 0x40}, {0x30, 0x30, 0x40, 0x40}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(part[(y * 4 + x) * 4], expected[y][x]) << x << "," << y;
  // Outside the root, or empty: nothing.
  EXPECT_EQ(grab->grab(310, 0, 20, 10), nullptr);
  EXPECT_EQ(grab->grab(-1, 0, 10, 10), nullptr);
  EXPECT_EQ(grab->grab(0, 0, 0, 10), nullptr);
  XCloseDisplay(d);
}

}  // namespace
}  // namespace screen
