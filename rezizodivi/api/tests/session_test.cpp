// A whole session on the native-view stand-in, without a server, on the virtual clock: its
// creation and tear-down, its operations, the relay of its events to the host and its window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/metal/metal.h"
#include "platform/rtcbase/thread.h"
#include "platform/rtcbase/virtual_clock.h"
#include "rezizodivi/api/builders.h"
#include "rezizodivi/api/config_builder.h"
#include "rezizodivi/api/rezizodivi_imp.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/svg/tests/log_capture.h"

namespace {

using namespace std::chrono_literals;

// Local user and sponsor are both u1 and the service is started, which makes this session the
// master.
const char kMaster[] =
    R"({"rezizodiviId":"b1","localUserName":"u1","sponsorUserName":"u1","roomId":"7","confId":"","confUserId":"9",)"
    R"("devType":"3","startService":true})";
// Differs from kMaster in two values, the local user and startService, so u2 joins a board that u1
// sponsors.
const char kParticipant[] =
    R"({"rezizodiviId":"b1","localUserName":"u2","sponsorUserName":"u1","roomId":"7","confId":"","confUserId":"9",)"
    R"("devType":"3","startService":false})";

// What the host heard, in order, with the thread each call came on.
class Host : public rodezi::RezizOdiviCallback {
 public:
  void on_content_loaded() override { add("loaded"); }
  void on_transport_state(const std::string& state) override { add("transport " + state); }
  void on_page_selected(int page) override { add("page " + std::to_string(page)); }
  void on_page_state(int page, const std::string& state) override {
    add("state " + std::to_string(page) + " " + state);
  }
  void on_master_canvas_coords_changed(int l, int t, int w, int h) override {
    add("coords " + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(w) + "," +
        std::to_string(h));
  }
  void on_edit_state(bool editing) override { add(editing ? "editing" : "not editing"); }
  void do_render() override {
    // Copied under the lock and called after it is released. The callback is the test's own code,
    // and the mutex is not recursive: a callback that used the host again while the lock was held
    // would hang.
    std::function<void()> after;
    {
      std::lock_guard lock(mutex_);
      renders.push_back(rtc::TimeMillis());
      renderThreads.push_back(rtc::Thread::Current() ? rtc::Thread::Current()->name() : "");
      after = afterRender;
    }
    if (after) after();
  }
  // Runs on the worker after each frame.
  void setAfterRender(std::function<void()> f) {
    std::lock_guard lock(mutex_);
    afterRender = std::move(f);
  }

  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    // Hands over what was heard since the last take and leaves the list empty, so a test can check
    // one step at a time.
    return std::exchange(calls, {});
  }
  std::vector<int64_t> takeRenders() {
    std::lock_guard lock(mutex_);
    return std::exchange(renders, {});
  }
  // These two lists are not emptied by the takes, so they cover the whole test. Tests read them
  // without the lock and therefore have to let the clock settle first.
  std::vector<std::string> threads;
  std::vector<std::string> renderThreads;

 private:
  void add(std::string call) {
    std::lock_guard lock(mutex_);
    calls.push_back(std::move(call));
    threads.push_back(rtc::Thread::Current() ? rtc::Thread::Current()->name() : "");
  }
  std::mutex mutex_;
  std::function<void()> afterRender;
  std::vector<std::string> calls;
  std::vector<int64_t> renders;
};

// Counts lines of every level that contain the part; a line that holds it twice counts once.
int countLines(const std::string& part) {
  int n = 0;
  for (const auto& line : svgtest::capturedLines())
    n += line.message.find(part) != std::string::npos;
  return n;
}

// The index of the first line holding `part`, or -1.
int lineIndex(const std::string& part) {
  // The index gives the order of logging, so two indices tell which of two events came first.
  const auto& lines = svgtest::capturedLines();
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].message.find(part) != std::string::npos) return int(i);
  return -1;
}

// Added to failure messages, so that a failed step shows what the session logged.
std::string allLines() {
  std::string out;
  for (const auto& line : svgtest::capturedLines())
    out += std::string(1, line.level) + " " + line.message + "\n";
  return out;
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    svgtest::installLogCapture();
    setenv("REZIZODIVI_RESOURCE_DIR", VELACORD_RESOURCE_DIR, 1);
    metal::MTLDevice::setSystemDefault(std::make_shared<metal::MTLDevice>());
    metal::NSScreen::setMainScreen(std::make_shared<metal::NSScreen>(1.0));
    // Device, screens and window have to be in place before a test attaches view_.
    view_.window = std::make_shared<metal::NSWindow>();
    view_.window->screen = std::make_shared<metal::NSScreen>(1.0);
    view_.frame = {0, 0, 200, 100};
    // The process id and the test's name keep the folder apart from those of tests running at the
    // same time, which matters because TearDown removes it whole.
    dir_ = ::testing::TempDir() + "session_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // The callback goes first. A test that stopped early at an ASSERT may have left one that
    // refers to its own locals, and the worker can go on rendering until the session is destroyed.
    host_.setAfterRender(nullptr);
    // Null when the test destroyed its session itself or never got one.
    if (session_) rodezi::destroy_rezizodivi(&session_);
    clock_.Settle();
    std::filesystem::remove_all(dir_);
    unsetenv("REZIZODIVI_RESOURCE_DIR");
  }
  rodezi::RezizOdiviImp* create(const char* identity = kMaster, const char* nickname = "Ann",
                                rodezi::ConfigBuilder builder = {}) {
    // Overwrites session_ without destroying what it held, so a test that creates a second session
    // must first destroy the earlier one or keep its own pointer to it. The result is null when
    // the session could not come up.
    session_ = rodezi::create_rezizodivi(builder.config(identity, nickname, false), &host_);
    clock_.Settle();
    return static_cast<rodezi::RezizOdiviImp*>(session_);
  }
  // Runs the loop for a while of virtual time; everything that became due has run.
  void run(std::chrono::milliseconds ms) { clock_.RunFor(ms); }
  std::vector<std::string> heard() {
    // The host is called on another thread, so calls still under way have to arrive before the
    // list is taken.
    clock_.Settle();
    return host_.take();
  }

  // Declared first, so virtual time is in place before the other members are made and lasts until
  // they are gone.
  rtc::VirtualClock clock_;
  metal::NSView view_;
  Host host_;
  rodezi::RezizOdivi* session_ = nullptr;
  std::string dir_;
};

TEST_F(SessionTest, CreationLogsTheRoomCutsTheNicknameAndMakesTheSessionCurrent) {
  // Seven letters are over the limit: five are kept and three dots added, giving "abcde...".
  create(kMaster, "abcdefg");
  ASSERT_NE(session_, nullptr);
  EXPECT_EQ(rodezi::get_current_rezizodivi(), session_);
  EXPECT_EQ(countLines("<API>: create rezizodivi. version : V1.0.18-6de05bf"), 1);
  EXPECT_EQ(countLines("<API>: cut the nick name to \"abcde...\""), 1);
  EXPECT_EQ(Singleton<RezizodiviRoom>::instance()->userNickname, "abcde...");
  EXPECT_EQ(countLines("I am the master. I sponsor this session."), 1);
  EXPECT_EQ(countLines("<API>: start throttle paint loop"), 1);
  EXPECT_EQ(countLines("<API>: save rezizodivi ptr."), 1);
  const auto* permissions = Singleton<rodezi::PermissionAttr>::instance();
  EXPECT_FALSE(permissions->CanManipulateOthersElement);
  EXPECT_TRUE(permissions->ShowNickNameWhenIDrawing);

  rodezi::destroy_rezizodivi(&session_);
  EXPECT_EQ(session_, nullptr);
  EXPECT_EQ(rodezi::get_current_rezizodivi(), nullptr);
  EXPECT_EQ(countLines("<API>: destroy rezizodivi done!"), 1);

  create(kParticipant, "a<b");
  EXPECT_EQ(countLines("I am a participant. I join this session."), 1);
  // Three characters are short enough to stay uncut, but the less-than sign is stored escaped.
  EXPECT_EQ(Singleton<RezizodiviRoom>::instance()->userNickname, "a&lt;b");
}

TEST_F(SessionTest, ASessionThatCannotComeUpIsNullAndNotCurrent) {
  // A configuration without a required value: the key is named, the settings from it on are not
  // changed, and the session that is current stays current.
  rodezi::RezizOdivi* current = create();
  ASSERT_NE(current, nullptr);
  // A mark set by hand. The refused text stops at IndicateNameMaxLength, so a reader that reset
  // the later settings before it gave up would wipe the mark out.
  Singleton<rodezi::ConfigAttrs>::instance()->EditorWidth = 123;
  session_ = rodezi::create_rezizodivi(R"({"PickShapeMargin":8})", &host_);
  EXPECT_EQ(session_, nullptr);
  EXPECT_EQ(countLines("<API>: configuration refused: \"IndicateNameMaxLength\""), 1);
  EXPECT_EQ(Singleton<rodezi::ConfigAttrs>::instance()->EditorWidth, 123);
  EXPECT_EQ(rodezi::get_current_rezizodivi(), current);
  // session_ is null since the refused creation, so TearDown would not find the first session;
  // this local pointer is the one that still leads to it.
  rodezi::destroy_rezizodivi(&current);
  svgtest::clearCapturedLines();

  // The worker thread does not start.
  rtc::Thread::FailStartsForTesting(true);
  session_ = create();
  // Taken back right after the attempt, because the switch would make later thread starts fail
  // too.
  rtc::Thread::FailStartsForTesting(false);
  EXPECT_EQ(session_, nullptr);
  EXPECT_EQ(countLines("<API>: start worker thread failed!!!"), 1);
  EXPECT_EQ(rodezi::get_current_rezizodivi(), nullptr);

  // No resource page.
  svgtest::clearCapturedLines();
  // The test's folder exists but is empty, so the resource page is looked for there and not found.
  setenv("REZIZODIVI_RESOURCE_DIR", dir_.c_str(), 1);
  session_ = create();
  EXPECT_EQ(session_, nullptr);
  EXPECT_EQ(countLines("<API>: invalid parameters."), 1);
  EXPECT_EQ(rodezi::get_current_rezizodivi(), nullptr);
  // Unlike a refused configuration, this failure comes when a session object already exists, and
  // it is torn down before null is returned.
  EXPECT_EQ(countLines("<API>: dispose rezizodivi done."), 1);

  // Destroying nothing still clears the current session, without the done line.
  rodezi::destroy_rezizodivi(&session_);
  EXPECT_EQ(countLines("<API>: destroy rezizodivi done!"), 0);
}

TEST_F(SessionTest, FrontRenderingPaintsAtTheConfiguredRate) {
  struct Case {
    bool front;
    int fps;
    int interval;
    bool warned;
  } cases[] = {{true, 60, 17, false},
               {true, 30, 33, false},
               {true, 25, 40, false},
               {false, 30, -1, false},
               {true, 0, 17, true}};
  for (const auto& c : cases) {
    svgtest::clearCapturedLines();
    rodezi::ConfigBuilder builder;
    builder.isFrontRender = c.front;
    builder.renderFps = c.fps;
    // The rate is part of the configuration, so each case needs a session of its own.
    auto* imp = create(kMaster, "Ann", builder);
    ASSERT_NE(imp, nullptr);
    metal::CVPixelBufferRef slot = nullptr;
    const metal::CVPixelBufferAttributes attributes{true};
    metal::CVPixelBufferCreate(nullptr, 200, 100, metal::kCVPixelFormatType_32BGRA, &attributes,
                               &slot);
    // With front rendering the frames go into a pixel buffer of the host, and the handle is the
    // address of the buffer reference. Without it the handle is the native view.
    void* handle = c.front ? static_cast<void*>(&slot) : static_cast<void*>(&view_);
    ASSERT_NE(session_->attach_window(handle, nullptr), nullptr) << c.fps << allLines();
    // An interval of -1 means that the frame rate does not apply, and the loop then runs at its
    // own 16 ms. The other cases use the configured value, such as 33 for 30 frames a second.
    EXPECT_EQ(imp->paintInterval(), c.interval == -1 ? 16 : c.interval) << c.fps;
    EXPECT_EQ(countLines("is not positive, painting at 60."), c.warned ? 1 : 0) << c.fps;
    // Destroyed before the buffer is released, since the session may paint into it until then.
    rodezi::destroy_rezizodivi(&session_);
    metal::CVPixelBufferRelease(slot);
  }
}

// A board that pans asks for a frame after every frame: at 60 frames a second, 60 frames reach the
// host in every second, though 1000 / 60 ms is no whole number of milliseconds.
TEST_F(SessionTest, FrontRenderingAtSixtyPaintsSixtyFramesEachSecond) {
  rodezi::ConfigBuilder builder;
  builder.isFrontRender = true;
  builder.renderFps = 60;
  ASSERT_NE(create(kMaster, "Ann", builder), nullptr);
  metal::CVPixelBufferRef slot = nullptr;
  const metal::CVPixelBufferAttributes attributes{true};
  metal::CVPixelBufferCreate(nullptr, 200, 100, metal::kCVPixelFormatType_32BGRA, &attributes,
                             &slot);
  // Atomic because the test's thread stores it while the worker may already be reading it in the
  // callback: frames can come before attach_window has returned, which is also why the callback
  // checks for null.
  std::atomic<rodezi::WindowEventDelegator*> delegator{nullptr};
  host_.setAfterRender([&delegator] {
    if (auto* d = delegator.load()) d->onPaint();
  });
  delegator = session_->attach_window(&slot, nullptr);
  ASSERT_NE(delegator.load(), nullptr);
  run(500ms);
  // Throws away the frames of the first half second, so the count starts with the loop in steady
  // running.
  host_.takeRenders();
  run(3000ms);
  const auto renders = host_.takeRenders();
  ASSERT_FALSE(renders.empty());
  const int64_t t0 = renders.front();
  // Two seconds are counted although three were run: the first frame kept may come a little after
  // the start, so the third second may be short of frames. Each span includes its start and not
  // its end, so a frame on the border is counted once.
  for (int second = 0; second < 2; ++second) {
    const auto n = std::count_if(renders.begin(), renders.end(), [&](int64_t t) {
      return t >= t0 + second * 1000 && t < t0 + (second + 1) * 1000;
    });
    EXPECT_EQ(n, 60) << "second " << second;
  }
  // Done here and not left to TearDown, because the callback reads the local delegator and the
  // session paints into slot; both must outlive it.
  rodezi::destroy_rezizodivi(&session_);
  host_.setAfterRender(nullptr);
  metal::CVPixelBufferRelease(slot);
}

TEST_F(SessionTest, PageLoadAndExportOperations) {
  create();
  ASSERT_NE(session_->attach_window(&view_, nullptr), nullptr);
  const std::string png = dir_ + "/page.png";
  const std::string package = dir_ + "/board.xml";
  struct Step {
    const char* what;
    std::function<int()> op;
    int result;
    std::string logged;
  };
  // The steps build on one another and must keep this order. Page 3 is made by selecting it, is
  // still there when the board is exported, and is deleted last, which is why loading the export
  // brings the list from [1] back to [1,3]. Deleting the absent page 7 and deleting page 3 both
  // return 1, so the result alone does not show whether a page went; the list after the loop does.
  const Step steps[] = {
      {"no page yet", [&] { return session_->get_current_page(); }, -1, ""},
      {"no resource data", [&] { return session_->load_resource(nullptr, 0); }, -1,
       "<API>: invalid parameters. data="},
      {"template content", [&] { return session_->load_content(nullptr, 0); }, 0,
       "<API>: will load template content."},
      {"page 1 is current", [&] { return session_->get_current_page(); }, 1, ""},
      {"a missing page is made", [&] { return session_->set_current_page(3); }, 3,
       "<API>: page /3 is not attached"},
      {"an existing page is selected", [&] { return session_->set_current_page(1); }, 1,
       "name : /1"},
      {"no such page to delete", [&] { return session_->delete_page(7); }, 1,
       "<API>: page /7 does not exist!"},
      {"export a page", [&] { return session_->export_page_image(1, png, false); }, 0,
       "export page /1 to image file " + png + ". "},
      {"export a missing page", [&] { return session_->export_page_image(9, png, true); }, -1,
       "keep current viewport"},
      {"export the board", [&] { return session_->export_content(package); }, 0,
       "<API>: export content to file"},
      {"export into no folder", [&] { return session_->export_content(dir_ + "/none/x.xml"); }, -1,
       ""},
      {"content that is no package", [&] { return session_->load_content("nonsense", 8); }, -1,
       "load content failed!!!"},
      {"delete page 3", [&] { return session_->delete_page(3); }, 1, ""},
  };
  for (const auto& s : steps) {
    // Cleared before each step, so a text logged by an earlier step cannot satisfy a later one.
    svgtest::clearCapturedLines();
    EXPECT_EQ(s.op(), s.result) << s.what << "\n" << allLines();
    if (!s.logged.empty()) EXPECT_GE(countLines(s.logged), 1) << s.what;
  }
  EXPECT_EQ(session_->get_pages(), R"({"pages":[1]})");
  EXPECT_TRUE(std::filesystem::exists(png));

  // The exported board loads back, with page 3 again.
  std::ifstream in(package);
  std::stringstream text;
  text << in.rdbuf();
  // The two temporary strings live until the call has returned, so the pointer stays valid while
  // the content is loaded.
  ASSERT_EQ(session_->load_content(text.str().data(), text.str().size()), 0);
  EXPECT_EQ(session_->get_pages(), R"({"pages":[1,3]})");
}

// Clearing the pages before a package that then fails to load would lose the whole board: the
// pages go only once the package is known to load.
TEST_F(SessionTest, ContentThatDoesNotLoadLeavesEveryPage) {
  create();
  // Selecting makes the pages here as well, without any content loaded first; page 3 is left as
  // the current one.
  ASSERT_EQ(session_->set_current_page(1), 1);
  ASSERT_EQ(session_->set_current_page(3), 3);
  // Four ways to fail: no markup at all, a tag cut short, a page where the package should be, and
  // a package whose first child is a good page and whose second is not a page. The last one shows
  // that a package is taken whole or not at all, even after part of it has read well.
  for (const std::string bad : {"nonsense", "<pkg", "<svg id=\"/2\"/>",
                                "<pkg id=\"/\"><svg id=\"/2\"/><g id=\"/x\"/></pkg>"}) {
    svgtest::clearCapturedLines();
    EXPECT_EQ(session_->load_content(bad.data(), bad.size()), -1) << bad;
    EXPECT_GE(countLines("<API>: load content failed!!!"), 1) << bad;
    EXPECT_EQ(session_->get_pages(), R"({"pages":[1,3]})") << bad;
    // The current page must survive along with the list, otherwise the user would be moved to
    // another page by a load that did nothing.
    EXPECT_EQ(session_->get_current_page(), 3) << bad;
  }
  const std::string good = "<pkg id=\"/\"><svg id=\"/2\"/></pkg>";
  ASSERT_EQ(session_->load_content(good.data(), good.size()), 0);
  EXPECT_EQ(session_->get_pages(), R"({"pages":[2]})")
      << "a package that loads replaces every page";
}

TEST_F(SessionTest, TheFirstPageChangeReportsTheContentLoadedOnceAndFirst) {
  create();
  // Drops what creation itself reported, so the list below starts with the content.
  heard();
  session_->load_content(nullptr, 0);
  session_->set_current_page(4);
  session_->set_current_page(1);
  const auto calls = heard();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "loaded"), 1);
  ASSERT_GE(calls.size(), 4u);
  // The host must hear of the content before it hears of any page in it.
  EXPECT_EQ(calls[0], "loaded");
  std::vector<std::string> pages;
  for (const auto& c : calls)
    if (c.rfind("page ", 0) == 0) pages.push_back(c);
  // The first "page 1" comes from the template content, the other two entries from the calls that
  // select a page.
  EXPECT_EQ(pages, (std::vector<std::string>{"page 1", "page 4", "page 1"}));
  for (const auto& t : host_.threads) EXPECT_EQ(t, "wb-callback");

  session_->drawing(rodezi::GraphBuilder().Graph("freehand").Stroke().Build());
  session_->panning();
  const auto tools = heard();
  // One report for each of the two tools chosen, drawing and panning.
  EXPECT_EQ(std::count(tools.begin(), tools.end(), "not editing"), 2);
}

TEST_F(SessionTest, AnAttachedWindowIsRepaintedWhileItSettlesAndOnlyWhenVisible) {
  create();
  session_->load_content(nullptr, 0);
  auto* delegator = session_->attach_window(&view_, nullptr);
  ASSERT_NE(delegator, nullptr);
  const int64_t t0 = rtc::TimeMillis();
  run(3000ms);
  auto renders = host_.takeRenders();
  std::set<int64_t> after;
  // Rounds down to steps of 50 ms: a frame at 1016 falls into 1000, and a second frame within the
  // first 50 ms adds no new entry to the set.
  for (auto t : renders) after.insert((t - t0) / 50 * 50);
  // At once (the first frame may ask for one more), then by the three delayed repaints only.
  EXPECT_EQ(after, (std::set<int64_t>{0, 100, 1000, 2000}));
  for (const auto& t : host_.renderThreads) EXPECT_EQ(t, "wb-worker");

  delegator->onHidden();
  // Asked for while hidden, so nothing may be rendered yet. The request is not lost: the window is
  // rendered once after it is shown, and the 20 ms below give the 16 ms loop time for a tick.
  delegator->onPaint();
  run(100ms);
  EXPECT_TRUE(host_.takeRenders().empty());
  delegator->onShown();
  run(20ms);
  EXPECT_EQ(host_.takeRenders().size(), 1u);

  // A gesture through the window draws on the page and repaints it.
  session_->drawing(rodezi::GraphBuilder().Graph("freehand").Stroke().Build());
  // The gesture runs from x = 50 over nine moves, at 55 to 95, to its end at 100, inside the 200
  // by 100 view.
  delegator->onMouseButton({50, 50, 1, 1, 1}, rodezi::kNone);
  for (int x = 55; x < 100; x += 5) delegator->onMouseMotion({x, 50}, rodezi::kNone);
  delegator->onMouseButton({100, 50, 1, 0, 1}, rodezi::kNone);
  run(50ms);
  EXPECT_GE(host_.takeRenders().size(), 1u);
  const std::string package = dir_ + "/board.xml";
  // The export is the way to see what was drawn: a stroke appears in the package as a path
  // element.
  ASSERT_EQ(session_->export_content(package), 0);
  std::ifstream in(package);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("<path"), std::string::npos) << text.str();

  // Without a window the forwarded events do nothing, and say they were taken.
  EXPECT_EQ(session_->detach_window(), 0);
  EXPECT_TRUE(delegator->onMouseButton({10, 10, 1, 1, 1}, rodezi::kNone));
  EXPECT_TRUE(delegator->onMouseWheel({10, 10, 0, 1}, rodezi::kNone));
  run(100ms);
  EXPECT_TRUE(host_.takeRenders().empty());
}

TEST_F(SessionTest, StrokesQueuedBeforeTheWindowsFirstFrameAreAllKept) {
  create();
  session_->load_content(nullptr, 0);
  auto* delegator = session_->attach_window(&view_, nullptr);
  ASSERT_NE(delegator, nullptr);
  session_->drawing(rodezi::GraphBuilder().Graph("freehand").Stroke().Build());
  // The host feeds faster than the loop paints: every stroke is queued before the first frame
  // (the virtual clock stands still), as a burst of input behind an attach or a resize is.
  constexpr int kStrokes = 300;
  for (int i = 0; i < kStrokes; ++i) {
    // Thirty strokes to a row, 6 apart, and ten rows, 9 apart. Starts run from 5 to 179 across and
    // from 5 to 86 down, so the furthest points reached are 184 and 88, still inside the view of
    // 200 by 100. A missing stroke can therefore not be explained by its place.
    const int x = 5 + (i % 30) * 6, y = 5 + (i / 30) * 9;
    delegator->onMouseButton({x, y, 1, 1, 1}, rodezi::kNone);
    delegator->onMouseMotion({x + 3, y + 2}, rodezi::kNone);
    delegator->onMouseButton({x + 5, y, 1, 0, 1}, rodezi::kNone);
  }
  // Delivers the queued events; the run after it gives the loop time for its first frames before
  // the board is exported.
  clock_.Settle();
  run(50ms);
  const std::string package = dir_ + "/board.xml";
  ASSERT_EQ(session_->export_content(package), 0);
  std::ifstream in(package);
  std::stringstream text;
  text << in.rdbuf();
  int paths = 0;
  for (size_t at = text.str().find("<path"); at != std::string::npos;
       at = text.str().find("<path", at + 1))
    ++paths;
  EXPECT_EQ(paths, kStrokes);
  // A stroke judged against a viewport that was not set up yet would leave this line in the log.
  EXPECT_EQ(countLines("is outside the viewport"), 0);
}

TEST_F(SessionTest, TransportEventsReachTheHostAndDecideHowContentIsSynchronised) {
  auto* imp = create();
  session_->load_content(nullptr, 0);
  heard();
  // An empty address needs no server, yet the attach goes through the same steps and reports
  // success to the host.
  ASSERT_EQ(session_->attach_transport(""), 0);
  EXPECT_EQ(countLines("<API>: empty url, working without transport!"), 1);
  auto calls = heard();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "transport establish success"), calls.end());
  // The master sends its content on the first success, as it has not sent any so far.
  EXPECT_EQ(countLines("will synchronize content, we are chairing rezizodivi!"), 1);

  // After a lost connection the transport subscribes again; a new success asks for content.
  imp->onConnectionLost();
  clock_.Settle();
  EXPECT_EQ(countLines("<API>: reconnecting to "), 1);
  imp->onSubscribeSuccess();
  calls = heard();
  EXPECT_EQ(calls, (std::vector<std::string>{"transport lost", "transport establish success"}));
  // Now even the master asks instead of sending: the others already had the full content once and
  // may have changed it while the connection was down.
  EXPECT_EQ(countLines("will request content, as full content has been send once."), 1);

  imp->onSubscribeFailed();
  // A failed unsubscribe still ends the transport, so the host hears "disposed" and not a failure.
  imp->onUnsubscribeFailed();
  EXPECT_EQ(heard(),
            (std::vector<std::string>{"transport establish failed", "transport disposed"}));

  // A second attach detaches the first transport.
  session_->attach_transport("");
  EXPECT_EQ(countLines("<API>: transport is in use, dispose it first"), 1);
  EXPECT_EQ(session_->detach_transport(), 0);
  EXPECT_EQ(imp->transportAddress(), "");
  // Cleared so that the zero below speaks for the second detach alone.
  svgtest::clearCapturedLines();
  EXPECT_EQ(session_->detach_transport(), 0);
  EXPECT_EQ(countLines("<API>:"), 0) << "nothing to detach";
  // Without a transport a change attaches one.
  EXPECT_EQ(session_->change_transport(""), 0);
  EXPECT_EQ(countLines("<API>: will attach_transport. url:"), 1);
}

TEST_F(SessionTest, AParticipantAsksForTheContent) {
  create(kParticipant);
  // Attached without loading any content: a participant has none to send, so its first success
  // leads to a request, where the master's leads to sending.
  session_->attach_transport("");
  clock_.Settle();
  EXPECT_EQ(countLines("will request content, as we just participate rezizodivi!"), 1);
}

TEST_F(SessionTest, DisposingTearsDownOnceAndOnlyTheMasterReleasesFirst) {
  for (const char* identity : {kMaster, kParticipant}) {
    svgtest::clearCapturedLines();
    auto* imp = create(identity);
    session_->attach_transport("");
    clock_.Settle();
    imp->dispose();
    // The second call must find the work done; the counts of 1 below would be 2 if it ran the
    // teardown again.
    imp->dispose();
    EXPECT_EQ(countLines("<API>: dispose rezizodivi done."), 1);
    EXPECT_EQ(countLines("<API>: stop throttle paint loop"), 1);
    const int release = lineIndex("<Signal>: send release message.");
    const int detach = lineIndex("<API>: will detach transport.");
    ASSERT_GE(detach, 0);
    // Compares addresses, not text. That works because the loop takes its values from these same
    // two arrays.
    if (identity == kMaster) {
      ASSERT_GE(release, 0);
      // The release message travels over the transport, so it has to be sent before the transport
      // is detached.
      EXPECT_LT(release, detach);
    } else {
      EXPECT_EQ(release, -1);
    }
    // Operations on a disposed session fail without touching it.
    EXPECT_EQ(session_->get_current_page(), -1);
    EXPECT_EQ(session_->get_pages(), "");
    rodezi::destroy_rezizodivi(&session_);
    // Destroying a session that was disposed by hand must not dispose it again, so the count is
    // still 1.
    EXPECT_EQ(countLines("<API>: dispose rezizodivi done."), 1);
  }
}

TEST_F(SessionTest, PermissionsAndConferenceDataThatDoNotReadChangeNothing) {
  auto* imp = create();
  session_->set_permission(rodezi::PermissionBuilder().setCanManipulateOthersElement(true).build());
  EXPECT_TRUE(Singleton<rodezi::PermissionAttr>::instance()->CanManipulateOthersElement);
  // The first refused text is not an object and the second lacks two of the three flags. The
  // second does carry a well-formed false for the flag checked below, so a reader that stored
  // values as it met them would have changed it.
  session_->set_permission("[]");
  session_->set_permission(R"({"CanManipulateOthersElement":false})");
  EXPECT_TRUE(Singleton<rodezi::PermissionAttr>::instance()->CanManipulateOthersElement);
  EXPECT_EQ(countLines("<API>: set permission refused"), 2);

  // A missing key, a text that is not JSON and a value of the wrong type: each adds one refusal
  // line to the log.
  const std::string bad[] = {"{}", "not json", R"({"ntpDiff":"x"})"};
  for (const auto& b : bad) imp->onReceiveDataFromConf(b.data(), b.size());
  EXPECT_EQ(countLines("<API>: onReceiveDataFromConf: exception: "), 3);
  const std::string good = R"({"ntpDiff":-1500})";
  imp->onReceiveDataFromConf(good.data(), good.size());
  // Still 3: the good text was read without a further refusal.
  EXPECT_EQ(countLines("<API>: onReceiveDataFromConf: exception: "), 3);
}

}  // namespace
