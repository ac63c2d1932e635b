#include "casting/link/event_simulator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

#include "platform/dispatch/queue.h"
#include "platform/input/testing/xvfb_server.h"
#include "platform/input/workspace.h"

// After gtest: Xlib's macros clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace casting {
namespace {

using std::chrono_literals::operator""ms;
using Lines = std::vector<std::string>;

class EventSimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NXEventSimulator::reset();
    NXEventSimulator::setSink(&sink_);
  }
  void TearDown() override { NXEventSimulator::setSink(nullptr); }
  Lines take() {
    Lines out = sink_.described();
    sink_.events.clear();
    return out;
  }
  dispatch::VirtualClock clock_;
  dispatch::Queue queue_{"main", &clock_};
  dispatch::ScopedMainQueue main_{queue_};
  input::RecordingInputSink sink_;
};

TEST_F(EventSimulatorTest, MouseOperationsPostTheirEventsAtTheirTaps) {
  NXEventSimulator::mouseLeftButtonClickAtPoint({10, 20});
  NXEventSimulator::mouseLeftButtonDoubleClickAtPoing({1, 2});
  NXEventSimulator::mouseRightButtonClickAtPoint({3, 4});
  EXPECT_EQ(take(),
            (Lines{"left-down 10,20", "left-up 10,20", "left-down 1,2", "left-up 1,2",
                   "left-down 1,2 x2", "left-up 1,2 x2", "right-down 3,4", "right-up 3,4"}));
  NXEventSimulator::mouseLeftButtonDownAtPoint({5, 5});
  EXPECT_EQ(sink_.events[0].tap, input::Tap::session);
  NXEventSimulator::mouseLeftButtonClickAtPoint({5, 5});
  EXPECT_EQ(sink_.events[1].tap, input::Tap::hid);
  EXPECT_EQ(sink_.events[3].button, 0);
  NXEventSimulator::mouseRightButtonDownAtPoint({5, 5});
  EXPECT_EQ(sink_.events[3].button, 1);
}

TEST_F(EventSimulatorTest, DispatchingByMouseKey) {
  const struct {
    uint8_t key;
    bool down, isDouble;
    Lines posted;
  } clicks[] = {
      {1, true, false, {"left-down 0,0"}},
      {1, false, false, {"left-up 0,0"}},
      {1, false, true, {}},
      {1, true, true, {"left-down 0,0", "left-up 0,0", "left-down 0,0 x2", "left-up 0,0 x2"}},
      {3, true, false, {"right-down 0,0"}},
      {3, false, true, {"right-up 0,0"}},
      {2, true, false, {}}};
  for (const auto& c : clicks) {
    NXEventSimulator::mouseClickAtPoint({0, 0}, c.key, c.down, c.isDouble);
    EXPECT_EQ(take(), c.posted) << int(c.key) << c.down << c.isDouble;
  }
  const std::pair<uint8_t, Lines> motions[] = {{1, {"left-drag 0,0"}},
                                               {4, {"right-drag 0,0"}},
                                               {2, {}},
                                               {0, {"moved 0,0"}},
                                               {9, {"moved 0,0"}}};
  for (const auto& [key, posted] : motions) {
    NXEventSimulator::mouseMotionAtPoint({0, 0}, key);
    EXPECT_EQ(take(), posted) << int(key);
  }
}

TEST_F(EventSimulatorTest, ScrollingInPixelsAndLines) {
  NXEventSimulator::mouseScrollDownPixel(5);
  NXEventSimulator::mouseScrollUpPixel(5);
  NXEventSimulator::mouseScrollLeftPixel(7);
  NXEventSimulator::mouseScrollRightPixel(7);
  NXEventSimulator::mouseWheelScrollXPixel(2, -1);
  NXEventSimulator::mouseWheelScrollXPixel(2, 0);
  NXEventSimulator::mouseWheelScrollXPixel(0, 0);
  EXPECT_EQ(take(), (Lines{"scroll px -5", "scroll px 5", "scroll px 0 -7", "scroll px 0 7",
                           "scroll line 3", "scroll line 0 -6"}));
}

TEST_F(EventSimulatorTest, ZoomRequestsPostAtMostOncePer300MsAndEveryRequestRestartsTheWindow) {
  NXEventSimulator::zoomOut();  // 0 s
  EXPECT_EQ(take(), (Lines{"key 69 down cmd", "key 69 up"}));
  queue_.advance(200ms);
  NXEventSimulator::zoomIn();  // 0.2 s
  queue_.advance(250ms);
  NXEventSimulator::zoomOut();  // 0.45 s, 0.25 s after the last request
  EXPECT_TRUE(take().empty());
  queue_.advance(350ms);
  NXEventSimulator::zoomIn();  // 0.8 s
  EXPECT_EQ(take(), (Lines{"key 78 down cmd", "key 78 up"}));
}

TEST_F(EventSimulatorTest, CombinationsAndSingleKeys) {
  NXEventSimulator::commadAndH();
  EXPECT_EQ(take(), (Lines{"key 55 down", "key 4 down", "key 4 up", "key 55 up"}));
  NXEventSimulator::keyLeftArrowDown();
  NXEventSimulator::keyRightArrowDown();
  NXEventSimulator::keyEscapeUp();
  EXPECT_EQ(take(), (Lines{"key 126 down", "key 125 down", "key 53 up"}));
  NXEventSimulator::keyEscapeDown();
  EXPECT_EQ(sink_.events[0].flags, 0x100u);
}

TEST_F(EventSimulatorTest, KeyTranslation) {
  const std::pair<int32_t, int> keys[] = {
      {'a', 0},         {'z', 6},          {'0', 29},         {'9', 25},         {13, 36},
      {127, 117},       {0x4000003A, 122}, {0x40000045, 111}, {0x40000052, 126}, {0x40000059, 83},
      {0x40000061, 92}, {0x400000E2, 55},  {0x400000E7, 61}};
  for (auto [code, vk] : keys) {
    EXPECT_TRUE(NXEventSimulator::keyboardWithKey(code, true, false)) << code;
    ASSERT_EQ(sink_.events.size(), 1u);
    EXPECT_EQ(sink_.events[0].keyCode, vk) << code;
    EXPECT_EQ(sink_.events[0].flags, 0u);
    sink_.events.clear();
  }
  EXPECT_FALSE(NXEventSimulator::keyboardWithKey('A', true, false));
  EXPECT_FALSE(NXEventSimulator::keyboardWithKey(0x40001000, true, false));
  EXPECT_TRUE(take().empty());
  // Caps Lock toggles on presses only; the application key is a right button.
  EXPECT_TRUE(NXEventSimulator::keyboardWithKey(0x40000039, true, false));
  EXPECT_FALSE(NXEventSimulator::keyboardWithKey(0x40000039, false, false));
  EXPECT_TRUE(NXEventSimulator::keyboardWithKey(0x40000039, true, false));
  EXPECT_TRUE(NXEventSimulator::keyboardWithKey(0x40000065, true, false));
  EXPECT_EQ(take(), (Lines{"key 57 down", "key 57 up", "right-down 800,500"}));
}

TEST(ActiveApplicationTest, OnlyTheActiveApplicationsIdentifierCounts) {
  using Apps = std::vector<input::RunningApplication>;
  const struct {
    Apps apps;
    bool presentation, office;
  } cases[] = {
      {{}, false, false},
      {{{"com.apple.iWork.Keynote", true}}, true, false},
      {{{"com.microsoft.Powerpoint", true}}, true, true},
      {{{"com.microsoft.Word", true}, {"com.apple.iWork.Keynote", false}}, false, true},
      {{{"com.microsoft.Excel", true}}, false, true},
      {{{"com.microsoft.powerpoint", true}}, false, false},  // exact identifiers only
      {{{"com.microsoft.Powerpoint", false}, {"org.example.editor", true}}, false, false},
  };
  for (const auto& c : cases) {
    input::Workspace::setSource([&] { return c.apps; });
    EXPECT_EQ(NXEventSimulator::isActivePPTOrKeynoteApp(), c.presentation) << c.apps.size();
    EXPECT_EQ(NXEventSimulator::isMicOfficeSoftWare(), c.office) << c.apps.size();
  }
  input::Workspace::setSource(nullptr);
  EXPECT_FALSE(NXEventSimulator::isMicOfficeSoftWare());
}

// Without a source of its own the workspace is the desktop's: the window
// manager's client windows and its active one, or the input focus without a
// window manager. The test plays the window manager on Xvfb.
TEST(ActiveApplicationTest, TheDesktopsActiveWindowNamesTheApplication) {
  input::testing::XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  input::testing::ScopedDisplayEnv env(server.display());
  input::Workspace::setSource(nullptr);
  Display* d = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(d);
  const Window root = DefaultRootWindow(d);
  auto window = [&] {
    const Window w = XCreateSimpleWindow(d, root, 0, 0, 50, 50, 0, 0, 0);
    XMapWindow(d, w);
    return w;
  };
  auto setClass = [&](Window w, const std::string& cls) {
    const std::string hint = "instance" + std::string(1, '\0') + cls + std::string(1, '\0');
    XChangeProperty(d, w, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hint.data()), int(hint.size()));
  };
  const Window slides = window(), editor = window(), keynote = window();
  const std::string appId = "com.microsoft.Powerpoint";
  XChangeProperty(d, slides, XInternAtom(d, "_GTK_APPLICATION_ID", False),
                  XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(appId.data()), int(appId.size()));
  setClass(slides, "soffice");  // the application id goes first
  setClass(editor, "org.example.Editor");
  setClass(keynote, "com.apple.iWork.Keynote");
  const Window inner = XCreateSimpleWindow(d, keynote, 0, 0, 10, 10, 0, 0, 0);
  XMapWindow(d, inner);
  const Atom clients = XInternAtom(d, "_NET_CLIENT_LIST", False);
  const Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  const long list[] = {long(slides), long(editor)};
  XChangeProperty(d, root, clients, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(list), 2);
  auto activate = [&](Window w) {
    const long id = long(w);
    XChangeProperty(d, root, active, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&id), 1);
    XSync(d, False);
  };
  activate(slides);
  EXPECT_TRUE(NXEventSimulator::isActivePPTOrKeynoteApp());
  EXPECT_TRUE(NXEventSimulator::isMicOfficeSoftWare());
  activate(editor);
  EXPECT_FALSE(NXEventSimulator::isActivePPTOrKeynoteApp());
  EXPECT_FALSE(NXEventSimulator::isMicOfficeSoftWare());
  // No window manager: the top-level window that holds the input focus.
  XDeleteProperty(d, root, clients);
  XDeleteProperty(d, root, active);
  XSetInputFocus(d, inner, RevertToParent, CurrentTime);
  XSync(d, False);
  EXPECT_TRUE(NXEventSimulator::isActivePPTOrKeynoteApp());
  EXPECT_FALSE(NXEventSimulator::isMicOfficeSoftWare());
  XCloseDisplay(d);
  // The desktop's source goes before its display does.
  input::Workspace::setSource(nullptr);
}

// Without a sink of its own the simulator posts real input to the desktop.
TEST(EventSimulatorDesktopTest, WithoutASinkTheInputReachesTheDisplay) {
  input::testing::XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  input::testing::ScopedDisplayEnv env(server.display());
  NXEventSimulator::reset();
  NXEventSimulator::setSink(nullptr);
  NXEventSimulator::mouseLeftButtonMovedAtPoint({123, 77});
  NXEventSimulator::mouseLeftButtonDownAtPoint({200, 100});
  Display* d = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(d);
  bool pressed = false;
  for (int i = 0; i < 100 && !pressed; ++i) {
    Window root, child;
    int rx = 0, ry = 0, wx, wy;
    unsigned mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
    pressed = rx == 200 && ry == 100 && (mask & Button1Mask);
    if (!pressed) usleep(10000);
  }
  EXPECT_TRUE(pressed);
  NXEventSimulator::mouseLeftButtonUpAtPoint({200, 100});
  XCloseDisplay(d);
  // The desktop's sink goes before its display does.
  NXEventSimulator::reset();
}

TEST_F(EventSimulatorTest, PeerAmountsFitTheirWheels) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(NXEventSimulator::scrollPixels(nan), 0u);
  EXPECT_EQ(NXEventSimulator::scrollPixels(-12.9), 12u);
  EXPECT_EQ(NXEventSimulator::scrollPixels(1e30), 2147483647u);
  NXEventSimulator::mouseScrollUpPixel(NXEventSimulator::scrollPixels(1e30));
  NXEventSimulator::mouseScrollDownPixel(NXEventSimulator::scrollPixels(-1e30));
  NXEventSimulator::mouseWheelScrollXPixel(0, std::numeric_limits<int32_t>::min());
  const Lines got = take();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], "scroll px 2147483647");  // up stays up
  EXPECT_EQ(got[1], "scroll px -2147483647");
}

}  // namespace
}  // namespace casting
