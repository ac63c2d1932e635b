#include "qemedia/plugin/conf_manager.h"

#include <gtest/gtest.h>

#include "platform/dispatch/queue.h"
#include "platform/input/input_sink.h"
#include "platform/npapi/display_layer.h"
#include "platform/screen/desktop.h"
#include "qemedia/plugin/qemedia_plugin.h"
#include "qemedia/plugin/video_source.h"
#include "qemedia/plugin/video_target.h"
#include "qemedia/test_tools/media_server.h"
#include "qemedia/tests/log_capture.h"

namespace qemedia {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

struct FakeDesktop : screen::Desktop {
  std::vector<screen::Rect> list;
  std::vector<screen::Rect> screens() override { return list; }
  std::optional<screen::Rect> mainScreen() override {
    return list.empty() ? std::nullopt : std::optional(list.front());
  }
  std::optional<screen::Image> capture(int, int, int w, int h) override {
    screen::Image image{w, h, size_t(w) * 4, Bytes(size_t(w) * h * 4, 0x55)};
    return image;
  }
  std::optional<screen::Cursor> currentCursor() override { return std::nullopt; }
  screen::Point mouseLocation() override { return {}; }
};

// A plug-in object with a window, as the kit gives it one.
struct WindowedPlugin : FB::PluginCore {
  FB::JSAPIPtr createJSAPI() override { return nullptr; }
};

class ConfManagerTest : public ::testing::Test {
 protected:
  ConfManagerTest() : main_("main"), scoped_(main_) {}
  void SetUp() override {
    testing::TestServerKeys::shared();
    plugin_->SetWindow(window_);
    ConfPlatform platform{[this] {
                            auto d = std::make_unique<FakeDesktop>();
                            desktop_ = d.get();
                            desktop_->list = screens_;
                            return std::unique_ptr<screen::Desktop>(std::move(d));
                          },
                          [this] {
                            auto s = std::make_unique<input::RecordingInputSink>();
                            sink_ = s.get();
                            return std::unique_ptr<input::InputSink>(std::move(s));
                          }};
    manager_ = std::make_unique<ConfManager>(plugin_, nullptr, std::move(platform));
  }
  std::string address() const { return std::to_string(server_.channelAddress()); }

  dispatch::Queue main_;
  dispatch::ScopedMainQueue scoped_;
  testing::MediaServer server_;
  testing::LogCapture log_;
  std::vector<screen::Rect> screens_{{0, 0, 64, 32}};
  std::shared_ptr<WindowedPlugin> plugin_ = std::make_shared<WindowedPlugin>();
  std::shared_ptr<FB::PluginWindowMac> window_ =
      std::make_shared<FB::PluginWindowMac>(std::make_shared<ca::Layer>());
  FakeDesktop* desktop_ = nullptr;
  input::RecordingInputSink* sink_ = nullptr;
  std::unique_ptr<ConfManager> manager_;
};

TEST_F(ConfManagerTest, CallsWithoutAConferenceOrTheirObjectsDoNothing) {
  EXPECT_TRUE(log_.has("[i]*** confManager created ***"));
  log_.clear();
  EXPECT_EQ(manager_->stop(), 0);
  EXPECT_EQ(manager_->mouseWheel(-3, 2), 0);
  EXPECT_EQ(manager_->zoom(150), 0);
  EXPECT_TRUE(log_.lines().empty());
  VideoFrame frame{reinterpret_cast<const uint8_t*>(1), 7};
  ScreenInfo info{9, 9, 9};
  EXPECT_EQ(manager_->captureScreen(frame, info), 12);
  EXPECT_EQ(frame.size, 7u);
  EXPECT_EQ(info.width, 9);
  EXPECT_EQ(manager_->updateView({}, {}), 0);
  EXPECT_EQ(manager_->injectKey(0x61, 1), 0);
  EXPECT_EQ(manager_->injectMouse(1, 1, 0), 0);
  manager_->onNativeEvent("activated");
  EXPECT_TRUE(log_.has("[i]onNativeEvent: %s", "activated"));
  EXPECT_EQ(manager_->confCore(), nullptr);
}

TEST_F(ConfManagerTest, AShareWithoutAScreenAnswers19AndMakesNoCore) {
  screens_.clear();
  EXPECT_EQ(manager_->startShare("", 5, server_.channelAddress(), 1, 1), 19);
  EXPECT_TRUE(log_.has("[e]startShare: failed to lock screen (err %d)", 19));
  EXPECT_EQ(log_.count("[i]creating confCore"), 0u);
  EXPECT_EQ(manager_->confCore(), nullptr);
  // The control setting stays.
  ASSERT_TRUE(manager_->videoSource());
  EXPECT_TRUE(manager_->videoSource()->controlled());
}

TEST_F(ConfManagerTest, TheScreenIsReadOnTheFirstCaptureAfterAStartAndLeftAloneDuringIt) {
  ASSERT_EQ(manager_->startShare("", 5, server_.channelAddress(), 1, 1), 0);
  EXPECT_TRUE(log_.has("[i]startShare: %u, %llu", 5u, server_.channelAddress()));
  EXPECT_TRUE(log_.has("[i]startShare: starting... (err %d)", 0));
  VideoFrame frame;
  ScreenInfo info;
  ASSERT_EQ(manager_->captureScreen(frame, info), 0);
  EXPECT_EQ(info.width, 64);
  EXPECT_EQ(info.height, 32);
  EXPECT_EQ(info.depth, 24);
  EXPECT_EQ(frame.size, 64u * 32 * 4);
  EXPECT_TRUE(log_.has("[i]init screen: %ux%u", 64u, 32u));
  ScreenInfo untouched{1, 2, 3};
  ASSERT_EQ(manager_->captureScreen(frame, untouched), 0);
  EXPECT_EQ(untouched.width, 1);
  // A second start while the share connects is refused by the core, after the
  // member, the control setting and the screen were taken anew.
  desktop_->list = {{0, 0, 32, 16}};
  EXPECT_EQ(manager_->startShare("", 5, server_.channelAddress(), 4, 0), kForbidden);
  EXPECT_EQ(manager_->sharerId(), 4u);
  EXPECT_FALSE(manager_->videoSource()->controlled());
  EXPECT_TRUE(log_.has("[i]monitor size %ux%u", 32u, 16u));
  ASSERT_EQ(manager_->captureScreen(frame, info), 0);
  EXPECT_EQ(info.width, 32);
  EXPECT_EQ(frame.size, 32u * 16 * 4);
  EXPECT_EQ(manager_->startShare("", 5, server_.channelAddress(), 1, 1), kForbidden);
  EXPECT_TRUE(manager_->videoSource()->controlled());

  // Viewers' pointers are cut to 16 bits.
  EXPECT_EQ(manager_->injectMouse(0x10005, 0x20007, 0), 0);
  ASSERT_EQ(sink_->events.size(), 1u);
  EXPECT_EQ(sink_->events[0].x, 5);
  EXPECT_EQ(sink_->events[0].y, 7);
  EXPECT_EQ(manager_->stop(), 0);
  EXPECT_TRUE(log_.has("[i]stopping conference..."));
  EXPECT_EQ(log_.count("[i]releasing confCore:%p"), 1u);
  EXPECT_EQ(manager_->confCore(), nullptr);
  EXPECT_EQ(manager_->sharerId(), 0u);
}

TEST_F(ConfManagerTest, AStartWhileSharingTakesItsSettingsAndTheSharerRereadsTheScreen) {
  ASSERT_EQ(manager_->startShare("", 5, server_.channelAddress(), 1, 1), 0);
  ASSERT_TRUE(main_.runUntil([&] { return confCoreState(manager_->confCore()) == 3; }, 10000ms));
  ASSERT_TRUE(log_.waitCount("[i]init screen: %ux%u", 1));
  desktop_->list = {{0, 0, 32, 16}};
  EXPECT_EQ(manager_->startShare("", 5, server_.channelAddress(), 6, 0), kForbidden);
  EXPECT_EQ(manager_->sharerId(), 6u);
  EXPECT_FALSE(manager_->videoSource()->controlled());
  // The sharer thread reads the screen on its next grab.
  EXPECT_TRUE(log_.waitCount("[i]init screen: %ux%u", 2));
  EXPECT_TRUE(log_.has("[i]init screen: %ux%u", 32u, 16u));
  EXPECT_EQ(manager_->stop(), 0);
}

TEST_F(ConfManagerTest, FramesAnnounceTheirSizeOnceAndAgainAfterTheSharerGoes) {
  ASSERT_EQ(manager_->startView(8, server_.channelAddress(), 2, 3), 0);
  EXPECT_TRUE(log_.has("[e]startView: starting... (err %d)", 0));
  const Bytes pixels(2 * 2 * 4, 0x77);
  const VideoFrame frame{pixels.data(), uint32_t(pixels.size())};
  PixelInfo info;
  info.width = info.height = 2;
  const std::string json = "{\"width\": 2, \"height\":2}";
  EXPECT_EQ(manager_->updateView(frame, info), 0);
  EXPECT_EQ(manager_->updateView(frame, info), 0);
  EXPECT_EQ(log_.count("[i]fireScreenEvent: %s"), 1u);
  EXPECT_TRUE(log_.has("[i]fireScreenEvent: %s", json));
  EXPECT_TRUE(log_.has("[i][viewer]viewer screen dpi: %dx%d", 96, 96));
  EXPECT_TRUE(log_.has("[i][viewer]viewer window size: %ux%u", 2u, 2u));
  ASSERT_TRUE(window_->getDrawingPrimitive()->displayedPicture());
  EXPECT_EQ(window_->getDrawingPrimitive()->displayedPicture()->bgra, pixels);

  manager_->onSharerChanged(0);
  EXPECT_TRUE(log_.has("[i]fireSharerEvent: %s", "{\"id\": \"0\"}"));
  EXPECT_EQ(manager_->updateView(frame, info), 0);
  EXPECT_EQ(log_.count("[i]fireScreenEvent: %s"), 2u);

  // A successful view names the sharer after its status; a failure does not.
  log_.clear();
  manager_->onSharerChanged(3);
  log_.clear();
  manager_->onStatus(kStatusViewing, 0);
  EXPECT_EQ(log_.lines(),
            (std::vector<std::string>{shareLogLine("[i]fireConfEvent: %s", "{\"status\": 4}"),
                                      shareLogLine("[i]fireSharerEvent: %s", "{\"id\": \"3\"}")}));
  log_.clear();
  manager_->onStatus(kStatusStopped, 57);
  EXPECT_EQ(log_.lines(),
            (std::vector<std::string>{shareLogLine("[i]fireConfEvent: %s", "{\"status\": 6}")}));
}

TEST_F(ConfManagerTest, AViewNeedsTheWindowAndTheFirstViewFixesTheCapture) {
  plugin_->ClearWindow();
  EXPECT_EQ(manager_->startView(8, server_.channelAddress(), 2, 0), 12);
  EXPECT_TRUE(log_.has("[e]startView: failed to lock screen (err %d)", 12));
  EXPECT_EQ(manager_->confCore(), nullptr);
  plugin_->SetWindow(window_);
  ASSERT_EQ(manager_->startView(8, server_.channelAddress(), 2, 0), 0);
  ASSERT_EQ(manager_->stop(), 0);
  ASSERT_EQ(manager_->startView(8, server_.channelAddress(), 2, 5), 0);
  EXPECT_FALSE(manager_->videoTarget()->eventSource().enabled());
  manager_.reset();
  EXPECT_TRUE(log_.has("[i]### confManager destroyed ###"));
  // The display of the first view stays under the window; the last one is taken out.
  EXPECT_EQ(window_->getDrawingPrimitive()->sublayers().size(), 1u);
}

TEST(QemediaPluginTest, TheShellMakesOneManagerOnFirstUseAndStopsItAtShutdown) {
  testing::LogCapture log;
  EXPECT_EQ(parseMimeDescription(mimeDescription()),
            (std::map<std::string, std::string>{{kMimeType, "Media plugin for Velacord"}}));
  EXPECT_EQ(parseMimeDescription("a:b:;short:two;c::d:extra;;x"),
            (std::map<std::string, std::string>{{"a", ""}, {"c", "d"}}));
  PluginFactory factory;
  EXPECT_EQ(factory.getPluginName("anything"), "qemedia");
  EXPECT_EQ(factory.getPluginDescription(kMimeType), "Media plugin for Velacord");
  EXPECT_EQ(factory.getPluginDescription("application/x-other"), "");
  auto plugin = std::make_shared<QemediaPlugin>(ConfPlatform{});
  EXPECT_FALSE(plugin->isWindowless());
  EXPECT_FALSE(plugin->HandleEvent(nullptr, nullptr));
  plugin->shutdown();  // never scripted: only the log line
  EXPECT_TRUE(log.has("[i]QemediaPlugin::shutdown-->"));
  EXPECT_FALSE(plugin->confManager());
  FB::JSAPIPtr api = plugin->getRootJSAPI();
  ASSERT_TRUE(api);
  EXPECT_EQ(plugin->getRootJSAPI(), api);
  EXPECT_EQ(plugin->createJSAPI(), api);
  EXPECT_EQ(api->ToString(), "<JSAPI-Auto Javascript Object>");
  plugin->shutdown();
  EXPECT_FALSE(plugin->confManager());
  plugin.reset();
  EXPECT_TRUE(log.has("[i]QemediaPlugin::~QemediaPlugin"));
  // The page still holds the manager: it goes with the page's last reference.
  EXPECT_FALSE(log.has("[i]### confManager destroyed ###"));
  auto* manager = dynamic_cast<ConfManager*>(api.get());
  ASSERT_TRUE(manager);
  EXPECT_EQ(manager->stop(), 0);
  api.reset();
  EXPECT_TRUE(log.has("[i]### confManager destroyed ###"));
}

}  // namespace
}  // namespace qemedia
