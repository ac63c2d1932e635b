// The main meeting window in the real App engine behind the dev host: each
// small style gives the window its size, and the host keeps a picture of the
// window in each (in VELACORD_SCREENSHOT_DIR when that is set, else in the
// test's folder, which goes with it).
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/tests/dev_host_engines.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/multi_window_service.h"
#include "platform/host/small_window_events.h"
#include "platform/host/tool_bar_events.h"
#include "platform/host/window_events.h"
#include "platform/host/window_pictures.h"

namespace devhost {
namespace {

using channels::EncodableMap;
using channels::EncodableValue;
using engine::testing::waitUntil;

class SmallWindowPicturesTest : public testing::DevHostEnginesTest {
 protected:
  SmallWindowPicturesTest()
      : DevHostEnginesTest({.meeting = false, .toolBar = true, .multiWindow = true}) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DevHostEnginesTest::SetUp());
    pictures_ = std::make_unique<WindowPictures>(*host_);
    smallWindow_ = std::make_unique<SmallWindowEvents>(*api_);
  }
  void TearDown() override {
    smallWindow_.reset();
    pictures_.reset();
    DevHostEnginesTest::TearDown();
  }

  EngineId openMainWindow() {
    const EngineId id = host_->openWindow("/ConfMainWindow", "en");
    EXPECT_TRUE(
        waitUntil([&] { return windows_->readyPages().count(id) || gone_.count(id); }, 20000));
    EXPECT_EQ(gone_.count(id), 0u) << gone_[id];
    return id;
  }
  void command(EngineId id, const std::string& name, EncodableMap params = {}) {
    windows_->deliverMeetingCommand(id, name, EncodableValue(std::move(params)));
  }
  // Waits for the host's window to take the size.
  bool sized(EngineId id, double width, double height) {
    return waitUntil(
        [&] {
          const HostWindow* w = multiWindow_->window(id);
          return w && w->frame.width == width && w->frame.height == height;
        },
        10000);
  }
  // The engine's picture once it shows the size, kept under `name`.
  QImage picture(EngineId id, int width, int height, const QString& name) {
    QImage image;
    waitUntil(
        [&] {
          std::optional<std::optional<std::string>> answer;
          pictures_->request(id, [&](std::optional<std::string> png) { answer = std::move(png); });
          if (!waitUntil([&] { return answer.has_value(); }, 5000) || !*answer) return false;
          image = QImage::fromData(QByteArray::fromStdString(**answer), "PNG");
          return image.width() == width && image.height() == height;
        },
        10000);
    const QString keep = qEnvironmentVariable("VELACORD_SCREENSHOT_DIR");
    if (!image.isNull()) image.save(QDir(keep.isEmpty() ? data_.path() : keep).filePath(name));
    return image;
  }
  std::vector<std::string> layoutSwitches() const {
    std::vector<std::string> out;
    for (const auto& [engine, params] : toolBar_->layoutSwitches()) out.push_back(params);
    return out;
  }

  std::unique_ptr<WindowPictures> pictures_;
  std::unique_ptr<SmallWindowEvents> smallWindow_;
};

TEST_F(SmallWindowPicturesTest, EachSmallStyleGivesTheWindowItsSize) {
  const EngineId id = openMainWindow();
  // The page gives the window its default size first.
  ASSERT_TRUE(sized(id, 1360, 806));

  command(id, "conf_main_window_event_change_style", EncodableMap{{"style", int64_t{1}}});
  ASSERT_TRUE(sized(id, 200, 144));
  EXPECT_EQ(layoutSwitches().back(), R"({"style":1})");
  EXPECT_EQ(picture(id, 200, 144, "small_normal.png").size(), QSize(200, 144));

  // The small window's member button: the largest small window, and back.
  command(id, "member_click");
  ASSERT_TRUE(sized(id, 332, 812));
  EXPECT_EQ(picture(id, 332, 812, "small_maximum.png").size(), QSize(332, 812));
  command(id, "member_click");
  ASSERT_TRUE(sized(id, 200, 40));
  EXPECT_EQ(picture(id, 200, 40, "small_minimize.png").size(), QSize(200, 40));

  // Folded to the ball the window hides; unfolded it is back at the top
  // right of the visible screen.
  command(id, "floatball_window", EncodableMap{{"enable", true}});
  ASSERT_TRUE(waitUntil([&] { return !multiWindow_->window(id)->visible; }, 10000));
  command(id, "floatball_window", EncodableMap{{"enable", false}});
  const WindowFrame visible = MultiWindowService::kVisibleScreenFrame;
  const WindowFrame topRight{visible.left + visible.width - 230, visible.top + 50, 200, 40};
  // Shown first, then placed.
  EXPECT_TRUE(waitUntil(
      [&] {
        const HostWindow* w = multiWindow_->window(id);
        return w->visible && w->frame == topRight;
      },
      10000));

  // The screen-share style's bar has the minimized size.
  command(id, "conf_main_window_event_change_style", EncodableMap{{"style", int64_t{3}}});
  ASSERT_TRUE(waitUntil([&] { return layoutSwitches().back() == R"({"style":3})"; }, 10000));
  ASSERT_TRUE(sized(id, 200, 40));
  EXPECT_EQ(picture(id, 200, 40, "share_bar.png").size(), QSize(200, 40));
  // The share bar's member button also tells the host to update its
  // full-screen button.
  command(id, "member_click");
  ASSERT_TRUE(sized(id, 332, 812));
  EXPECT_EQ(picture(id, 332, 812, "share_bar_maximum.png").size(), QSize(332, 812));
  ASSERT_FALSE(smallWindow_->requests().empty());
  EXPECT_EQ(smallWindow_->requests().back().event, "update_fullscreen_show");
  EXPECT_EQ(gone_.count(id), 0u);
}

}  // namespace
}  // namespace devhost
