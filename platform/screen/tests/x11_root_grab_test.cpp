#include "platform/screen/x11_root_grab.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/input/testing/xvfb_server.h"
// Last: Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace screen {
namespace {

// A 320 × 200 display whose root is painted 0x102030.
class X11RootGrabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    d = XOpenDisplay(server.display().c_str());
    ASSERT_TRUE(d);
    root = DefaultRootWindow(d);
    XSetWindowBackground(d, root, 0x102030);
    XClearWindow(d, root);
  }
  void TearDown() override {
    if (d) XCloseDisplay(d);
  }
  input::testing::XvfbServer server{"320x200x24"};
  Display* d = nullptr;
  Window root = 0;
};

TEST_F(X11RootGrabTest, GrabsRectanglesOfTheRootInPackedRows) {
  EXPECT_EQ(X11RootGrab::open(":4711"), nullptr);  // no such display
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
}

TEST_F(X11RootGrabTest, TheCursorIsDrawnAtThePointerWhenAsked) {
  // A 4 × 4 cursor, red where its mask is set (all but the bottom-right
  // pixel), hot spot at (1, 1).
  const unsigned char source[4] = {0x0F, 0x0F, 0x0F, 0x0F};
  const unsigned char mask[4] = {0x0F, 0x0F, 0x0F, 0x07};
  Pixmap sourceBits = XCreateBitmapFromData(d, root, reinterpret_cast<const char*>(source), 4, 4);
  Pixmap maskBits = XCreateBitmapFromData(d, root, reinterpret_cast<const char*>(mask), 4, 4);
  XColor red{}, black{};
  red.red = 0xFFFF;
  Cursor cursor = XCreatePixmapCursor(d, sourceBits, maskBits, &red, &black, 1, 1);
  XDefineCursor(d, root, cursor);
  XWarpPointer(d, None, root, 0, 0, 0, 0, 50, 40);
  XSync(d, False);

  auto grab = X11RootGrab::open(server.display().c_str());
  ASSERT_TRUE(grab);
  ASSERT_TRUE(grab->cursorImages());
  auto blue = [](const uint8_t* pixels, int width, int x, int y) {
    return pixels[(y * width + x) * 4];
  };
  auto redAt = [](const uint8_t* pixels, int width, int x, int y) {
    return pixels[(y * width + x) * 4 + 2];
  };
  // The cursor covers (49, 39) to (52, 42), less its bottom-right pixel.
  const uint8_t* all = grab->grab(0, 0, 320, 200, true);
  ASSERT_TRUE(all);
  for (int y = 38; y <= 43; ++y)
    for (int x = 48; x <= 53; ++x) {
      const bool covered = x >= 49 && x <= 52 && y >= 39 && y <= 42 && !(x == 52 && y == 42);
      EXPECT_EQ(redAt(all, 320, x, y), covered ? 0xFF : 0x10) << x << "," << y;
      EXPECT_EQ(blue(all, 320, x, y), covered ? 0x00 : 0x30) << x << "," << y;
    }
  // A part that holds half the cursor: it is drawn where it falls.
  const uint8_t* part = grab->grab(51, 41, 10, 10, true);
  ASSERT_TRUE(part);
  EXPECT_EQ(redAt(part, 10, 0, 0), 0xFF);
  EXPECT_EQ(redAt(part, 10, 1, 0), 0xFF);
  EXPECT_EQ(redAt(part, 10, 1, 1), 0x10);
  EXPECT_EQ(redAt(part, 10, 2, 0), 0x10);
  // Without asking, the picture alone.
  const uint8_t* plain = grab->grab(0, 0, 320, 200);
  ASSERT_TRUE(plain);
  EXPECT_EQ(redAt(plain, 320, 50, 40), 0x10);
  XFreeCursor(d, cursor);
  XFreePixmap(d, sourceBits);
  XFreePixmap(d, maskBits);
}

TEST_F(X11RootGrabTest, AHeldButtonIsMarkedAroundThePointerUnderTheCursor) {
  // A 1 × 1 cursor, white, hot spot on it: it covers the pointer's pixel only.
  const unsigned char bit[1] = {0x01};
  Pixmap bits = XCreateBitmapFromData(d, root, reinterpret_cast<const char*>(bit), 1, 1);
  XColor white{}, black{};
  white.red = white.green = white.blue = 0xFFFF;
  Cursor cursor = XCreatePixmapCursor(d, bits, bits, &white, &black, 0, 0);
  XDefineCursor(d, root, cursor);
  XWarpPointer(d, None, root, 0, 0, 0, 0, 100, 60);
  XSync(d, False);
  auto grab = X11RootGrab::open(server.display().c_str());
  ASSERT_TRUE(grab);
  auto pixel = [](const uint8_t* p, int width, int x, int y) {
    const uint8_t* q = p + (y * width + x) * 4;
    return std::array<int, 3>{q[2], q[1], q[0]};
  };
  const std::array<int, 3> ground{0x10, 0x20, 0x30}, marked{0x08, 0x10, 0x18};
  struct Probe {
    int dx, dy;
    bool inside;
  };
  // The mark's radius is 16, its edge smoothed over one pixel: up to 15.5
  // away it is whole, from 16.5 on there is none.
  const std::vector<Probe> probes = {{5, 0, true},   {-15, 0, true}, {0, 15, true},
                                     {10, -10, true}, {17, 0, false}, {0, -17, false},
                                     {12, 12, false}, {40, 40, false}};
  auto expectMark = [&](const uint8_t* p, int width, int ox, int oy, bool pressed) {
    for (const Probe& probe : probes) {
      SCOPED_TRACE(::testing::Message() << probe.dx << "," << probe.dy << (pressed ? " held" : ""));
      EXPECT_EQ(pixel(p, width, 100 + probe.dx - ox, 60 + probe.dy - oy),
                pressed && probe.inside ? marked : ground);
    }
  };

  const uint8_t* frame = grab->grab(0, 0, 320, 200, true);
  ASSERT_TRUE(frame);
  expectMark(frame, 320, 0, 0, false);

  for (unsigned button : {1u, 3u}) {
    XTestFakeButtonEvent(d, button, True, 0);
    XSync(d, False);
    frame = grab->grab(0, 0, 320, 200, true);
    ASSERT_TRUE(frame);
    expectMark(frame, 320, 0, 0, true);
    EXPECT_EQ(pixel(frame, 320, 100, 60), (std::array<int, 3>{0xFF, 0xFF, 0xFF}))
        << "the cursor lies over the mark";
    // A part of the screen holds the part of the mark that falls in it.
    const uint8_t* part = grab->grab(80, 50, 40, 30, true);
    ASSERT_TRUE(part);
    EXPECT_EQ(pixel(part, 40, 25, 10), marked);
    EXPECT_EQ(pixel(part, 40, 39, 10), ground);
    // Without the cursor, the picture alone.
    expectMark(grab->grab(0, 0, 320, 200), 320, 0, 0, false);
    XTestFakeButtonEvent(d, button, False, 0);
    XSync(d, False);
    expectMark(grab->grab(0, 0, 320, 200, true), 320, 0, 0, false);
  }
  // The mark follows the pointer, and is cut at the screen's edge.
  XWarpPointer(d, None, root, 0, 0, 0, 0, 2, 2);
  XTestFakeButtonEvent(d, 1, True, 0);
  XSync(d, False);
  frame = grab->grab(0, 0, 320, 200, true);
  ASSERT_TRUE(frame);
  EXPECT_EQ(pixel(frame, 320, 0, 0), marked);
  EXPECT_EQ(pixel(frame, 320, 12, 2), marked);
  EXPECT_EQ(pixel(frame, 320, 100, 70), ground);
  XTestFakeButtonEvent(d, 1, False, 0);
  XSync(d, False);
  XFreeCursor(d, cursor);
  XFreePixmap(d, bits);
}

}  // namespace
}  // namespace screen
