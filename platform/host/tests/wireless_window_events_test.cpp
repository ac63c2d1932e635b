// The casting window's requests as the dev host answers them.
#include "platform/host/wireless_window_events.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/casting_scenarios.h"
#include "platform/host/casting_window_picture.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/window_events.h"

namespace devhost {
namespace {

// Key order is the host's own; only the members count.
using Json = nlohmann::json;

// Each test gets its own host and API. The tests build their own WirelessWindowEvents on api_,
// with the server address and version they expect back, and then speak to it as the page does,
// through ask().
class WirelessWindowEventsTest : public ::testing::Test {
 protected:
  WirelessWindowEventsTest() {
    // The Qt application has to be there before the host is built.
    engine::testing::qtApp();
    HostSettings settings;
    settings.dataDir = data_.path().toStdString();
    host_ = std::make_unique<DevHost>(settings);
    api_ = std::make_unique<HostApiService>(*host_);
  }
  // The answer's JSON text parsed; null for no answer.
  Json ask(const Json& params) {
    // Shared with the completion, so an answer that comes after the wait has given up still has
    // somewhere to go. The optional keeps "not answered yet" apart from "answered with a null
    // value".
    auto out = std::make_shared<std::optional<channels::EncodableValue>>();
    api_->toHostMessage(1, Front2NAMessage{"front_msg_type_custom", "wireless_event", params.dump()},
                        [out](channels::EncodableValue r, std::optional<HostApiError>) { *out = r; });
    // An expectation, not an assertion: gtest's ASSERT macros return without a value, which this
    // function cannot do. After a timeout the failure is recorded and the caller goes on with a
    // null Json.
    EXPECT_TRUE(engine::testing::waitUntil([&] { return out->has_value(); }));
    const channels::EncodableValue answer = out->value_or(channels::EncodableValue());
    // An answer that is not a string also comes back as null, so is_null() in a test means no JSON
    // text was given, not that nothing was answered.
    const auto* text = answer.getIf<std::string>();
    return text ? Json::parse(*text) : Json();
  }

  // Declared first and so destroyed last: api_ goes before the host_ it was built on, and the
  // directory outlives both.
  QTemporaryDir data_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<HostApiService> api_;
};

TEST_F(WirelessWindowEventsTest, QuestionsAreAnsweredWithTheirIdAndTheSettingsAreNamed) {
  WirelessWindowEvents events(*api_, "http://cast.test", "9.9.1");
  // The question's id comes back with the result, so the page can match the answer to its
  // question. The result is 1 until setConfirm(false) makes it 0.
  EXPECT_EQ(ask({{"cmd", "show_alert"}, {"data", {{"id", 3}, {"tip", "Stop?"}}}}), (Json{{"result", 1}, {"id", 3}}));
  events.setConfirm(false);
  EXPECT_EQ(ask({{"cmd", "show_alert"}, {"data", {{"id", 4}}}}), (Json{{"result", 0}, {"id", 4}}));
  EXPECT_EQ(ask({{"cmd", "query_wireless_config"}}),
            (Json{{"lum_share", 1}, {"server_url", "http://cast.test"}, {"user_name", "dev"}}));
  EXPECT_EQ(ask({{"cmd", "get_client_info"}}), (Json{{"client_version", "9.9.1"}}));
  EXPECT_TRUE(ask({{"cmd", "start_ocr"}, {"data", {{"event_ids", {"e1"}}}}}).is_null());
  // This dumps to a quoted string: valid JSON, but no object with a "cmd". It gets no answer, and
  // commands() notes it as an empty name.
  EXPECT_TRUE(ask(Json("not a command")).is_null());
  // One entry for each ask() in the order they came, repeats and unanswered ones included.
  EXPECT_EQ(events.commands(), (std::vector<std::string>{"show_alert", "show_alert", "query_wireless_config",
                                                         "get_client_info", "start_ocr", ""}));
}

TEST_F(WirelessWindowEventsTest, TheHostDrawnWindowShowsTheCastAsItGoes) {
  WirelessWindowEvents events(*api_, "http://cast.test", "9.9.1");
  WindowEvents windows(*host_, *api_);
  CastingWindowPicture picture(*host_, windows, events);
  const EngineId engine = 1;
  EXPECT_TRUE(picture.lines(engine).empty()) << "nothing is drawn before the window is shown";
  // The signal is emitted by hand in place of a real window opening. From here on lines(engine)
  // has something to draw.
  emit windows.windowShown(engine, "/WirelessFeMainPage");
  // Each step as the host's window or the page takes it, and the lines then drawn.
  struct Step {
    // True sends the command to the page through sendToWindow(); false has the page say it through
    // ask().
    bool fromHost;
    Json command;
    // The whole picture after the step, not only the line that changed.
    std::vector<std::string> shown;
  } steps[] = {
      {false, {{"cmd", "get_client_info"}}, {"无线投屏", "未在投屏"}},
      {true,
       {{"cmd", "start_connect"}, {"data", {{"cast_code", "111111"}, {"main_meeting_name", "Dev Room"}}}},
       {"无线投屏", "正在连接 Dev Room (111111)…"}},
      {false,
       {{"cmd", "start_connect"}, {"data", {{"cast_code", "111111"}, {"code", true}, {"status", 1}}}},
       {"无线投屏", "正在投屏到 Dev Room (111111)"}},
      {false,
       {{"cmd", "device_status_change"},
        {"data", {{"cast_code", "222222"}, {"status", 0}, {"device_status", 1}}}},
       {"无线投屏", "正在投屏到 Dev Room (111111)", "屏幕 222222 也在显示投屏"}},
      // A status that is no number is not taken.
      {false,
       {{"cmd", "device_status_change"}, {"data", {{"cast_code", "222222"}, {"status", "x"}}}},
       {"无线投屏", "正在投屏到 Dev Room (111111)", "屏幕 222222 也在显示投屏"}},
      {false,
       {{"cmd", "show_ask_uibc"}, {"data", {{"castName", "Dev Room"}}}},
       {"无线投屏", "正在投屏到 Dev Room (111111)", "屏幕 222222 也在显示投屏",
        "Dev Room 请求控制这台电脑"}},
      {true,
       {{"cmd", "agree_uibc"}},
       {"无线投屏", "正在投屏到 Dev Room (111111)", "屏幕 222222 也在显示投屏",
        "已允许远程操作：Dev Room"}},
      {false,
       {{"cmd", "generic_event"}, {"data", {{"type", "mouse_move"}, {"x", 0.5}}}},
       {"无线投屏", "正在投屏到 Dev Room (111111)", "屏幕 222222 也在显示投屏",
        "已允许远程操作：Dev Room", "来自屏幕的操作：1，最近：移动指针"}},
      {false,
       {{"cmd", "device_status_change"}, {"data", {{"cast_code", "222222"}, {"status", 7}}}},
       {"无线投屏", "正在投屏到 Dev Room (111111)", "屏幕 222222 已离开投屏（7）",
        "已允许远程操作：Dev Room", "来自屏幕的操作：1，最近：移动指针"}},
      // The event's type is told in words; a type the host does not know, or
      // none, is some other input, never the box's own wording.
      {false,
       {{"cmd", "generic_event"}, {"data", {{"type", "key_down"}, {"key", 65}}}},
       {"无线投屏", "正在投屏到 Dev Room (111111)", "屏幕 222222 已离开投屏（7）",
        "已允许远程操作：Dev Room", "来自屏幕的操作：2，最近：按下按键"}},
      {false,
       {{"cmd", "generic_event"}, {"data", {{"type", "gesture_42"}}}},
       {"无线投屏", "正在投屏到 Dev Room (111111)", "屏幕 222222 已离开投屏（7）",
        "已允许远程操作：Dev Room", "来自屏幕的操作：3，最近：其他操作"}},
      {false,
       {{"cmd", "generic_event"}, {"data", {{"x", 1}}}},
       {"无线投屏", "正在投屏到 Dev Room (111111)", "屏幕 222222 已离开投屏（7）",
        "已允许远程操作：Dev Room", "来自屏幕的操作：4，最近：其他操作"}},
      {false, {{"cmd", "stop_connect"}, {"data", {{"code", true}}}}, {"无线投屏", "未在投屏"}},
      {true,
       {{"cmd", "start_connect"}, {"data", {{"cast_code", "333333"}}}},
       {"无线投屏", "正在连接 333333…"}},
      {false,
       {{"cmd", "start_connect"}, {"data", {{"cast_code", "333333"}, {"code", false}, {"status", 4044}}}},
       {"无线投屏", "未能投屏到 333333"}},
  };
  // The steps share one picture, so a row's lines rest on the rows before it and the order
  // matters. The input counter, for example, runs from 1 to 4 over the four "generic_event" rows,
  // and "stop_connect" then takes the screen, control and input lines away together.
  for (const Step& step : steps) {
    if (step.fromHost) {
      // "data" may be left out, as "agree_uibc" does, and then goes as empty text. "cmd" must be
      // in every row, since operator[] on a const Json does not check for a missing key.
      const auto data = step.command.find("data");
      events.sendToWindow(engine, step.command["cmd"].get<std::string>(),
                          data == step.command.end() ? "" : data->dump());
    } else {
      // The answer is dropped here; only what is painted afterwards counts.
      ask(step.command);
    }
    EXPECT_EQ(picture.lines(engine), step.shown) << step.command.dump();
  }
  // The sound driver: asked for (without a page the answer is none), then as the page answers.
  events.sendToWindow(engine, "install_audio_drive");
  EXPECT_EQ(picture.lines(engine).back(), "投屏声音驱动安装失败（无应答）");
  // The three steps sent from the host (two "start_connect", one "agree_uibc") and this one make
  // four. It is an assertion because back() on an empty list is undefined.
  ASSERT_EQ(events.answers().size(), 4u);
  EXPECT_EQ(events.answers().back(), (std::pair<std::string, std::string>{"install_audio_drive", ""}));
  const std::pair<const char*, const char*> answers[] = {
      {R"({"status":3})", "投屏声音驱动已安装（此前已安装）"},
      {R"({"status":1})", "投屏声音驱动已安装"},
      {R"({"status":2})", "投屏声音驱动安装失败（2）"},
  };
  // The page's answers are handed in directly. Each replaces the last line: 3 and 1 both read as
  // installed, while 2 reads as a failure and shows its number.
  for (const auto& [answer, shown] : answers) {
    events.onAnswer(engine, "install_audio_drive", answer);
    EXPECT_EQ(picture.lines(engine).back(), shown) << answer;
  }
  EXPECT_TRUE(picture.lines(2).empty()) << "another engine is no casting window";
}

// A host-drawn casting scenario's picture waits for views that the window
// holds only once the host's painting of the scenario's state is in: the
// painting before it (nothing cast yet, a cast still connecting) names none
// of them all.
TEST_F(WirelessWindowEventsTest, TheHostDrawnScenariosWaitForThePaintingOfTheirState) {
  HostScenarios scenarios;
  addCastingScenarios(scenarios);
  using C = Json;
  const C hostAsksToCast = {{"cmd", "start_connect"},
                            {"data", {{"cast_code", "111111"}, {"main_meeting_name", "Dev Room"}}}};
  // The bool means the same as Step::fromHost above. The cast is complete only with the third
  // command, when a second screen reports its status.
  const std::vector<std::pair<bool, C>> cast = {
      {true, hostAsksToCast},
      {false, {{"cmd", "start_connect"}, {"data", {{"cast_code", "111111"}, {"code", true}}}}},
      {false,
       {{"cmd", "device_status_change"}, {"data", {{"cast_code", "222222"}, {"status", 0}}}}}};
  // A copy that goes on from the finished cast, so the remote input scenario passes through every
  // state of the cast first.
  std::vector<std::pair<bool, C>> remoteInput = cast;
  remoteInput.push_back({false, {{"cmd", "show_ask_uibc"}, {"data", {{"castName", "Dev Room"}}}}});
  remoteInput.push_back({true, {{"cmd", "agree_uibc"}}});
  remoteInput.push_back({false, {{"cmd", "generic_event"}, {"data", {{"type", "mouse_move"}}}}});
  const struct {
    const char* scenario;
    std::vector<std::pair<bool, C>> commands;
    const char* driverAnswer;  // the page's answer to "install_audio_drive", or none
  } cases[] = {
      {"casting-window-cast", cast, nullptr},
      {"casting-window-remote-input", remoteInput, nullptr},
      {"casting-driver-installed", {{true, {{"cmd", "install_audio_drive"}}}}, R"({"status":3})"},
      {"casting-driver-install-fails",
       {{true, {{"cmd", "install_audio_drive"}}}},
       R"({"status":2})"},
  };
  // The engine whose host messages ask() sends.
  const EngineId engine = 1;
  // Events, windows and picture are built anew for each case, so nothing painted for one scenario
  // can satisfy the next. They are destroyed in reverse order, the picture before the two it
  // refers to.
  for (const auto& c : cases) {
    const HostScenario* scenario = scenarios.find(c.scenario);
    ASSERT_TRUE(scenario) << c.scenario;
    const std::vector<std::string>& wanted = scenario->state.views;
    // With no views to wait for, reached() would be true from the start and the checks below would
    // tell nothing about the scenario.
    ASSERT_FALSE(wanted.empty()) << c.scenario;
    WirelessWindowEvents events(*api_, "http://cast.test", "9.9.1");
    WindowEvents windows(*host_, *api_);
    CastingWindowPicture picture(*host_, windows, events);
    emit windows.windowShown(engine, "/WirelessFeMainPage");
    // Reads the view names afresh at each call. All wanted views must be there at once; their
    // order and any further views do not matter.
    const auto reached = [&] {
      const std::vector<std::string> shown = picture.viewNames(engine);
      for (const std::string& view : wanted)
        if (std::find(shown.begin(), shown.end(), view) == shown.end()) return false;
      return true;
    };
    EXPECT_FALSE(reached()) << c.scenario << ": the first painting is not the state";
    for (const auto& [fromHost, command] : c.commands) {
      // Checked before each command, so only the last one may complete the set. For the cast that
      // means neither the connecting nor the connected painting is enough until
      // "device_status_change" has come.
      EXPECT_FALSE(reached()) << c.scenario << ": before " << command.dump();
      if (fromHost) {
        const auto data = command.find("data");
        events.sendToWindow(engine, command["cmd"].get<std::string>(),
                            data == command.end() ? "" : data->dump());
      } else {
        ask(command);
      }
    }
    // (Without a page here, the ask itself is answered with none at once.)
    if (c.driverAnswer) events.onAnswer(engine, "install_audio_drive", c.driverAnswer);
    EXPECT_TRUE(reached()) << c.scenario;
    // Each view names a line that is painted, in its order.
    EXPECT_EQ(picture.viewNames(engine).size() + 1, picture.lines(engine).size()) << c.scenario;
  }
}

}  // namespace
}  // namespace devhost
