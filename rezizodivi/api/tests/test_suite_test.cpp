// The exercise driver on a real session in real time: how it plays and generates gestures, and
// what its runs send, read from what the session received and logged.
#include "rezizodivi/api/test_suite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <mutex>
#include <thread>

#include "platform/metal/metal.h"
#include "rezizodivi/api/builders.h"
#include "rezizodivi/api/config_builder.h"
#include "rezizodivi/api/test_suite_session.h"
#include "rezizodivi/svg/tests/log_capture.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const char kSession[] =
    R"({"rezizodiviId":"b1","localUserName":"u1","sponsorUserName":"u1","roomId":"7","confId":"","confUserId":"9",)"
    R"("devType":"3","startService":true})";

class Quiet : public rodezi::RezizOdiviCallback {
 public:
  void on_content_loaded() override {}
  void on_transport_state(const std::string&) override {}
  void on_page_selected(int) override {}
  void on_page_state(int, const std::string&) override {}
  void on_master_canvas_coords_changed(int, int, int, int) override {}
  void on_edit_state(bool) override {}
  void do_render() override { ++renders; }
  std::atomic<int> renders{0};
};

// Passes the window's events on to the session and keeps them: 'P' press, 'M' motion, 'R'
// release, with the time each came.
class Recorder : public rodezi::WindowEventDelegator {
 public:
  explicit Recorder(rodezi::WindowEventDelegator* to) : to_(to) {}
  void onShown() override { to_->onShown(); }
  void onHidden() override { to_->onHidden(); }
  void onPaint() override { to_->onPaint(); }
  void onResize(int w, int h) override { to_->onResize(w, h); }
  void onMouseEnter() override { to_->onMouseEnter(); }
  void onMouseLeave() override { to_->onMouseLeave(); }
  bool onMouseButton(rodezi::MouseButtonEvent e, rodezi::ModifierKey m) override {
    add(e.state ? 'P' : 'R');
    return to_->onMouseButton(e, m);
  }
  bool onMouseMotion(rodezi::MouseMotionEvent e, rodezi::ModifierKey m) override {
    add('M');
    return to_->onMouseMotion(e, m);
  }
  bool onMouseWheel(rodezi::MouseWheelEvent e, rodezi::ModifierKey m) override { return to_->onMouseWheel(e, m); }
  bool onTouch(rodezi::TouchFingerEvent e) override { return to_->onTouch(e); }
  bool onKey(rodezi::Key k, rodezi::ModifierKey m) override { return to_->onKey(k, m); }
  bool onTextEdit(std::string t, int s, int l) override { return to_->onTextEdit(t, s, l); }
  bool onTextInput(std::string t) override { return to_->onTextInput(t); }

  std::string events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<Clock::time_point> times() {
    std::lock_guard lock(mutex_);
    return times_;
  }
  int releases() {
    std::lock_guard lock(mutex_);
    return int(std::count(events_.begin(), events_.end(), 'R'));
  }

 private:
  void add(char c) {
    std::lock_guard lock(mutex_);
    events_ += c;
    times_.push_back(Clock::now());
  }
  rodezi::WindowEventDelegator* to_;
  std::mutex mutex_;
  std::string events_;
  std::vector<Clock::time_point> times_;
};

int countLines(const std::string& a, const std::string& b = "") {
  int n = 0;
  for (const auto& line : svgtest::capturedLines())
    n += line.message.find(a) != std::string::npos && line.message.find(b) != std::string::npos;
  return n;
}

std::vector<std::string> linesWith(const std::string& part) {
  std::vector<std::string> out;
  for (const auto& line : svgtest::capturedLines())
    if (line.message.find(part) != std::string::npos) out.push_back(line.message);
  return out;
}

// Waits for a condition on the real clock, with a generous ceiling.
template <typename F>
bool waitFor(F done, std::chrono::seconds limit = 60s) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

class TestSuiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    svgtest::installLogCapture();
    setenv("REZIZODIVI_RESOURCE_DIR", VELACORD_RESOURCE_DIR, 1);
    metal::MTLDevice::setSystemDefault(std::make_shared<metal::MTLDevice>());
    metal::NSScreen::setMainScreen(std::make_shared<metal::NSScreen>(1.0));
    view_.window = std::make_shared<metal::NSWindow>();
    view_.window->screen = std::make_shared<metal::NSScreen>(1.0);
    view_.frame = {0, 0, 400, 300};
  }
  void TearDown() override {
    if (session_) rodezi::destroy_rezizodivi(&session_);
  }
  void open() {
    session_ = rodezi::create_rezizodivi(rodezi::ConfigBuilder().config(kSession, "Ann", false), &host_);
    ASSERT_NE(session_, nullptr);
    session_->load_content(nullptr, 0);
    auto* delegator = session_->attach_window(&view_, nullptr);
    ASSERT_NE(delegator, nullptr);
    recorder_ = std::make_unique<Recorder>(delegator);
    // Presses land where the last frame showed the page: wait for the first one.
    ASSERT_TRUE(waitFor([&] { return host_.renders > 0; }));
  }
  std::string board() {
    const std::string path = ::testing::TempDir() + "suite_board_" + std::to_string(getpid()) + ".xml";
    EXPECT_EQ(session_->export_content(path), 0);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path.c_str());
    return text.str();
  }

  metal::NSView view_;
  Quiet host_;
  rodezi::RezizOdivi* session_ = nullptr;
  std::unique_ptr<Recorder> recorder_;
};

TEST_F(TestSuiteTest, AGestureIsAPressItsMotionsAndAReleaseAtItsInterval) {
  open();
  TestSession gesture;
  gesture.text = rodezi::GraphBuilder().Graph("freehand").Stroke().Build();
  for (int x = 50; x <= 100; x += 10) gesture.points.push_back({x, 60});
  gesture.interval = 10;
  consumeSession(session_, recorder_.get(), gesture);
  EXPECT_EQ(recorder_->events(), "PMMMMR");
  const auto times = recorder_->times();
  // The driver times each wait from just before it sends an event, and the recorder stamps the
  // event when it arrives, so a gap may fall short of the interval by how late an event arrives
  // on a busy machine; without the waits the gaps would be next to nothing.
  for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 5ms) << i;
  ASSERT_EQ(times.size(), 6u);
  EXPECT_GE(times.back() - times.front(), 45ms);
  EXPECT_NE(board().find("<path"), std::string::npos);

  // One point is a press alone; none is only the tool.
  gesture.points.resize(1);
  consumeSession(session_, recorder_.get(), gesture);
  gesture.points.clear();
  consumeSession(session_, recorder_.get(), gesture);
  EXPECT_EQ(recorder_->events(), "PMMMMRP");
}

TEST_F(TestSuiteTest, GeneratedFreehandGesturesStayInTheirRanges) {
  std::vector<TestSession> sessions(3);
  for (int i = 0; i < 100; ++i) {
    generateSession1(sessions, 800, 600);
    ASSERT_EQ(sessions.size(), 1u);
    const auto& s = sessions.front();
    ASSERT_GE(s.points.size(), 10u);
    ASSERT_LE(s.points.size(), 1000u);
    int low = INT32_MAX, high = INT32_MIN;
    for (size_t j = 0; j < s.points.size(); ++j) {
      if (j) ASSERT_EQ(s.points[j].x, s.points[j - 1].x + 1);
      low = std::min(low, s.points[j].y);
      high = std::max(high, s.points[j].y);
    }
    // From the offset (at most half the height) over at most half the largest scale.
    EXPECT_GE(low, 0);
    EXPECT_LE(low, 300);
    EXPECT_LE(high - low, 600);
    EXPECT_GE(s.elapse, 100);
    EXPECT_LE(s.elapse, 1000);
    EXPECT_EQ(s.interval, s.elapse / int(s.points.size()));
    EXPECT_NE(s.text.find("freehand"), std::string::npos);
    EXPECT_NE(s.text.find("\"stroke-width\""), std::string::npos);
  }
}

TEST_F(TestSuiteTest, RunOneClearsFirstAndAfterEveryMagnitudeGestures) {
  open();
  RezizodiviTestSuite suite(2, 0, 0, 400, 300, session_, recorder_.get());
  suite.startSuite1();
  ASSERT_TRUE(waitFor([&] { return recorder_->releases() >= 3; }));
  suite.stop();
  const int played = recorder_->releases();
  EXPECT_EQ(countLines("<API>: command: ", "clear all"), 1 + played / 2) << played;
  EXPECT_EQ(countLines("start test suite 1. magnitude:2"), 1);
}

TEST_F(TestSuiteTest, RunsTwoAndThreeDrawTheirOwnGesturesAndOneStartStopsTheOther) {
  open();
  RezizodiviTestSuite suite(3, 0, 0, 400, 300, session_, recorder_.get());
  suite.stop();
  EXPECT_EQ(countLines("stop test suite."), 1);

  suite.startSuite2();
  ASSERT_TRUE(waitFor([&] { return recorder_->releases() >= 4; }));
  suite.stop();
  const std::string harmonic = recorder_->events();
  const int played = recorder_->releases();
  // Every run-2 gesture is four points, and the board is cleared first and after each cycle of
  // three.
  for (size_t at = 0; (at = harmonic.find('P', at)) != std::string::npos; ++at)
    EXPECT_EQ(harmonic.substr(at, 4), "PMMR") << at;
  EXPECT_EQ(countLines("<API>: command: ", "clear all"), 1 + played / 3) << played;

  // A second start stops the held run first instead of ending the process.
  suite.startSuite2();
  suite.startSuite3();
  EXPECT_EQ(countLines("stop test suite."), 3);
  ASSERT_TRUE(waitFor([&] { return recorder_->releases() >= played + 6; }));
  suite.stop();

  // Run 3's texts: a side count only for stars and polygons; stroke or fill, never both.
  int shapes = 0;
  for (const auto& line : linesWith("<API>: drawing : ")) {
    if (line.find("freehand") != std::string::npos) continue;
    ++shapes;
    const bool sided = line.find("\"star\"") != std::string::npos || line.find("\"polygon\"") != std::string::npos;
    EXPECT_EQ(line.find("polygon-side-count") != std::string::npos, sided) << line;
    EXPECT_NE(line.find("\"stroke\"") != std::string::npos, line.find("\"fill\"") != std::string::npos) << line;
  }
  EXPECT_GT(shapes, 0);
}

TEST_F(TestSuiteTest, TheSlideRunDrawsOnAFreshPageTwo) {
  open();
  RezizodiviTestSuite suite(1, 0, 0, 400, 300, session_, recorder_.get());
  suite.startSuiteSlide();
  ASSERT_TRUE(waitFor([&] { return recorder_->releases() >= 2; }));
  suite.stop();
  EXPECT_EQ(session_->get_current_page(), 2);
  EXPECT_EQ(countLines("<API>: delete page : 2"), recorder_->releases());
}

TEST_F(TestSuiteTest, AMagnitudeBelowOneIsRefused) {
  open();
  RezizodiviTestSuite suite(0, 0, 0, 400, 300, session_, recorder_.get());
  suite.startSuite1();
  suite.stop();
  EXPECT_EQ(countLines("the magnitude must be at least 1."), 1);
  EXPECT_EQ(recorder_->events(), "");
}

TEST_F(TestSuiteTest, TheInstanceRunRecreatesItsSessionAndDestroysTheLastOne) {
  RezizodiviTestSuite suite(1, 0, 0, 400, 300, nullptr, nullptr);
  suite.startSuiteInstance(kSession, &view_);
  ASSERT_TRUE(waitFor([&] { return countLines("<API>: create rezizodivi.") >= 3; }));
  suite.stop();
  const int made = countLines("<API>: create rezizodivi.");
  EXPECT_EQ(countLines("<API>: destroy rezizodivi done!"), made);
  EXPECT_EQ(rodezi::get_current_rezizodivi(), nullptr);
  EXPECT_GE(countLines("<API>: cut the nick name to \"小楼一夜听...\""), 1);

  // A session text the builder refuses ends the run with a warning.
  suite.startSuiteInstance(R"({"localUserName":"u1"})", &view_);
  ASSERT_TRUE(waitFor([&] { return countLines("test suite instance: configuration refused: empty") == 1; }));
  suite.stop();
}

}  // namespace
