#include "platform/host/note_panel_picture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <memory>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/note_panel_events.h"
#include "platform/host/tool_bar_events.h"

namespace devhost {
namespace {

using channels::EncodableValue;
using engine::testing::qtApp;
using engine::testing::waitUntil;

class DevHostNotePanelPictureTest : public ::testing::Test {
 protected:
  DevHostNotePanelPictureTest() {
    qtApp();
    HostSettings settings;
    settings.dataDir = data_.path().toStdString();
    host_ = std::make_unique<DevHost>(settings);
    api_ = std::make_unique<HostApiService>(*host_);
    events_ = std::make_unique<NotePanelEvents>(*api_);
    layout_ = std::make_unique<ToolBarEvents>(*api_, false);
    picture_ = std::make_unique<NotePanelPicture>(*host_, *events_, layout_.get());
  }

  void ask(const std::string& event, const std::string& params, EngineId engine = 3) {
    auto answered = std::make_shared<bool>(false);
    api_->toHostMessage(engine, Front2NAMessage{"front_msg_type_normal", event, params},
                        [answered](EncodableValue, std::optional<HostApiError>) {
                          *answered = true;
                        });
    EXPECT_TRUE(waitUntil([&] { return *answered; })) << event;
  }

  QTemporaryDir data_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<HostApiService> api_;
  std::unique_ptr<NotePanelEvents> events_;
  std::unique_ptr<ToolBarEvents> layout_;
  std::unique_ptr<NotePanelPicture> picture_;
};

// The notes as the main window opens, locates and closes them; an engine the
// host does not know is drawn in Chinese, the default language.
TEST_F(DevHostNotePanelPictureTest, FollowsTheWindowsNotesRequests) {
  const std::string shotTime =
      QDateTime::fromMSecsSinceEpoch(1798685536269).toString("HH:mm:ss").toStdString();
  const std::string nothing = "暂无笔记：截图和打开的AI纪要会显示在这里";
  const struct {
    const char* event;
    std::string params;
    std::vector<std::string> lines;
  } steps[] = {
      // Not open yet: nothing is drawn, whatever else the window asks.
      {"conf_notify_note_joinmidway_change", "{}", {}},
      {"conf_open_note", R"({"show":true,"openWindow":true,"id":1})", {}},
      {"conf_open_note", R"({"show":true,"openWindow":false,"id":1})", {"AI笔记", nothing}},
      {"conf_open_note_and_locate",
       R"({"show":true,"openWindow":false,"aigcModel":{"segId":"1","type":"screenShot",)"
       R"("content":"","sortTime":1798685536269,"aigcScreenshotNo":"1","topic":null}})",
       {"AI笔记", "截图 1 · " + shotTime}},
      {"conf_open_note_and_locate",
       R"({"show":true,"openWindow":false,"aigcModel":{"segId":"s2","type":"point",)"
       R"("content":"差旅费用削减10%"}})",
       {"AI笔记", "差旅费用削减10%", "截图 1 · " + shotTime}},
      // Located again: it moves to the top, once.
      {"conf_open_note_and_locate",
       R"({"show":true,"openWindow":false,"aigcModel":{"type":"screenShot",)"
       R"("aigcScreenshotNo":"1","summary":"三个里程碑"}})",
       {"AI笔记", "截图 1：三个里程碑", "差旅费用削减10%"}},
      // An item without text, a locate of the notes' own window and a
      // malformed request change nothing.
      {"conf_open_note_and_locate",
       R"({"show":true,"openWindow":false,"aigcModel":{"type":"point"}})",
       {"AI笔记", "截图 1：三个里程碑", "差旅费用削减10%"}},
      {"conf_open_note_and_locate",
       R"({"show":true,"openWindow":true,"aigcModel":{"type":"point","content":"x"}})",
       {"AI笔记", "截图 1：三个里程碑", "差旅费用削减10%"}},
      {"conf_open_note", "[1", {"AI笔记", "截图 1：三个里程碑", "差旅费用削减10%"}},
      {"conf_open_note", R"({"show":false,"openWindow":false})", {}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string(step.event) + " " + step.params);
    ask(step.event, step.params);
    EXPECT_EQ(picture_->lines(3), step.lines);
    EXPECT_EQ(picture_->located(3), step.lines.size() > 1 && step.lines[1] != nothing
                                        ? step.lines.size() - 1
                                        : 0);
  }
  // Another window's notes are its own; the requests are still kept.
  EXPECT_TRUE(picture_->lines(4).empty());
  EXPECT_EQ(events_->requests().size(), std::size(steps));
}

// The window switches its right column to another panel without closing the
// notes: they go; a switch to the notes, or one without a panel, keeps them.
TEST_F(DevHostNotePanelPictureTest, AnotherRightPanelTakesTheNotesAway) {
  const std::vector<std::string> open{"AI笔记", "待办"};
  ask("conf_open_note", R"({"show":true,"openWindow":false})");
  ask("conf_open_note_and_locate",
      R"({"show":true,"aigcModel":{"type":"todo","segId":"1","content":"待办"}})");
  const struct {
    std::string params;
    std::vector<std::string> lines;
  } switches[] = {
      {R"({"rightPanelSel":3})", open},
      {R"({"style":1})", open},
      {R"({"rightPanelSel":"1"})", open},
      {"not json", open},
      {R"({"rightPanelSel":1})", {}},
  };
  for (const auto& s : switches) {
    SCOPED_TRACE(s.params);
    ask("conf_layout_switch", s.params);
    EXPECT_EQ(picture_->lines(3), s.lines);
  }
  // Opened again, it shows what it had located.
  ask("conf_open_note", R"({"show":true,"openWindow":false})");
  EXPECT_EQ(picture_->lines(3), open);
}

TEST_F(DevHostNotePanelPictureTest, KeepsTheNewestItems) {
  ask("conf_open_note", R"({"show":true,"openWindow":false})");
  for (size_t i = 0; i < NotePanelPicture::kMaxItems + 2; ++i)
    ask("conf_open_note_and_locate",
        R"({"show":true,"aigcModel":{"type":"todo","segId":")" + std::to_string(i) +
            R"(","content":"todo )" + std::to_string(i) + "\"}}");
  const std::vector<std::string> lines = picture_->lines(3);
  ASSERT_EQ(lines.size(), NotePanelPicture::kMaxItems + 1);
  EXPECT_EQ(lines[1], "todo " + std::to_string(NotePanelPicture::kMaxItems + 1));
  EXPECT_EQ(lines.back(), "todo 2");
}

}  // namespace
}  // namespace devhost
