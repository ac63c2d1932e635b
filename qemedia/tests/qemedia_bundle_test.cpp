// The bundle as a browser loads it: pages embed "application/x-qemedia",
// call its script object and get "onEventNotify", against the media server
// on loopback and, for sharing, a real X display.
#include <gtest/gtest.h>
#include <rfb/rfbclient.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstdlib>

#include "platform/input/testing/xvfb_server.h"
#include "platform/keyboard/event_monitor.h"
#include "platform/keyboard/keyboard_layout.h"
#include "platform/npapi/display_layer.h"
#include "platform/npapi/testing/browser_harness.h"
#include "platform/screen/desktop.h"
#include "qemedia/plugin/video_source.h"
#include "qemedia/test_tools/media_server.h"
#include "qemedia/tests/rfb_test_decoder.h"
// Last: Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qemedia {
namespace {

using namespace std::chrono_literals;
using npapi::testing::Browser;
using npapi::testing::Page;
using npapi::testing::ScriptValue;
constexpr const char* kMime = "application/x-qemedia";

// Saved for looking at when QEMEDIA_PICTURES names a folder.
void save(const std::string& name, const uint8_t* bgra, int width, int height) {
  const char* dir = std::getenv("QEMEDIA_PICTURES");
  if (!dir) return;
  std::vector<uint8_t> rgba(size_t(width) * height * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = bgra[i + 2];
    rgba[i + 1] = bgra[i + 1];
    rgba[i + 2] = bgra[i];
    rgba[i + 3] = 255;
  }
  stbi_write_png((std::string(dir) + "/" + name + ".png").c_str(), width, height, 4, rgba.data(),
                 width * 4);
}

// Pixels (colour channels) further apart than JPEG's loss allows.
int differing(const uint8_t* a, const uint8_t* b, size_t bytes, int tolerance = 48) {
  int off = 0;
  for (size_t i = 0; i < bytes; i += 4)
    for (int k = 0; k < 3; ++k)
      if (std::abs(int(a[i + k]) - int(b[i + k])) > tolerance) {
        ++off;
        break;
      }
  return off;
}

// Key and pointer commands among the packets from `from` on: directed or
// broadcast packets whose command (after the 24-byte header and the 8-byte
// target) is 4 or 5.
int inputCommands(const std::vector<testing::Bytes>& packets, size_t from) {
  int n = 0;
  for (size_t i = from; i < packets.size(); ++i)
    if (packets[i].size() > 32 && (packets[i][4] == 1 || packets[i][4] == 2) &&
        (packets[i][32] == 4 || packets[i][32] == 5))
      ++n;
  return n;
}

class QemediaBundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestServerKeys::shared();  // the server keys' setting, before any connection
    const char* display = std::getenv("DISPLAY");
    savedDisplay_ = display ? display : "";
    hadDisplay_ = display != nullptr;
  }
  void TearDown() override {
    if (hadDisplay_)
      setenv("DISPLAY", savedDisplay_.c_str(), 1);
    else
      unsetenv("DISPLAY");
  }
  static std::string address(const testing::MediaServer& server) {
    // Past 2^53: the page passes it as text.
    return std::to_string(server.channelAddress());
  }
  static std::vector<std::string> kinds(const Page& page) {
    std::vector<std::string> out;
    for (const auto& e : page.events())
      if (e.name == "onEventNotify" && !e.args.empty())
        out.push_back(std::get<std::string>(e.args[0]));
    return out;
  }
  std::string savedDisplay_;
  bool hadDisplay_ = false;
};

TEST_F(QemediaBundleTest, TheBundleNamesItselfAndStaysWindowed) {
  Browser browser(QEMEDIA_BUNDLE);
  auto page = browser.embed(kMime, {{"windowless", "true"}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->pluginName(), "qemedia");
  EXPECT_EQ(page->pluginDescription(), "Media plugin for Velacord");
  EXPECT_TRUE(page->windowed());
  auto other = browser.embed("application/x-other");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->pluginName(), "qemedia");
  EXPECT_EQ(other->pluginDescription(), "");
  // Never scripted: it goes without a manager.
  EXPECT_FALSE(other->scripted());
  other.reset();
  EXPECT_TRUE(page->hasMethod("startShare"));
  EXPECT_FALSE(page->hasMethod("startshare"));
}

TEST_F(QemediaBundleTest, PageCallsAreCheckedAgainstTheDeclaredArguments) {
  Browser browser(QEMEDIA_BUNDLE);
  auto page = browser.embed(kMime);
  ASSERT_TRUE(page);
  struct Case {
    const char* method;
    std::vector<ScriptValue> args;
    bool ok;
    std::string exception;
  };
  const std::vector<Case> cases = {
      {"stop", {}, true, ""},
      {"stop", {1}, false, "wrong number of arguments: expected 0, got 1"},
      {"zoom", {0.0}, true, ""},
      {"zoom", {401}, true, ""},
      {"zoom", {"150"}, true, ""},
      {"zoom", {"big"}, false, "invalid argument 1: expected number"},
      {"mouseWheel", {-3, 2}, true, ""},
      {"mouseWheel", {300, 2}, false, "invalid argument 1: expected integer"},
      {"onNativeEvent", {"{\"a\":1}"}, true, ""},
      {"startView", {1, "x", 2, 3}, false, "invalid argument 2: expected unsigned integer"},
      {"startView", {-1, "1", 2, 3}, false, "invalid argument 1: expected unsigned integer"},
      {"startView", {1.5, "1", 2, 3}, false, "invalid argument 1: expected unsigned integer"},
      {"startShare", {"", 1, "1", 2}, false, "wrong number of arguments: expected 5, got 4"},
      {"nothing", {}, false, "no such method: nothing"},
  };
  for (const auto& c : cases) {
    const auto r = page->call(c.method, c.args);
    EXPECT_EQ(r.ok, c.ok) << c.method;
    EXPECT_EQ(r.exception, c.exception) << c.method;
    if (c.ok && std::string(c.method) != "onNativeEvent")
      EXPECT_EQ(r.value, ScriptValue(0)) << c.method;
  }
}

TEST_F(QemediaBundleTest, StartsWithoutAScreenOrAWindowFailAndNothingRuns) {
  unsetenv("DISPLAY");
  testing::MediaServer server;
  Browser browser(QEMEDIA_BUNDLE);
  auto page = browser.embed(kMime);
  ASSERT_TRUE(page);
  ASSERT_TRUE(page->listen("onEventNotify"));
  // No screen: 19. No window: 12.
  EXPECT_EQ(page->call("startShare", {"", 5, address(server), 1, 1}).value, ScriptValue(19));
  EXPECT_EQ(page->call("startView", {5, address(server), 2, 1}).value, ScriptValue(12));
  browser.runFor(100ms);
  EXPECT_TRUE(page->events().empty());
  EXPECT_EQ(server.connections(), 0u);
  EXPECT_EQ(page->call("stop").value, ScriptValue(0));
}

TEST_F(QemediaBundleTest, AViewWithoutASharerIdReportsSharerZeroAndIgnoresLocalInput) {
  testing::MediaServer server;
  Browser browser(QEMEDIA_BUNDLE);
  auto page = browser.embed(kMime);
  ASSERT_TRUE(page);
  ASSERT_TRUE(page->listen("onEventNotify"));
  ASSERT_EQ(page->setWindow(320, 240), NPERR_NO_ERROR);
  ASSERT_EQ(page->call("startView", {9, address(server), 2, 0}).value, ScriptValue(0));
  ASSERT_TRUE(
      browser.runUntil([&] { return page->eventTexts("onEventNotify", "sharer").size() >= 1; }));
  EXPECT_EQ(page->eventTexts("onEventNotify", "status"),
            (std::vector<std::string>{"{\"status\": 1}", "{\"status\": 4}"}));
  EXPECT_EQ(page->eventTexts("onEventNotify", "sharer"),
            (std::vector<std::string>{"{\"id\": \"0\"}"}));
  // The display layer sits under the root layer and follows its size.
  const ca::Layer* root = page->rootLayer();
  ASSERT_TRUE(root);
  ASSERT_EQ(root->sublayers().size(), 1u);
  EXPECT_EQ(root->sublayers()[0]->frame, (ca::Rect{0, 0, 320, 240}));
  EXPECT_EQ(root->sublayers()[0]->backgroundColor, "kCGColorBlack");
  page->setWindow(400, 300);
  EXPECT_EQ(root->sublayers()[0]->frame, (ca::Rect{0, 0, 400, 300}));
  // Capture is off for this view: a click sends nothing to the server.
  ASSERT_TRUE(server.waitHandshake(0));
  const size_t before = server.packets(0).size();
  page->sendEvent(npapi::testing::mouseEvent(NPCocoaEventMouseDown, 10, 10));
  page->sendEvent(npapi::testing::keyEvent(NPCocoaEventKeyDown, 0));
  browser.runFor(200ms);
  EXPECT_EQ(inputCommands(server.packets(0), before), 0);
  EXPECT_EQ(page->call("stop").value, ScriptValue(0));
  ASSERT_TRUE(
      browser.runUntil([&] { return page->eventTexts("onEventNotify", "status").size() >= 3; }));
  EXPECT_EQ(page->eventTexts("onEventNotify", "status").back(), "{\"status\": 6}");
  // A later view with a sharer keeps the capture of the first: still off.
  ASSERT_EQ(page->call("startView", {9, address(server), 2, 5}).value, ScriptValue(0));
  // Its display is a new layer over the first one, at the plug-in's size.
  ASSERT_EQ(root->sublayers().size(), 2u);
  EXPECT_EQ(root->sublayers()[1]->frame, (ca::Rect{0, 0, 400, 300}));
  EXPECT_EQ(root->sublayers()[1]->backgroundColor, "kCGColorBlack");
  ASSERT_TRUE(server.waitHandshake(1));
  page->sendEvent(npapi::testing::focusEvent(true));
  page->sendEvent(npapi::testing::mouseEvent(NPCocoaEventMouseDown, 12, 10));
  page->sendEvent(npapi::testing::keyEvent(NPCocoaEventKeyDown, 1));
  browser.runFor(200ms);
  EXPECT_EQ(inputCommands(server.packets(1), 0), 0);
  // The element leaves the page while it views: the conference ends with it.
  page.reset();
  browser.runFor(50ms);
}

// Draws a pattern on the root: four coloured blocks and a gradient on a grey ground.
void drawPattern(Display* d) {
  const Window root = DefaultRootWindow(d);
  XSetWindowBackground(d, root, 0x808080);
  XClearWindow(d, root);
  GC gc = XCreateGC(d, root, 0, nullptr);
  const unsigned long colours[] = {0xE02020, 0x20C040, 0x2040E0, 0xF0F0F0};
  for (int i = 0; i < 4; ++i) {
    XSetForeground(d, gc, colours[i]);
    XFillRectangle(d, root, gc, 40 + i * 140, 40 + (i % 2) * 200, 120, 160);
  }
  // A gradient band, which the encoder sends lossy.
  for (int x = 0; x < 640; ++x) {
    XSetForeground(
        d, gc,
        (unsigned long)(x * 255 / 639) << 16 | (unsigned long)(255 - x * 255 / 639) << 8 | 0x60);
    XDrawLine(d, root, gc, x, 420, x, 470);
  }
  XFreeGC(d, gc);
  XWarpPointer(d, None, root, 0, 0, 0, 0, 500, 120);
  XSync(d, False);
}

TEST_F(QemediaBundleTest, APageSharesTheScreenAnotherViewsItAndControlsTheSharer) {
  input::testing::XvfbServer xvfb("640x480x24");
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  Display* d = XOpenDisplay(xvfb.display().c_str());
  ASSERT_TRUE(d);
  drawPattern(d);
  testing::MediaServer server;
  const uint16_t bridge = server.startRfbBridge(640, 480);

  // The browser's own display, apart from the shared one, shows the pages.
  input::testing::XvfbServer browserDisplay("800x600x24");
  ASSERT_FALSE(browserDisplay.display().empty());
  Browser::Options options;
  options.display = browserDisplay.display();
  Browser browser(QEMEDIA_BUNDLE, options);
  auto sharer = browser.embed(kMime);
  auto viewer = browser.embed(kMime);
  ASSERT_TRUE(sharer && viewer);
  ASSERT_TRUE(sharer->listen("onEventNotify"));
  ASSERT_TRUE(viewer->listen("onEventNotify"));
  sharer->setWindow(640, 480);
  viewer->setWindow(640, 480);

  ASSERT_EQ(sharer->call("startShare", {"", 7, address(server), 1, 1}).value, ScriptValue(0));
  ASSERT_TRUE(
      browser.runUntil([&] { return sharer->eventTexts("onEventNotify", "sharer").size() == 1; }));
  EXPECT_EQ(sharer->eventTexts("onEventNotify", "status"),
            (std::vector<std::string>{"{\"status\": 1}", "{\"status\": 3}"}));
  EXPECT_EQ(kinds(*sharer), (std::vector<std::string>{"status", "status", "sharer"}));
  EXPECT_EQ(sharer->eventTexts("onEventNotify", "sharer"),
            (std::vector<std::string>{"{\"id\": \"1\"}"}));
  // A second start while sharing is refused and leaves the share running.
  EXPECT_EQ(sharer->call("startShare", {"", 7, address(server), 1, 1}).value, ScriptValue(22));

  // A VNC client on the server's bridge, in the sharer's pixel format.
  rfbClient* vnc = rfbGetClient(8, 3, 4);
  vnc->format.redShift = 16;
  vnc->format.greenShift = 8;
  vnc->format.blueShift = 0;
  free(vnc->serverHost);
  vnc->serverHost = strdup("127.0.0.1");
  vnc->serverPort = bridge;
  rfbClientLog = rfbClientErr = testing::quietClientLog;
  ASSERT_TRUE(rfbInitClient(vnc, nullptr, nullptr));

  ASSERT_EQ(viewer->call("startView", {7, address(server), 2, 1}).value, ScriptValue(0));
  const ca::Layer* root = viewer->rootLayer();
  ASSERT_TRUE(root);
  ASSERT_TRUE(browser.runUntil([&] { return root->displayedPicture() != nullptr; }, 20s));
  EXPECT_EQ(viewer->eventTexts("onEventNotify", "status").back(), "{\"status\": 4}");
  // "sharer" right after "status" 4, "screen" with the first frame.
  EXPECT_EQ(kinds(*viewer), (std::vector<std::string>{"status", "status", "sharer", "screen"}));
  EXPECT_EQ(viewer->eventTexts("onEventNotify", "status"),
            (std::vector<std::string>{"{\"status\": 1}", "{\"status\": 4}"}));
  EXPECT_EQ(viewer->eventTexts("onEventNotify", "sharer"),
            (std::vector<std::string>{"{\"id\": \"1\"}"}));
  EXPECT_EQ(viewer->eventTexts("onEventNotify", "screen"),
            (std::vector<std::string>{"{\"width\": 640, \"height\":480}"}));

  // The picture: the X root with the cursor painted in, as the sharer grabs it.
  auto desktop = screen::makeX11Desktop(xvfb.display().c_str());
  VideoSource reference(desktop.get(), nullptr);
  ASSERT_EQ(reference.lockScreen(), 0);
  const auto expected = reference.grab();
  const ca::Picture* picture = root->displayedPicture();
  ASSERT_EQ(picture->width, 640);
  ASSERT_EQ(picture->height, 480);
  save("viewer", picture->bgra.data(), 640, 480);
  save("root", expected.data, 640, 480);
  EXPECT_LT(differing(picture->bgra.data(), expected.data, expected.size), 640 * 480 / 200);
  const uint8_t* red = &picture->bgra[(100 * 640 + 100) * 4];
  EXPECT_NEAR(red[2], 0xE0, 24);
  EXPECT_NEAR(red[1], 0x20, 24);
  // Around the pointer the cursor shows.
  int cursorPixels = 0;
  for (int y = 120; y < 136; ++y)
    for (int x = 500; x < 512; ++x)
      if (std::abs(int(picture->bgra[(y * 640 + x) * 4]) - 0x80) > 40) ++cursorPixels;
  EXPECT_GT(cursorPixels, 10);

  // The browser shows the picture in the viewer page's window.
  browser.runFor(50ms);
  Display* shown = XOpenDisplay(browserDisplay.display().c_str());
  ASSERT_TRUE(shown);
  XImage* window = XGetImage(shown, viewer->xWindow(), 0, 0, 640, 480, AllPlanes, ZPixmap);
  ASSERT_TRUE(window);
  std::vector<uint8_t> windowPixels(640 * 480 * 4);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const unsigned long p = XGetPixel(window, x, y);
      uint8_t* o = &windowPixels[(size_t(y) * 640 + x) * 4];
      o[0] = p & 0xFF;
      o[1] = (p >> 8) & 0xFF;
      o[2] = (p >> 16) & 0xFF;
      o[3] = 255;
    }
  XDestroyImage(window);
  XCloseDisplay(shown);
  save("browser_window", windowPixels.data(), 640, 480);
  EXPECT_EQ(differing(windowPixels.data(), picture->bgra.data(), windowPixels.size(), 0), 0);

  // The VNC client sees the same screen.
  ASSERT_TRUE(browser.runUntil([&] { return WaitForMessage(vnc, 1000) > 0; }, 20s));
  ASSERT_TRUE(HandleRFBServerMessage(vnc));
  EXPECT_EQ(vnc->width, 640);
  save("vnc", vnc->frameBuffer, 640, 480);
  EXPECT_LT(differing(vnc->frameBuffer, expected.data, expected.size), 640 * 480 / 200);
  free(vnc->frameBuffer);  // the client's own allocation, not freed by the clean-up
  vnc->frameBuffer = nullptr;
  cleanupRfbClient(vnc);

  // Later grabs follow the screen: a block drawn now reaches the viewer.
  {
    GC gc = XCreateGC(d, DefaultRootWindow(d), 0, nullptr);
    XSetForeground(d, gc, 0x20C0C0);
    XFillRectangle(d, DefaultRootWindow(d), gc, 300, 300, 60, 40);
    XFreeGC(d, gc);
    XSync(d, False);
  }
  EXPECT_TRUE(browser.runUntil(
      [&] {
        const uint8_t* p = &root->displayedPicture()->bgra[(320 * 640 + 330) * 4];
        return std::abs(int(p[0]) - 0xC0) < 24 && std::abs(int(p[1]) - 0xC0) < 24 &&
               std::abs(int(p[2]) - 0x20) < 24;
      },
      20s));

  // Control: a window on the sharer's display gets the viewer's pointer and keys.
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 100, 100, 200, 200, 0, 0, 0xFFFFFF);
  XSelectInput(d, w, PointerMotionMask | KeyPressMask | KeyReleaseMask | ButtonPressMask);
  XMapWindow(d, w);
  XSync(d, False);
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  XSync(d, False);
  viewer->sendEvent(npapi::testing::focusEvent(true));
  viewer->sendEvent(npapi::testing::mouseEvent(NPCocoaEventMouseMoved, 150, 160));
  bool moved = false;
  std::string typed;
  bool optionP = false;
  auto poll = [&] {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == MotionNotify && e.xmotion.window == w && e.xmotion.x == 50 && e.xmotion.y == 60)
        moved = true;
      if (e.type == KeyPress) {
        char text[8] = {};
        KeySym sym = 0;
        if (XLookupString(&e.xkey, text, sizeof text - 1, &sym, nullptr) > 0) typed += text;
        if (XLookupKeysym(&e.xkey, 0) == XK_p && (e.xkey.state & Mod1Mask)) optionP = true;
      }
    }
  };
  EXPECT_TRUE(browser.runUntil(
      [&] {
        poll();
        return moved;
      },
      10s));
  // A modifier through the system's modifier monitor, then a key with it held.
  auto typeWith = [&](uint16_t modifier, uint64_t flag, uint16_t key) {
    keyboard::setPhysicalKey(modifier, true);
    keyboard::postSystemEvent({keyboard::kEventTypeFlagsChanged, modifier, flag});
    viewer->sendEvent(npapi::testing::keyEvent(NPCocoaEventKeyDown, key));
    viewer->sendEvent(npapi::testing::keyEvent(NPCocoaEventKeyUp, key));
    keyboard::postSystemEvent({keyboard::kEventTypeFlagsChanged, modifier, 0});
    keyboard::setPhysicalKey(modifier, false);
  };
  typeWith(56, keyboard::kEventFlagShift, 0);  // "A"
  EXPECT_TRUE(browser.runUntil(
      [&] {
        poll();
        return !typed.empty();
      },
      10s));
  EXPECT_EQ(typed, "A");
  // Option+P is "π" on the viewer's layout: it goes as its legacy keysym and
  // comes out at the sharer as the same key with option.
  typeWith(58, keyboard::kEventFlagOption, 35);
  EXPECT_TRUE(browser.runUntil(
      [&] {
        poll();
        return optionP;
      },
      10s));
  EXPECT_GE(inputCommands(server.packets(1), 0), 3);  // the move, shift and "a"

  // A key held when the plug-in loses focus is released at the sharer; the
  // right button, pressed where the pointer went, is the sharer's button 3.
  auto seen = [&](auto match) {
    return browser.runUntil(
        [&] {
          while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (match(e)) return true;
          }
          return false;
        },
        10s);
  };
  viewer->sendEvent(npapi::testing::keyEvent(NPCocoaEventKeyDown, 2));  // "d"
  EXPECT_TRUE(seen([](const XEvent& e) {
    return e.type == KeyPress && XLookupKeysym(const_cast<XKeyEvent*>(&e.xkey), 0) == XK_d;
  }));
  viewer->sendEvent(npapi::testing::focusEvent(false));
  EXPECT_TRUE(seen([](const XEvent& e) {
    return e.type == KeyRelease && XLookupKeysym(const_cast<XKeyEvent*>(&e.xkey), 0) == XK_d;
  }));
  viewer->sendEvent(npapi::testing::focusEvent(true));
  viewer->sendEvent(npapi::testing::mouseEvent(NPCocoaEventMouseMoved, 160, 170));
  viewer->sendEvent(npapi::testing::mouseEvent(NPCocoaEventMouseDown, 160, 170, 1));
  EXPECT_TRUE(seen([&](const XEvent& e) {
    return e.type == ButtonPress && e.xbutton.window == w && e.xbutton.button == 3 &&
           e.xbutton.x == 60 && e.xbutton.y == 70;
  }));
  viewer->sendEvent(npapi::testing::mouseEvent(NPCocoaEventMouseUp, 160, 170, 1));

  // The page's zoom maps the pointer back to the sharer's pixels.
  EXPECT_EQ(viewer->call("zoom", {200}).value, ScriptValue(0));
  viewer->sendEvent(npapi::testing::mouseEvent(NPCocoaEventMouseMoved, 240, 260));
  moved = false;
  auto movedTo = [&](int x, int y) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == MotionNotify && e.xmotion.window == w && e.xmotion.x == x && e.xmotion.y == y)
        return true;
    }
    return false;
  };
  EXPECT_TRUE(browser.runUntil([&] { return movedTo(20, 30); }, 10s));
  const int commands = inputCommands(server.packets(1), 0);
  EXPECT_EQ(viewer->call("mouseWheel", {0, -1}).value, ScriptValue(0));
  EXPECT_TRUE(browser.runUntil([&] { return inputCommands(server.packets(1), 0) > commands; }));

  // The sharer stops: the viewer shows nobody; a new share announces its size again.
  EXPECT_EQ(sharer->call("stop").value, ScriptValue(0));
  EXPECT_TRUE(browser.runUntil(
      [&] { return viewer->eventTexts("onEventNotify", "sharer").back() == "{\"id\": \"0\"}"; }));
  ASSERT_EQ(sharer->call("startShare", {"", 7, address(server), 1, 0}).value, ScriptValue(0));
  EXPECT_TRUE(browser.runUntil(
      [&] { return viewer->eventTexts("onEventNotify", "screen").size() == 2; }, 20s));
  EXPECT_EQ(viewer->eventTexts("onEventNotify", "sharer").back(), "{\"id\": \"1\"}");

  EXPECT_EQ(viewer->call("stop").value, ScriptValue(0));
  EXPECT_EQ(sharer->call("stop").value, ScriptValue(0));
  EXPECT_EQ(sharer->eventTexts("onEventNotify", "status").back(), "{\"status\": 6}");
  EXPECT_EQ(viewer->eventTexts("onEventNotify", "status").back(), "{\"status\": 6}");
  XCloseDisplay(d);
}

}  // namespace
}  // namespace qemedia
