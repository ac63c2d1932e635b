// The XTest sink against a real X server (Xvfb, started and stopped here).
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/input/input_sink.h"
#include "platform/input/testing/xvfb_server.h"

// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace input {
namespace {

using Xvfb = testing::XvfbServer;

// Events go in through the sink, and their effect is read back over a second connection to the
// same server.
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
    // 100 tries with 10 ms between them give the server about a second before the check fails.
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
  // The copy keeps the position 123,77, so the press and the release happen where the pointer
  // already is.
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
  // The default screen is 640x480, so its last row is 479. The not-a-number x must become 0 before
  // any conversion to an integer, which would be undefined for it.
  EXPECT_TRUE(pointer([](int x, int y, unsigned) { return x == 0 && y == 479; }));
  InputEvent scroll;
  scroll.kind = InputEvent::Kind::scroll;
  scroll.wheels = 1;
  // The smallest 32-bit value has no positive counterpart in that type, so a plain negation to
  // count the clicks would overflow.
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
  // The server refuses the focus to a window that is not viewable, so the mapping is synced first.
  // The sync after this call makes sure the focus is in place before the sink sends keys on its
  // own connection, where no order with this one is guaranteed.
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
  // The first stroke must arrive as "A" and the second as "a", which also shows that the modifier
  // of the first does not stay held.
  type(0x20000);
  type(0);
  std::string typed;
  for (int i = 0; i < 200 && typed.size() < 2; ++i) {
    // XPending flushes and counts what is queued, so XNextEvent is called only when it cannot
    // block and the outer loop keeps its bound of about two seconds.
    while (XPending(d)) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type != KeyPress) continue;
      char text[8] = {};
      KeySym sym;
      // A press of a modifier key yields no character, so it is passed over here and only the
      // letters are collected.
      if (XLookupString(&ev.xkey, text, sizeof text, &sym, nullptr) == 1) typed += text[0];
    }
    usleep(10000);
  }
  EXPECT_EQ(typed, "Aa");
  XCloseDisplay(d);
}

// Every virtual key code the remote control can post reaches the desktop as
// the key of the same name on a US layout.
TEST(XTestInputSinkTest, EveryRemoteKeyIsTheKeyOfItsName) {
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
  // clang-format off
  const std::pair<int, KeySym> keys[] = {
      {51, XK_BackSpace}, {48, XK_Tab}, {36, XK_Return}, {53, XK_Escape}, {49, XK_space},
      {39, XK_apostrophe}, {43, XK_comma}, {27, XK_minus}, {47, XK_period}, {44, XK_slash},
      {29, XK_0}, {18, XK_1}, {19, XK_2}, {20, XK_3}, {21, XK_4}, {23, XK_5}, {22, XK_6},
      {26, XK_7}, {28, XK_8}, {25, XK_9}, {41, XK_semicolon}, {24, XK_equal},
      {33, XK_bracketleft}, {42, XK_backslash}, {30, XK_bracketright}, {50, XK_grave},
      {0, XK_a}, {11, XK_b}, {8, XK_c}, {2, XK_d}, {14, XK_e}, {3, XK_f}, {5, XK_g}, {4, XK_h},
      {34, XK_i}, {38, XK_j}, {40, XK_k}, {37, XK_l}, {46, XK_m}, {45, XK_n}, {31, XK_o},
      {35, XK_p}, {12, XK_q}, {15, XK_r}, {1, XK_s}, {17, XK_t}, {32, XK_u}, {9, XK_v},
      {13, XK_w}, {7, XK_x}, {16, XK_y}, {6, XK_z}, {117, XK_Delete}, {122, XK_F1},
      {120, XK_F2}, {99, XK_F3}, {118, XK_F4}, {96, XK_F5}, {97, XK_F6}, {98, XK_F7},
      {100, XK_F8}, {101, XK_F9}, {109, XK_F10}, {103, XK_F11}, {111, XK_F12},
      {114, XK_Insert}, {115, XK_Home}, {116, XK_Prior}, {119, XK_End}, {121, XK_Next},
      {124, XK_Right}, {123, XK_Left}, {125, XK_Down}, {126, XK_Up}, {75, XK_KP_Divide},
      {67, XK_KP_Multiply}, {78, XK_KP_Subtract}, {69, XK_KP_Add}, {76, XK_KP_Enter},
      {83, XK_KP_1}, {84, XK_KP_2}, {85, XK_KP_3}, {86, XK_KP_4}, {87, XK_KP_5},
      {88, XK_KP_6}, {89, XK_KP_7}, {91, XK_KP_8}, {92, XK_KP_9}, {82, XK_KP_0},
      {65, XK_KP_Decimal}, {59, XK_Control_L}, {56, XK_Shift_L}, {55, XK_Super_L},
      {58, XK_Alt_L}, {62, XK_Control_R}, {60, XK_Shift_R}, {54, XK_Super_R}, {61, XK_Alt_R},
      {71, XK_Num_Lock}};
  // clang-format on
  std::vector<int> expected;
  // Each key is released before the next one is pressed. The table contains Shift, Control, Alt
  // and Super, which would otherwise alter the keys after them.
  for (const auto& [code, sym] : keys) {
    InputEvent key;
    key.kind = InputEvent::Kind::key;
    key.keyCode = code;
    key.keyDown = true;
    sink->post(key);
    key.keyDown = false;
    sink->post(key);
    // The expected code comes from the server's own keyboard mapping. Comparing keycodes instead
    // of symbols makes the check independent of modifiers: a keypad key has one keycode for both
    // its digit and its navigation meaning.
    expected.push_back(XKeysymToKeycode(d, sym));
  }
  // The keypad's digits come as digits whatever the Num Lock state: the
  // Num Lock presses around them are not counted.
  const int numLock = XKeysymToKeycode(d, XK_Num_Lock);
  std::vector<int> pressed;
  std::string digits;
  // Stops as soon as enough presses have come, or after about three seconds; a lost key then shows
  // up as a difference between the lists.
  for (int i = 0; i < 300 && pressed.size() < expected.size(); ++i) {
    while (XPending(d)) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type != KeyPress) continue;
      const bool numLockPress = static_cast<int>(ev.xkey.keycode) == numLock;
      // Relies on Num Lock being the last entry of the table. Its press is counted only when every
      // other entry has been recorded, that is, when pressed is one short of expected; earlier
      // presses are skipped. Moving that entry up, or adding a key after it, would break the
      // count.
      if (numLockPress && pressed.size() + 1 < expected.size()) continue;
      pressed.push_back(static_cast<int>(ev.xkey.keycode));
      char text[8] = {};
      KeySym sym;
      // The symbol range leaves out the digits of the top row, which give the same characters.
      // What remains follows the table's order, 1 to 9 and then 0.
      if (XLookupString(&ev.xkey, text, sizeof text, &sym, nullptr) == 1 && sym >= XK_KP_0 &&
          sym <= XK_KP_9)
        digits += text[0];
    }
    usleep(10000);
  }
  EXPECT_EQ(pressed, expected);
  EXPECT_EQ(digits, "1234567890");
  XCloseDisplay(d);
}

// A display that cannot be opened gives a null sink, which callers have to test for before
// posting.
TEST(XTestInputSinkTest, NoDisplayNoSink) { EXPECT_FALSE(makeXTestInputSink(":9999")); }

}  // namespace
}  // namespace input
