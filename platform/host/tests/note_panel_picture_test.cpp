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
    picture_ = std::make_unique<NotePanelPicture>(
        *host_, *events_, layout_.get(),
        [this](EngineId engine, std::function<void(const nlohmann::ordered_json&)> done) {
          minutesRead_.push_back(engine);
          done(minutes_);
        });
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
  // The window's minutes, as it answers "getAllAIGCList", and who was asked.
  nlohmann::ordered_json minutes_ = nlohmann::ordered_json::parse(R"({"aigc_list":[
      {"aigc_id":"a1","segment_id":"s1","content":[
        {"type":"todo","value":[{"id":5,"text":"待办"}]},
        {"type":"point","value":[{"id":12,"text":"差旅费用削减10%"}]}]},
      {"aigc_id":"a1","segment_id":"s2","content":[
        {"type":"todo","value":[{"id":6,"text":"另一个待办"}]}]}]})");
  std::vector<EngineId> minutesRead_;
};

std::string todoAt(const char* segment, int id) {
  return std::string(R"({"type":"todo","aigcId":"a1","segmentId":")") + segment +
         R"(","aigc_content_id":)" + std::to_string(id) + "}";
}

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
      // The new screenshot's notice comes first; the locate names it by number.
      {"conf_notify_note_aigc_add",
       R"({"screenshotTime":1798685536269,"fileUrl":"/files/1","aigcScreenshotNo":"1"})",
       {"AI笔记", nothing}},
      {"conf_open_note_and_locate",
       R"({"show":true,"openWindow":false,"aigcModel":{"type":"screenShot","id":"1"}})",
       {"AI笔记", "截图 1 · " + shotTime}},
      // A key point by its content id, read from the window's minutes.
      {"conf_open_note_and_locate",
       R"({"show":true,"openWindow":false,"aigcModel":{"type":"point","id":"12"}})",
       {"AI笔记", "差旅费用削减10%", "截图 1 · " + shotTime}},
      // Located again: it moves to the top, once.
      {"conf_open_note_and_locate",
       R"({"show":true,"openWindow":false,"aigcModel":{"type":"screenShot","id":"1"}})",
       {"AI笔记", "截图 1 · " + shotTime, "差旅费用削减10%"}},
      {"conf_open_note_and_locate",
       R"({"show":true,"openWindow":false,"aigcModel":{"type":"midwaySummary","id":"m3"}})",
       {"AI笔记", "加入前的讨论", "截图 1 · " + shotTime, "差旅费用削减10%"}},
      // A to-do of another segment than the minutes have it in, one they
      // lack, a locate of the notes' own window and a malformed request
      // change nothing.
      {"conf_open_note_and_locate",
       R"({"show":true,"openWindow":false,"aigcModel":)" + todoAt("s2", 5) + "}",
       {"AI笔记", "加入前的讨论", "截图 1 · " + shotTime, "差旅费用削减10%"}},
      {"conf_open_note_and_locate",
       R"({"show":true,"openWindow":false,"aigcModel":{"type":"point","id":"99"}})",
       {"AI笔记", "加入前的讨论", "截图 1 · " + shotTime, "差旅费用削减10%"}},
      {"conf_open_note_and_locate",
       R"({"show":true,"openWindow":true,"aigcModel":{"type":"point","id":"12"}})",
       {"AI笔记", "加入前的讨论", "截图 1 · " + shotTime, "差旅费用削减10%"}},
      {"conf_open_note",
       "[1",
       {"AI笔记", "加入前的讨论", "截图 1 · " + shotTime, "差旅费用削减10%"}},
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
  // Another window's notes are its own; the requests are still kept. Only
  // the to-dos and points were read from the minutes, each from its window.
  EXPECT_TRUE(picture_->lines(4).empty());
  EXPECT_EQ(events_->requests().size(), std::size(steps));
  EXPECT_EQ(minutesRead_, (std::vector<EngineId>{3, 3, 3}));
}

// The window switches its right column to another panel without closing the
// notes: they go; a switch to the notes, or one without a panel, keeps them.
TEST_F(DevHostNotePanelPictureTest, AnotherRightPanelTakesTheNotesAway) {
  const std::vector<std::string> open{"AI笔记", "待办"};
  ask("conf_open_note", R"({"show":true,"openWindow":false})");
  ask("conf_open_note_and_locate", R"({"show":true,"aigcModel":)" + todoAt("s1", 5) + "}");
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
  auto& todos = minutes_["aigc_list"][0]["content"][0]["value"];
  for (size_t i = 0; i < NotePanelPicture::kMaxItems + 2; ++i)
    todos.push_back({{"id", 100 + i}, {"text", "todo " + std::to_string(i)}});
  ask("conf_open_note", R"({"show":true,"openWindow":false})");
  for (size_t i = 0; i < NotePanelPicture::kMaxItems + 2; ++i)
    ask("conf_open_note_and_locate",
        R"({"show":true,"aigcModel":)" + todoAt("s1", 100 + static_cast<int>(i)) + "}");
  const std::vector<std::string> lines = picture_->lines(3);
  ASSERT_EQ(lines.size(), NotePanelPicture::kMaxItems + 1);
  EXPECT_EQ(lines[1], "todo " + std::to_string(NotePanelPicture::kMaxItems + 1));
  EXPECT_EQ(lines.back(), "todo 2");
}

}  // namespace
}  // namespace devhost
