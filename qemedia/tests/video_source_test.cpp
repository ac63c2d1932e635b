#include "qemedia/plugin/video_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/input/testing/xvfb_server.h"
#include "qemedia/tests/log_capture.h"

// After gtest: Xlib's macros clash with its names.
#include <X11/Xlib.h>

namespace qemedia {
namespace {

using Bytes = std::vector<uint8_t>;

struct FakeDesktop : screen::Desktop {
  std::vector<screen::Rect> list;
  std::optional<screen::Rect> main;
  std::optional<screen::Image> image;
  std::optional<screen::Cursor> cursor;
  screen::Point pointer;
  std::vector<screen::Rect> screens() override { return list; }
  std::optional<screen::Rect> mainScreen() override { return main; }
  std::optional<screen::Image> capture(int, int, int, int) override { return image; }
  std::optional<screen::Cursor> currentCursor() override { return cursor; }
  screen::Point mouseLocation() override { return pointer; }
};

// A 2 × 2 cursor: opaque white, half-transparent red, transparent, opaque black.
screen::Cursor smallCursor() {
  screen::Cursor c;
  c.width = c.height = 2;
  c.pixelWidth = 2;
  c.bgra = {255, 255, 255, 255, 0, 0, 128, 128, 9, 9, 9, 0, 0, 0, 0, 255};
  return c;
}

TEST(VideoSourceTest, ThePrimaryDisplayIsLockedAtItsPointSize) {
  testing::LogCapture log;
  FakeDesktop desktop;
  VideoSource source(&desktop, nullptr);
  EXPECT_EQ(source.lockScreen(), 19);
  EXPECT_EQ(log.count("[e]monitor not detected!"), 1u);
  // Without a display at (0, 0) the main screen is taken.
  desktop.main = screen::Rect{1440, 0, 800, 600};
  desktop.list = {{1440, 0, 800, 600}, {-1024, 0, 1024, 768}};
  EXPECT_EQ(source.lockScreen(), 0);
  EXPECT_EQ(source.width(), 800);
  EXPECT_EQ(source.height(), 600);
  EXPECT_TRUE(log.has("[i]monitor size %ux%u", 800u, 600u));
  desktop.list = {{1440, 0, 800, 600}, {0.5, 0.25, 1440.7, 900.9}};
  EXPECT_EQ(source.lockScreen(), 0);
  EXPECT_EQ(source.width(), 1441);
  EXPECT_EQ(source.height(), 901);
  EXPECT_TRUE(log.has("[i]monitor size %ux%u", 1441u, 901u));
  EXPECT_EQ(source.grab().size, 1441u * 901 * 4);
}

TEST(VideoSourceTest, CursorsBlendByAlphaAndClipAtTheEdges) {
  struct Case {
    const char* name;
    screen::Point pointer;
    std::vector<std::pair<int, int>> touched;  // screen pixels that change
  };
  // Screen 4 × 3; pointer y counts up from the bottom.
  const std::vector<Case> cases = {
      {"inside", {1, 2}, {{1, 1}, {2, 1}, {2, 2}}},
      {"off the left", {-1, 2}, {{0, 1}, {0, 2}}},
      {"half off the bottom", {0, 1}, {{0, 2}, {1, 2}}},
      {"below the screen", {3, 0}, {}},
      {"off the top right", {3, 4}, {}},
  };
  for (const auto& c : cases) {
    Bytes buffer(4 * 3 * 4, 100);
    VideoSource::paintCursor(buffer, 4, 3, smallCursor(), c.pointer);
    std::vector<std::pair<int, int>> touched;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x)
        if (buffer[(y * 4 + x) * 4] != 100 || buffer[(y * 4 + x) * 4 + 2] != 100)
          touched.push_back({x, y});
    EXPECT_EQ(touched, c.touched) << c.name;
  }
  Bytes buffer(4 * 3 * 4, 100);
  VideoSource::paintCursor(buffer, 4, 3, smallCursor(), {1, 2});
  const uint8_t* white = &buffer[(1 * 4 + 1) * 4];
  EXPECT_EQ(white[0], 100 + (255 * 155) / 256);  // 255/256 of the way
  const uint8_t* red = &buffer[(1 * 4 + 2) * 4];
  EXPECT_EQ(red[2], 100 + (128 * 28) / 256);
  EXPECT_EQ(red[0], 100 + (128 * -100) / 256);  // truncated toward zero
  EXPECT_EQ(red[3], 100);                       // the fourth byte stays
  const uint8_t* clear = &buffer[(2 * 4 + 1) * 4];
  EXPECT_EQ(clear[0], 100);
}

TEST(VideoSourceTest, LongerRowsAreCopiedByStrideAndNoImageKeepsThePicture) {
  FakeDesktop desktop;
  desktop.main = screen::Rect{0, 0, 2, 2};
  desktop.list = {*desktop.main};
  screen::Image image;
  image.width = image.height = 2;
  image.bytesPerRow = 12;  // one pixel of padding a row
  image.bytes = {1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 0, 3, 3, 3, 3, 4, 4, 4, 4, 0, 0, 0, 0};
  desktop.image = image;
  VideoSource source(&desktop, nullptr);
  ASSERT_EQ(source.lockScreen(), 0);
  auto g = source.grab();
  ASSERT_EQ(g.size, 16u);
  EXPECT_EQ(Bytes(g.data, g.data + 16), (Bytes{1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4}));
  desktop.image.reset();
  g = source.grab();
  EXPECT_EQ(g.data[8], 3);
}

TEST(VideoSourceTest, ControlOnlyWhileAllowed) {
  testing::LogCapture log;
  FakeDesktop desktop;
  input::RecordingInputSink sink;
  VideoSource source(&desktop, &sink);
  source.injectKey(0xFF0D, true);
  source.injectMouse(1, 1, 0);
  EXPECT_TRUE(sink.events.empty());
  EXPECT_EQ(log.count("[i][sharer] got key event: %u, %u"), 0u);
  source.setControl(true);
  source.injectMouse(5, 5, 1);
  source.injectKey(0xFFE1, true);
  // Logged without the key, which is what the viewer typed.
  EXPECT_TRUE(log.has("[i][sharer] got key event: %u, %u", 0u, 1u));
  EXPECT_FALSE(log.has("[i][sharer] got key event: %u, %u", 0xFFE1u, 1u));
  source.releaseInput();  // keys up, then the button
  ASSERT_EQ(sink.events.size(), 4u);
  EXPECT_EQ(sink.events[2].keyCode, 56);
  EXPECT_FALSE(sink.events[2].keyDown);
  EXPECT_EQ(sink.events[3].type, 2);
  source.setControl(false);
  source.injectMouse(7, 7, 0);
  EXPECT_EQ(sink.events.size(), 4u);

  // Going away while control is on lets go of what is held: keys, then buttons.
  input::RecordingInputSink held;
  {
    VideoSource leaving(&desktop, &held);
    leaving.setControl(true);
    leaving.injectMouse(5, 5, 1);
    leaving.injectKey(0xFFE1, true);
  }
  ASSERT_EQ(held.events.size(), 4u);
  EXPECT_EQ(held.events[2].keyCode, 56);
  EXPECT_FALSE(held.events[2].keyDown);
  EXPECT_EQ(held.events[3].type, 2);
}

TEST(VideoSourceTest, TheX11DesktopGivesTheRootWithTheCursorIn) {
  input::testing::XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  Display* d = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(d);
  const int s = DefaultScreen(d);
  XSetWindowBackground(d, DefaultRootWindow(d), 0x204080);
  XClearWindow(d, DefaultRootWindow(d));
  XWarpPointer(d, 0, DefaultRootWindow(d), 0, 0, 0, 0, 300, 200);
  XSync(d, False);
  auto desktop = screen::makeX11Desktop(server.display().c_str());
  ASSERT_TRUE(desktop);
  VideoSource source(desktop.get(), nullptr);
  ASSERT_EQ(source.lockScreen(), 0);
  EXPECT_EQ(source.width(), DisplayWidth(d, s));
  EXPECT_EQ(source.height(), 480);
  const auto g = source.grab();
  ASSERT_EQ(g.size, 640u * 480 * 4);
  // Far from the pointer: the root's colour (blue, green, red).
  const uint8_t* far = g.data + (10 * 640 + 10) * 4;
  EXPECT_EQ(far[0], 0x80);
  EXPECT_EQ(far[1], 0x40);
  EXPECT_EQ(far[2], 0x20);
  // Around the pointer the cursor's pixels differ from the background.
  const auto cursor = desktop->currentCursor();
  ASSERT_TRUE(cursor);
  int changed = 0;
  for (int y = 180; y < 220; ++y)
    for (int x = 280; x < 320; ++x) {
      const uint8_t* p = g.data + (y * 640 + x) * 4;
      if (p[0] != 0x80 || p[1] != 0x40 || p[2] != 0x20) ++changed;
    }
  EXPECT_GT(changed, 10);
  // The whole picture: the background with the cursor blended in at the
  // pointer less its hot spot.
  const int x0 = 300 - int(cursor->hotX), y0 = 200 - int(cursor->hotY);
  const int cw = int(cursor->width), ch = int(cursor->height);
  int wrong = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      uint8_t want[3] = {0x80, 0x40, 0x20};
      if (x >= x0 && x < x0 + cw && y >= y0 && y < y0 + ch) {
        const uint8_t* c = &cursor->bgra[size_t((y - y0) * cw + (x - x0)) * 4];
        for (int k = 0; k < 3 && c[3]; ++k)
          want[k] = uint8_t(want[k] + c[3] * (c[k] - want[k]) / 256);
      }
      const uint8_t* p = g.data + (y * 640 + x) * 4;
      wrong += p[0] != want[0] || p[1] != want[1] || p[2] != want[2];
    }
  EXPECT_EQ(wrong, 0);
  const auto at = desktop->mouseLocation();
  EXPECT_EQ(at.x, 300);
  EXPECT_EQ(at.y, 480 - 200);
  XCloseDisplay(d);
}

}  // namespace
}  // namespace qemedia
