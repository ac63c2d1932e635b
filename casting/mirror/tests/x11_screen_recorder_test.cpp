// The recorder's sources under Xvfb: one window through Composite with the
// cursor window over it, the last screen of two, and the display; the
// pictures are decoded as the box would.
#include "casting/mirror/x11_screen_recorder.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

#include "casting/mirror/audio_player.h"
#include "casting/mirror/tests/pulse_server.h"
#include "casting/session/cast_foundation_tool.h"
#include "casting/session/miv_log.h"
#include "casting/session/notification_center.h"
#include "casting/test_tools/box/box_video_decoder.h"
#include "platform/defaults/user_defaults.h"
#include "platform/input/testing/xvfb_server.h"

namespace casting {
namespace {

using std::chrono_literals::operator""ms;

// A plain top-level window of one colour, drawn by the server.
class TestWindow {
 public:
  TestWindow(const std::string& display, MVRect r, uint32_t colour) {
    c_ = xcb_connect(display.c_str(), nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    id_ = xcb_generate_id(c_);
    const uint32_t values[] = {colour};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, id_, screen->root, int16_t(r.x), int16_t(r.y),
                      uint16_t(r.width), uint16_t(r.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL, values);
    map();
  }
  ~TestWindow() { xcb_disconnect(c_); }
  int64_t id() const { return id_; }
  void map() {
    xcb_map_window(c_, id_);
    sync();
  }
  void unmap() {
    xcb_unmap_window(c_, id_);
    sync();
  }
  void paint(uint32_t colour) {
    const uint32_t values[] = {colour};
    xcb_change_window_attributes(c_, id_, XCB_CW_BACK_PIXEL, values);
    xcb_clear_area(c_, 0, id_, 0, 0, 0, 0);
    sync();
  }
  // A white square cursor of `side` pixels with its hot spot at the top left.
  void setWhiteCursor(uint16_t side) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    const xcb_pixmap_t bits = xcb_generate_id(c_);
    xcb_create_pixmap(c_, 1, bits, screen->root, side, side);
    const xcb_gcontext_t gc = xcb_generate_id(c_);
    const uint32_t one[] = {1};
    xcb_create_gc(c_, gc, bits, XCB_GC_FOREGROUND, one);
    const xcb_rectangle_t all{0, 0, side, side};
    xcb_poly_fill_rectangle(c_, bits, gc, 1, &all);
    const xcb_cursor_t cursor = xcb_generate_id(c_);
    xcb_create_cursor(c_, cursor, bits, bits, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0, 0, 0);
    const uint32_t values[] = {cursor};
    xcb_change_window_attributes(c_, id_, XCB_CW_CURSOR, values);
    xcb_free_cursor(c_, cursor);
    xcb_free_gc(c_, gc);
    xcb_free_pixmap(c_, bits);
    sync();
  }
  void warpPointer(int16_t x, int16_t y) {
    xcb_warp_pointer(c_, XCB_NONE, xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root, 0, 0, 0,
                     0, x, y);
    sync();
  }

 private:
  void sync() { free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
  xcb_connection_t* c_;
  xcb_window_t id_;
};

// What the recorder hands on, from its queues.
struct Received : NXScreenRecorderDelegate {
  void gotSpsPps(const std::vector<uint8_t>& sps, const std::vector<uint8_t>& pps,
                 MVSize size) override {
    std::lock_guard lock(mutex);
    sets = {{sps.begin() + 4, sps.end()}, {pps.begin() + 4, pps.end()}};
    recSize = size;
    ++spsCount;
  }
  void gotEncodedData(const std::vector<uint8_t>& data, bool) override {
    std::lock_guard lock(mutex);
    pictures.push_back(data);
  }
  size_t count() {
    std::lock_guard lock(mutex);
    return pictures.size();
  }
  MVSize size() {
    std::lock_guard lock(mutex);
    return recSize;
  }
  // Forgets what came so far: the next stream starts with its own key frame.
  void reset() {
    std::lock_guard lock(mutex);
    pictures.clear();
    recSize = {};
    spsCount = 0;
  }
  // The last picture, decoded from the start of the stream.
  std::optional<box::BoxPicture> lastPicture() {
    std::lock_guard lock(mutex);
    if (!spsCount) return std::nullopt;
    box::BoxVideoDecoder decoder;
    decoder.setParameterSets(sets);
    std::optional<box::BoxPicture> last;
    for (const auto& p : pictures)
      if (auto picture = decoder.decode(p)) last = std::move(picture);
    return last;
  }
  int parameterSets() {
    std::lock_guard lock(mutex);
    return spsCount;
  }
  std::mutex mutex;
  AvcParameterSets sets;
  MVSize recSize;
  int spsCount = 0;
  std::vector<std::vector<uint8_t>> pictures;
};

void expectColour(const box::BoxPicture& p, int x, int y, uint32_t want) {
  const auto rgb = p.rgbAt(x, y);
  EXPECT_NEAR(rgb[0], (want >> 16) & 0xFF, 24) << x << "," << y;
  EXPECT_NEAR(rgb[1], (want >> 8) & 0xFF, 24) << x << "," << y;
  EXPECT_NEAR(rgb[2], want & 0xFF, 24) << x << "," << y;
}

// The casting log's lines while it lives; they come from the capture threads too.
// The application's cursor image as it ships with the resources.
MVPixelBuffer shippedCursorImage() {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  MVPixelBuffer out;
  if (!png_image_begin_read_from_file(
          &image, VELACORD_CAST_RESOURCES "/office_cast_virtual_cursor.png"))
    return out;
  image.format = PNG_FORMAT_BGRA;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.stride = out.width * 4;
  out.bgra.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.bgra.data(), out.stride, nullptr)) out = {};
  return out;
}

class LogLines {
 public:
  LogLines() {
    MIVLog::redirectMIVLogToTarget([this](const std::string& line, unsigned) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    });
  }
  ~LogLines() { MIVLog::redirectMIVLogToTarget(nullptr); }
  // Whether one line holds the text and, when given, the second text too.
  bool has(const std::string& text, const std::string& also = "") {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos && line.find(also) != std::string::npos;
    });
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

class X11RecorderTest : public ::testing::Test {
 protected:
  // Ticks the main queue's timers while the recorder's queues work.
  bool waitFor(const std::function<bool()>& done, int ticks = 100) {
    for (int i = 0; i < ticks; ++i) {
      main_.advance(34ms);
      if (done()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return done();
  }

  dispatch::VirtualClock clock_;
  dispatch::Queue main_{"main", &clock_};
  dispatch::ScopedMainQueue scoped_{main_};
};

TEST_F(X11RecorderTest, ACoveredWindowShowsItsOwnContentWithTheCursorOverIt) {
  input::testing::XvfbServer xvfb;
  ASSERT_FALSE(xvfb.display().empty());
  TestWindow a(xvfb.display(), {50, 40, 200, 150}, 0xD02020);
  TestWindow b(xvfb.display(), {150, 100, 200, 150}, 0x2040E0);
  X11WindowServer server(xvfb.display());
  ASSERT_TRUE(server.connected());
  EXPECT_EQ(server.screens(), (std::vector<MVRect>{{0, 0, 640, 480}}));
  const auto windows = server.onScreenWindows();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].number, b.id());  // front first
  EXPECT_EQ(windows[1].number, a.id());
  EXPECT_EQ(windows[1].bounds, (MVRect{50, 40, 200, 150}));

  auto image = server.windowListImage({a.id()});
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, 200);
  ASSERT_EQ(image->height, 150);
  // Where b covers a on the screen, a's picture still shows a.
  const uint8_t* covered = image->bgra.data() + 140 * image->stride + 190 * 4;
  EXPECT_EQ(covered[2], 0xD0);
  EXPECT_EQ(covered[0], 0x20);

  const MVPixelBuffer arrow = shippedCursorImage();
  ASSERT_EQ(arrow.width, 10);
  ASSERT_EQ(arrow.height, 13);
  const int64_t cursor = server.createCursorWindow(arrow);
  ASSERT_NE(cursor, 0);
  server.moveWindow(cursor, 100, 80);
  image = server.windowListImage({cursor, a.id()});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 200);
  auto at = [&](int x, int y) { return image->bgra.data() + y * image->stride + x * 4; };
  EXPECT_EQ(at(50, 40)[0], 0);     // the arrow's outline
  EXPECT_EQ(at(51, 42)[0], 0xFF);  // its fill
  EXPECT_EQ(at(59, 40)[2], 0xD0);  // clear around it: the window shows through
  server.destroyWindow(cursor);

  a.unmap();
  EXPECT_FALSE(server.windowListImage({a.id()}));
  EXPECT_FALSE(server.windowListImage({0, 12345678}));
}

TEST_F(X11RecorderTest, WindowsFarApartMakeOnePictureOfTheirBounds) {
  input::testing::XvfbServer xvfb;
  ASSERT_FALSE(xvfb.display().empty());
  TestWindow near(xvfb.display(), {0, 0, 100, 60}, 0xD02020);
  TestWindow far(xvfb.display(), {9000, 0, 100, 60}, 0x2040E0);  // off the screen
  X11WindowServer server(xvfb.display());
  ASSERT_TRUE(server.connected());
  const auto image = server.windowListImage({far.id(), near.id()});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 9100);
  EXPECT_EQ(image->height, 60);
  auto at = [&](int x, int y) { return image->bgra.data() + y * image->stride + x * 4; };
  EXPECT_EQ(at(50, 30)[2], 0xD0);
  EXPECT_EQ(at(9050, 30)[0], 0xE0);
  EXPECT_EQ(at(4000, 30)[0], 0);  // between them: nothing
}

TEST_F(X11RecorderTest, AWindowIsCapturedWithTheCursorAndAClosedOneReportedOnce) {
  input::testing::XvfbServer xvfb;
  ASSERT_FALSE(xvfb.display().empty());
  TestWindow a(xvfb.display(), {40, 30, 320, 240}, 0xD02020);
  a.warpPointer(100, 100);
  std::vector<int64_t> reported;
  const auto token = NotificationCenter::defaultCenter().addObserver(
      kRecWindowGetEmptyDataNotification, [&](const std::string&, const defaults::Value& object) {
        reported.push_back(object.find("kCGWindowNumber")->intValue());
      });
  Received got;
  NXScreenRecorderX11 recorder(xvfb.display());
  recorder.delegate = &got;
  recorder.disableAudio = true;
  recorder.resourcePath = VELACORD_CAST_RESOURCES;
  recorder.startRecordOutputSize({0, 0}, a.id());
  EXPECT_EQ(recorder.maxOutputSize, (MVSize{1920, 1080}));  // a 0 × 0 size keeps it
  ASSERT_TRUE(waitFor([&] { return got.count() >= 3; }));
  EXPECT_EQ(got.size(), (MVSize{320, 240}));
  ASSERT_NE(recorder.cursorWindow(), 0);
  EXPECT_EQ(recorder.getRecWindowList(), (std::vector<int64_t>{recorder.cursorWindow(), a.id()}));
  auto picture = got.lastPicture();
  ASSERT_TRUE(picture);
  expectColour(*picture, 200, 200, 0xD02020);
  // The arrow sits at the pointer, 60 × 70 into the window: white inside.
  for (uint8_t v : picture->rgbAt(64, 77)) EXPECT_GT(v, 150);

  // While suspended the picture of the suspension stays.
  recorder.suspended = true;
  ASSERT_TRUE(waitFor([&] { return got.count() >= 6; }));
  a.paint(0x20C040);
  const size_t before = got.count();
  ASSERT_TRUE(waitFor([&] { return got.count() >= before + 3; }));
  expectColour(*got.lastPicture(), 200, 200, 0xD02020);
  recorder.suspended = false;
  const size_t live = got.count();
  ASSERT_TRUE(waitFor([&] { return got.count() >= live + 3; }));
  expectColour(*got.lastPicture(), 200, 200, 0x20C040);

  // Pointer outside the window: the cursor window is left out.
  a.warpPointer(500, 400);
  ASSERT_TRUE(waitFor([&] { return recorder.getRecWindowList().size() == 1; }));

  a.unmap();
  ASSERT_TRUE(waitFor([&] { return !reported.empty(); }));
  for (int i = 0; i < 10; ++i) waitFor([] { return false; }, 1);
  EXPECT_EQ(reported, std::vector<int64_t>{a.id()});
  // Captured again, then gone again: a fresh report.
  a.map();
  const size_t back = got.count();
  ASSERT_TRUE(waitFor([&] { return got.count() > back; }));
  a.unmap();
  ASSERT_TRUE(waitFor([&] { return reported.size() == 2; }));
  recorder.stop();
  EXPECT_EQ(recorder.cursorWindow(), 0);
  NotificationCenter::defaultCenter().removeObserver(token);

  // Without the application's cursor image there is no cursor window.
  a.map();
  a.warpPointer(100, 100);
  recorder.resourcePath = ::testing::TempDir() + "/no_resources_here";
  got.reset();
  recorder.startRecordOutputSize({0, 0}, a.id());
  ASSERT_TRUE(waitFor([&] { return got.count() >= 3; }));
  EXPECT_EQ(recorder.cursorWindow(), 0);
  EXPECT_EQ(recorder.getRecWindowList(), std::vector<int64_t>{a.id()});
  recorder.stop();
}

TEST_F(X11RecorderTest, WindowToDisplayAndBackStartsANewWindowLoop) {
  input::testing::XvfbServer xvfb;
  ASSERT_FALSE(xvfb.display().empty());
  TestWindow a(xvfb.display(), {10, 10, 200, 100}, 0x2040E0);
  TestWindow b(xvfb.display(), {300, 200, 120, 80}, 0x20C040);
  Received got;
  NXScreenRecorderX11 recorder(xvfb.display());
  recorder.delegate = &got;
  recorder.disableAudio = true;
  recorder.startRecordOutputSize({0, 0}, a.id());
  ASSERT_TRUE(waitFor([&] { return got.size() == MVSize{200, 100}; }));
  // One window to another: the running loop follows at its next pass.
  recorder.recScreenId = b.id();
  ASSERT_TRUE(waitFor([&] { return got.size() == MVSize{120, 80}; }));
  recorder.stop();
  got.reset();
  recorder.startRecordOutputSize({0, 0}, 0);
  ASSERT_TRUE(waitFor([&] { return got.size() == MVSize{640, 480}; }));
  recorder.stop();
  got.reset();
  recorder.startRecordOutputSize({0, 0}, a.id());
  ASSERT_TRUE(waitFor([&] { return got.size() == MVSize{200, 100} && got.count() >= 2; }));
  const auto picture = got.lastPicture();
  ASSERT_TRUE(picture);
  expectColour(*picture, 100, 50, 0x2040E0);
}

TEST_F(X11RecorderTest, TheLastOfTwoScreensIsCapturedByTimerAndASingleScreenByTheDisplay) {
  {
    input::testing::XvfbServer xvfb("640x480x24", "320x240x24");
    ASSERT_FALSE(xvfb.display().empty());
    Received got;
    NXScreenRecorderX11 recorder(xvfb.display());
    ASSERT_EQ(recorder.windowServer().screens().size(), 2u);
    recorder.delegate = &got;
    recorder.disableAudio = true;
    recorder.startRecordOutputSize({0, 0}, -1);
    EXPECT_EQ(recorder.recorderScreenSize(), (MVSize{320, 240}));
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(got.count(), 0u);  // nothing without the timer
    ASSERT_TRUE(waitFor([&] { return got.count() >= 2; }));
    EXPECT_EQ(got.size(), (MVSize{320, 240}));
    // Timer captures are never dropped for rate control.
    recorder.abandonSingleFrameInterval = 1;
    const size_t before = got.count();
    ASSERT_TRUE(waitFor([&] { return got.count() >= before + 2; }));
    recorder.stop();

    // Before system 10.13 the last screen is captured through its display,
    // without the timer.
    // The second screen is laid over the top left of the first.
    ASSERT_EQ(recorder.windowServer().screens().back(), (MVRect{0, 0, 320, 240}));
    TestWindow side(xvfb.display(), {0, 0, 320, 240}, 0xD02020);
    defaults::UserDefaults::standard().set(NXCastFoundationTool::kProductVersionKey,
                                           defaults::Value("10.12.6"));
    got.reset();
    recorder.startRecordOutputSize({0, 0}, -1);
    for (int i = 0; i < 300 && got.count() < 3; ++i) std::this_thread::sleep_for(10ms);
    recorder.stop();
    defaults::UserDefaults::standard().remove(NXCastFoundationTool::kProductVersionKey);
    EXPECT_GE(got.count(), 3u);
    EXPECT_EQ(got.size(), (MVSize{320, 240}));
    const auto picture = got.lastPicture();
    ASSERT_TRUE(picture);
    expectColour(*picture, 300, 220, 0xD02020);  // the whole picture is that screen
  }
  input::testing::XvfbServer xvfb;
  ASSERT_FALSE(xvfb.display().empty());
  Received got;
  NXScreenRecorderX11 recorder(xvfb.display());
  recorder.delegate = &got;
  recorder.disableAudio = true;
  recorder.startRecordOutputSize({0, 0}, -1);
  // One screen: the display capture runs by itself, without the main queue.
  for (int i = 0; i < 300 && got.count() < 2; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_GE(got.count(), 2u);
  EXPECT_EQ(got.size(), (MVSize{640, 480}));
}

// Two monitors side by side on one root, as RandR shows a desk of two
// screens (RandR 1.5 SetMonitor, sent as it stands on the wire).
bool addMonitor(const std::string& display, const char* name, int16_t x, uint16_t width,
                uint16_t height) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(c)) return false;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  static xcb_extension_t randr = {"RANDR", 0};
  struct __attribute__((packed)) {
    uint8_t major = 0, minor = 0;
    uint16_t length = 0;
    uint32_t major_version = 1, minor_version = 5;
  } version;
  iovec parts[3];
  parts[2] = {&version, sizeof version};
  xcb_protocol_request_t query{1, &randr, 0, 1};
  free(xcb_wait_for_reply(c, xcb_send_request(c, XCB_REQUEST_CHECKED, parts + 2, &query), nullptr));
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
  struct __attribute__((packed)) {
    uint8_t major = 0, minor = 43;
    uint16_t length = 0;
    uint32_t window, name;
    uint8_t primary = 0, automatic = 0;
    uint16_t outputs = 0;
    int16_t x, y = 0;
    uint16_t width, height;
    uint32_t widthMm = 300, heightMm = 200;
  } monitor;
  monitor.window = root;
  monitor.name = atom ? atom->atom : 0;
  monitor.x = x;
  monitor.width = width;
  monitor.height = height;
  free(atom);
  parts[2] = {&monitor, sizeof monitor};
  xcb_protocol_request_t set{1, &randr, 43, 0};
  xcb_generic_error_t* error =
      xcb_request_check(c, {xcb_send_request(c, XCB_REQUEST_CHECKED, parts + 2, &set)});
  const bool added = !error;
  free(error);
  xcb_disconnect(c);
  return added;
}

TEST_F(X11RecorderTest, WithTwoScreensTheDisplayCaptureIsTheMainScreen) {
  input::testing::XvfbServer xvfb("1280x480x24");
  ASSERT_FALSE(xvfb.display().empty());
  ASSERT_TRUE(addMonitor(xvfb.display(), "MAIN", 0, 640, 480));
  ASSERT_TRUE(addMonitor(xvfb.display(), "SIDE", 640, 640, 480));
  TestWindow main(xvfb.display(), {0, 0, 640, 480}, 0x2040E0);
  TestWindow side(xvfb.display(), {640, 0, 640, 480}, 0xD02020);
  Received got;
  NXScreenRecorderX11 recorder(xvfb.display());
  ASSERT_GE(recorder.windowServer().screens().size(), 2u);
  ASSERT_EQ(recorder.windowServer().screens().front(), (MVRect{0, 0, 640, 480}));
  recorder.delegate = &got;
  recorder.disableAudio = true;
  recorder.startRecordOutputSize({0, 0}, 0);
  EXPECT_EQ(recorder.recorderScreenSize(), (MVSize{640, 480}));
  for (int i = 0; i < 300 && got.count() < 3; ++i) std::this_thread::sleep_for(10ms);
  recorder.stop();
  EXPECT_EQ(got.size(), (MVSize{640, 480}));
  const auto picture = got.lastPicture();
  ASSERT_TRUE(picture);
  expectColour(*picture, 620, 240, 0x2040E0);  // the main screen up to its right edge
}

// A screen wider than the stream: the hardware path captures at the height's
// factor and its encoder scales into the output; the software path, which
// drops pictures wider than the stream, fits the width too.
TEST_F(X11RecorderTest, AWideScreenIsCapturedAtTheHeightsFactorOnTheHardwarePath) {
  input::testing::XvfbServer xvfb("1280x480x24");
  ASSERT_FALSE(xvfb.display().empty());
  for (const bool hardware : {true, false}) {
    Received got;
    NXScreenRecorderX11 recorder(xvfb.display());
    recorder.delegate = &got;
    recorder.disableAudio = true;
    recorder.isHardEncoder = hardware;
    recorder.startRecordOutputSize({640, 360}, 0);
    EXPECT_EQ(recorder.recorderScreenSize(), (hardware ? MVSize{960, 360} : MVSize{640, 240}));
    for (int i = 0; i < 300 && got.count() < 3; ++i) std::this_thread::sleep_for(10ms);
    recorder.stop();
    EXPECT_GE(got.count(), 3) << hardware;
    EXPECT_EQ(got.size(), (MVSize{640, 240})) << hardware;
  }
}

TEST_F(X11RecorderTest, TheDisplayCaptureShowsThePointer) {
  input::testing::XvfbServer xvfb;
  ASSERT_FALSE(xvfb.display().empty());
  TestWindow dark(xvfb.display(), {0, 0, 640, 480}, 0x000000);
  dark.setWhiteCursor(24);
  dark.warpPointer(200, 160);
  Received got;
  NXScreenRecorderX11 recorder(xvfb.display());
  recorder.delegate = &got;
  recorder.disableAudio = true;
  recorder.startRecordOutputSize({640, 480}, 0);
  for (int i = 0; i < 300 && got.count() < 3; ++i) std::this_thread::sleep_for(10ms);
  recorder.stop();
  const auto picture = got.lastPicture();
  ASSERT_TRUE(picture);
  expectColour(*picture, 212, 172, 0xFFFFFF);  // inside the cursor, below right of the pointer
  expectColour(*picture, 190, 150, 0x000000);  // above left of the hot spot
  expectColour(*picture, 240, 200, 0x000000);  // past the cursor's side
}

TEST_F(X11RecorderTest, ANewFrameRateReplacesTheCaptureTimer) {
  input::testing::XvfbServer xvfb;
  ASSERT_FALSE(xvfb.display().empty());
  Received got;
  NXScreenRecorderX11 recorder(xvfb.display());
  recorder.delegate = &got;
  recorder.disableAudio = true;
  recorder.recFps = 5;
  recorder.startRecordOutputSize({320, 240}, 0);
  std::this_thread::sleep_for(400ms);
  const int64_t slow = recorder.captureFrameCounter();
  LogLines log;
  ::testing::internal::CaptureStderr();
  recorder.setRecFps(50);
  recorder.setRecFps(50);  // the same rate: nothing
  const std::string systemLog = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(recorder.recFps, 50);
  // The line goes to the system log, not to the casting log.
  const size_t at = systemLog.find("AutoBitRate _recFps 50\n");
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(systemLog.find("AutoBitRate", at + 1), std::string::npos);
  EXPECT_FALSE(log.has("AutoBitRate"));
  std::this_thread::sleep_for(400ms);
  const int64_t fast = recorder.captureFrameCounter() - slow;
  EXPECT_LE(slow, 3);
  EXPECT_GT(fast, 3 * std::max<int64_t>(slow, 2));
}

TEST_F(X11RecorderTest, TheDisplayCaptureDropsEveryNthFrameOnRequest) {
  input::testing::XvfbServer xvfb;
  ASSERT_FALSE(xvfb.display().empty());
  Received got;
  NXScreenRecorderX11 recorder(xvfb.display());
  recorder.delegate = &got;
  recorder.disableAudio = true;
  recorder.recFps = 60;
  recorder.startRecordOutputSize({320, 240}, 0);
  recorder.abandonSingleFrameInterval = 2;
  for (int i = 0; i < 300 && recorder.captureFrameCounter() < 12; ++i)
    std::this_thread::sleep_for(10ms);
  recorder.stop();
  const int64_t captured = recorder.captureFrameCounter();
  ASSERT_GE(captured, 12);
  // The first capture may come before the request.
  EXPECT_NEAR(double(got.count()), double(captured - captured / 2), 1.0);
  EXPECT_EQ(got.size(), (MVSize{320, 240}));
}

TEST_F(X11RecorderTest, TheHardwareEncoderTakesTheRecordersKeyInterval) {
  input::testing::XvfbServer xvfb;
  ASSERT_FALSE(xvfb.display().empty());
  Received got;
  NXScreenRecorderX11 recorder(xvfb.display());
  EXPECT_EQ(recorder.keyInterval, 300);
  recorder.delegate = &got;
  recorder.disableAudio = true;
  recorder.isHardEncoder = true;
  recorder.keyInterval = 4;
  recorder.recFps = 60;
  recorder.startRecordOutputSize({320, 240}, 0);
  for (int i = 0; i < 300 && recorder.captureFrameCounter() < 13; ++i)
    std::this_thread::sleep_for(10ms);
  recorder.stop();
  ASSERT_GE(recorder.captureFrameCounter(), 13);
  // Parameter sets go before every key picture: one in four here.
  EXPECT_GE(got.parameterSets(), 3);
}

TEST_F(X11RecorderTest, AnOversizeFrameLogsTheScaleFactorItResets) {
  input::testing::XvfbServer xvfb;
  ASSERT_FALSE(xvfb.display().empty());
  LogLines log;
  {
    NXScreenRecorderX11 recorder(xvfb.display());
    recorder.disableAudio = true;
    // 640 × 480 into 320 × 240: the capture runs at half scale.
    recorder.startRecordOutputSize({320, 240}, 0);
    recorder.updateInputScaleFactor(640, 480);
    recorder.stop();
  }
  EXPECT_TRUE(log.has(
      "captureScreenInput.scaleFactor:0.500000 != 1.0，设置1.0重新截图计算mainScrPixScaleFactor "));
}

TEST_F(X11RecorderTest, WhileRecordingASilentLoopPlaysAndAMissingOneIsOnlyLogged) {
  input::testing::XvfbServer xvfb;
  ASSERT_FALSE(xvfb.display().empty());
  testing::PulseServer pulse;
  ASSERT_TRUE(pulse.backend);
  // The recorder plays to the default output, as it would on the desktop.
  setenv("PULSE_SERVER", pulse.server().c_str(), 1);
  LogLines log;
  {
    NXScreenRecorderX11 recorder(xvfb.display());
    recorder.disableAudio = true;
    recorder.resourcePath = VELACORD_CAST_RESOURCES;
    recorder.startRecordOutputSize({320, 240}, 0);
    const AudioPlayer* player = recorder.audioPlayer();
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->numberOfLoops, -1);
    EXPECT_EQ(player->volume, 0.0f);
    // The output takes the sound at its own pace: a loop lasts about a third of a second.
    for (int i = 0; i < 1000 && player->framesPlayed() <= player->frameCount(); ++i)
      std::this_thread::sleep_for(10ms);
    EXPECT_GT(player->framesPlayed(), player->frameCount());
    EXPECT_TRUE(player->isPlaying());
    recorder.stop();
    EXPECT_FALSE(recorder.audioPlayer());

    recorder.resourcePath = ::testing::TempDir() + "/no_resources_here";
    recorder.startRecordOutputSize({320, 240}, 0);
    EXPECT_FALSE(recorder.audioPlayer());
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_TRUE(waitFor([&] { return recorder.captureFrameCounter() > 0; }));
    recorder.stop();
  }
  unsetenv("PULSE_SERVER");
  EXPECT_TRUE(log.has("AVAudioPlayer error:", "no_resources_here"));
}

}  // namespace
}  // namespace casting
