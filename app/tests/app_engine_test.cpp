// The dev host with real App engines on real sockets: windows are shown and
// pages report ready as each says,
// meeting windows register and reach each other through the host's relay,
// thrown errors arrive as crash reports, and a dead engine fails what was
// pending on it instead of leaving it waiting.
#include <gtest/gtest.h>
#include <signal.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/tests/dev_host_engines.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/window_events.h"

namespace devhost {
namespace {

using channels::EncodableMap;
using channels::EncodableValue;
using engine::testing::waitUntil;

class AppEngineTest : public testing::DevHostEnginesTest {
 protected:
  AppEngineTest() : DevHostEnginesTest({.meeting = false}) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DevHostEnginesTest::SetUp());
    QObject::connect(windows_.get(), &WindowEvents::crashReported,
                     [this](qint64 id, const QString& report) {
                       crashes_[id].push_back(QJsonDocument::fromJson(report.toUtf8()).object());
                     });
    QObject::connect(windows_.get(), &WindowEvents::meetingCommandRelayed,
                     [this](qint64 id, const QString& command) {
                       relayed_[id].push_back(command.toStdString());
                     });
    QObject::connect(
        windows_.get(), &WindowEvents::pageReady,
        [this](qint64 id, const QString& page) { ready_[id].push_back(page.toStdString()); });
  }

  // Opens a window and waits until it has drawn its first frame.
  EngineId openShown(const std::string& page, const std::string& lang = "en") {
    const EngineId id = host_->openWindow(page, lang);
    EXPECT_TRUE(
        waitUntil([&] { return windows_->shownPages().count(id) || gone_.count(id); }, 20000))
        << page << " was never shown";
    EXPECT_EQ(gone_.count(id), 0u) << gone_[id];
    return id;
  }

  std::map<EngineId, std::vector<QJsonObject>> crashes_;
  std::map<EngineId, std::vector<std::string>> relayed_;
  // The "pageName" of each "page_ready" an engine sent ("" without one).
  std::map<EngineId, std::vector<std::string>> ready_;
};

// A route's "data": Base64 of the JSON text, its "+" written %2B.
std::string routeData(const std::string& json) {
  return QUrl::toPercentEncoding(QByteArray::fromStdString(json).toBase64()).toStdString();
}

TEST_F(AppEngineTest, EveryWindowIsShownUnderItsRoute) {
  const EngineId a = openShown("/IMMainWindow", "zh");
  const EngineId b = openShown("ConfMemberList?data={}", "en");
  const EngineId c = openShown("/NoSuchPage");
  EXPECT_EQ(windows_->shownPages().at(a), "/IMMainWindow");
  EXPECT_EQ(windows_->shownPages().at(b), "ConfMemberList");
  EXPECT_EQ(windows_->shownPages().at(c), "/NoSuchPage");
  // The member list is a meeting window with its own role; the others have none.
  EXPECT_EQ(windows_->engineTypes().count(a), 0u);
  EXPECT_EQ(windows_->engineTypes().at(b), 8);
  // The engine answers the host's build question through its channel manager.
  auto info = toFront(a, "get_build_info");
  ASSERT_TRUE(info && info->is<EncodableMap>());
  EXPECT_EQ(*info->as<EncodableMap>().find(EncodableValue("version")),
            EncodableValue("25.05.28.1dca76f"));
}

// Each page of the route table tells the host it is ready as often as it
// says so, under the name it gives; the window's root adds nothing, and a
// page that says nothing sends nothing.
TEST_F(AppEngineTest, EachPageTellsTheHostItIsReadyItselfAndOnlyItself) {
  const std::string video = routeData(
      R"({"displayName":"Design","largeFileSize":2147483648,"chatType":1,"chatId":5,"items":[]})");
  const struct Case {
    std::string page;
    std::vector<std::string> ready;
  } cases[] = {
      {"/SmartDeviceEntrancePage", {}},
      {"/ConversationTopAvatar", {"/ConversationTopAvatar"}},
      // The cards send theirs without a page name.
      {"DynamicCard?data=" + routeData(R"({"msg_unique_key":"k","business_type":0})"), {""}},
      {"DynamicCard?data=" + routeData(R"({"msg_unique_key":"k","chat_info":{},)"
                                       R"("card_info":[{"msg":"","template":"",)"
                                       R"("dynamic_content":{}}]})"),
       {""}},
      {"/ConfMainWindow", {"/ConfMainWindow"}},
      {"ConfPreparePage", {"ConfPreparePage"}},
      {"/DeskTopBar", {"/DeskTopBar"}},
      {"/WirelessMainPage", {}},
      {"/WirelessFeMainPage", {}},
      {"/GlobalFloatingPanel", {"/GlobalFloatingPanel"}},
      {"ConfSubtitleMainPage", {}},
      {"/ConfSettingPage", {"/ConfSettingPage"}},
      {"ConfNetworkEnvCheckMainPage", {}},
      {"/RezizOdiviToolBar", {}},
      {"ConfChatWindow", {}},
      {"ConfToastPage", {}},
      {"/MeetingRoomAigcPage", {"/MeetingRoomAigcPage"}},
      {"CalledMainWindow", {"CalledMainWindow"}},
      {"ConfMemberList?data={}", {}},
      {"/IMMainWindow", {"/IMMainWindow"}},
      {"/PromptPanel", {}},
      {"ConfAigcWindow", {}},
      {"/AtSelectorPage", {"/AtSelectorPage"}},
      {"/MeetingReminderPage", {"/MeetingReminderPage"}},
      // The window's router and its first page, each once.
      {"/WorkStatusPage?data=" + routeData(R"({"onlineStatus":"1","items":[]})"),
       {"/WorkStatusPage", "/WorkStatusPage"}},
      {"/DropDownListPage?data=" + routeData(R"({"data":[{"value":"A"}]})"), {}},
      {"MessageFilterSortPage?data=" + routeData("[]"), {}},
      {"QeOpenWebContextView?data=" + routeData(R"({"context":{}})"), {}},
      {"/VideoListPage?data=" + video, {"/VideoListPage"}},
      {"RobotMenusSortPage", {}},
      {"QeChatCeilingPanel?data=" + routeData(R"({"defaultChatId":5,"defaultChatType":1})"), {}},
      {"ConfCalledReplyWindow?data=" + routeData(R"({"inviterUid":10005})"), {}},
  };
  // A few windows at a time, each closed once it has said all it says at its start.
  constexpr size_t kAtOnce = 4;
  for (size_t first = 0; first < std::size(cases); first += kAtOnce) {
    std::vector<std::pair<const Case*, EngineId>> open;
    for (size_t i = first; i < std::min(first + kAtOnce, std::size(cases)); ++i)
      open.emplace_back(&cases[i], host_->openWindow(cases[i].page, "en"));
    for (const auto& [c, id] : open) {
      SCOPED_TRACE(c->page);
      ASSERT_TRUE(waitUntil(
          [&, id = id] { return windows_->shownPages().count(id) || gone_.count(id); }, 30000));
      ASSERT_EQ(gone_.count(id), 0u) << gone_[id];
      // What the page sends in its first turns has reached the host before
      // the engine answers a later message.
      toFront(id, "get_build_info");
      EXPECT_EQ(ready_[id], c->ready);
      host_->closeEngine(id);
    }
  }
}

TEST_F(AppEngineTest, MeetingWindowsRegisterAndReachTheMainEngineThroughTheRelay) {
  const EngineId main = openShown("/ConfMainWindow");
  ASSERT_TRUE(waitUntil([&] { return windows_->engineTypes().count(main) == 1; }));
  EXPECT_EQ(windows_->engineTypes().at(main), 0);
  const EngineId bar = openShown("/DeskTopBar");
  // The bar's state asks the main engine for the meeting timer as it starts;
  // the bar, once registered, tells the main engine that it is there.
  ASSERT_TRUE(waitUntil([&] { return relayed_[main].size() >= 2; }, 10000));
  EXPECT_EQ(relayed_[main],
            (std::vector<std::string>{"init_conf_timer", "conf_engine_init_complate"}));
  EXPECT_EQ(windows_->engineTypes().at(bar), 1);
  // The main engine answers with its start-up push to the bar, and nothing else.
  ASSERT_TRUE(waitUntil([&] { return !relayed_[bar].empty(); }, 10000));
  for (const auto& command : relayed_[bar]) EXPECT_EQ(command, "update_conference_info");
}

TEST_F(AppEngineTest, AThrownErrorArrivesAsACrashReport) {
  const EngineId id = openShown("/PromptPanel");
  // Parameters the handler cannot read: it throws inside the engine.
  toFront(id, "microphone_mute_event", "{\"isMute\":\"loud\"}");
  ASSERT_TRUE(waitUntil([&] { return !crashes_[id].empty(); }, 10000));
  const QJsonObject report = crashes_[id][0];
  EXPECT_EQ(report.value("page").toString(), "/PromptPanel");
  EXPECT_TRUE(report.value("message").toString().contains("isMute"));
  EXPECT_EQ(report.value("business").toObject().value("type").toString(), "frontexception");
  EXPECT_EQ(report.value("business").toObject().value("custom").toString(),
            "{pageName: /PromptPanel}");
  EXPECT_TRUE(report.value("exceptionData").toString().contains("Front Exception"));
  // Where it was thrown: the frames of the stack, innermost first.
  const QString trace = report.value("business").toObject().value("fronttrace").toString();
  EXPECT_TRUE(trace.section('\n', 0, 0).contains(QRegularExpression(R"(/app/\S+:\d+:\d+ in \S)")))
      << trace.toStdString();
  EXPECT_TRUE(report.value("exceptionData").toString().contains("Stack: \n#0 "));
  // The engine lives on and answers the next message.
  EXPECT_EQ(gone_.count(id), 0u);
  EXPECT_TRUE(toFront(id, "close_window_action").has_value());
  EXPECT_EQ(crashes_[id].size(), 1u);
}

TEST_F(AppEngineTest, AnEngineThatDiesFailsWhatWasPendingOnIt) {
  const EngineId id = openShown("/PromptPanel");
  const qint64 pid = host_->engine(id)->processId();
  ASSERT_GT(pid, 0);
  // A stopped engine cannot answer: the host's call stays pending.
  ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGSTOP), 0);
  std::optional<EncodableValue> answer;
  api_->toFrontMessage(id, NA2FrontMessage{"get_build_info", std::nullopt},
                       [&](const EncodableValue& v) { answer = v; });
  engine::testing::drainEvents();
  EXPECT_FALSE(answer.has_value());
  ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGKILL), 0);
  ASSERT_TRUE(waitUntil([&] { return gone_.count(id) == 1; }, 10000));
  ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, 10000));
  EXPECT_TRUE(answer->isNull());
  EXPECT_EQ(windows_->shownPages().count(id), 0u);
  // Later calls to the gone engine complete at once, empty.
  std::optional<EncodableValue> late;
  api_->toFrontMessage(id, NA2FrontMessage{"get_build_info", std::nullopt},
                       [&](const EncodableValue& v) { late = v; });
  EXPECT_TRUE(late.has_value());
}

// Every engine installs each module's receiver and handler as it starts,
// whatever its page: each module's event finds its receiver in a window that
// has nothing to do with the module (what the receiver then makes of the
// empty parameters is its own matter).
TEST_F(AppEngineTest, EveryEngineHasEachModulesReceiver) {
  const EngineId id = openShown("/PromptPanel");
  const std::pair<const char*, const char*> events[] = {
      {"send_top_conversation_list", "{}"},
      {"chat_tab_fetch", "{}"},
      {"remove_top_msg", "{}"},
      {"follow_switch", "{}"},
      {"dc_card_destroy", "{}"},
      {"dc_content_changed", "{}"},
      {"global_search_error", "{}"},
      {"tab_bar_close", "{}"},
      {"update_work_status", "{}"},
      {"work_status_page_switch", "{}"},
      {"wireless_event", "{}"},
      {"share_meeting_config_info_to_chat", "{}"},
      {"share_live_config_info_to_chat", "{}"},
      {"smart_device_event", "{}"},
      {"recv_wave_cast_info", R"({"cast_code":"123456"})"},
  };
  for (const auto& [event, params] : events) toFront(id, event, params);
  engine::testing::drainEvents();
  EXPECT_EQ(gone_.count(id), 0u) << gone_[id];
  for (const QJsonObject& report : crashes_[id]) {
    const QString message = report.value("message").toString();
    EXPECT_FALSE(message.contains("no receiver for") || message.contains("no handler for"))
        << message.toStdString();
  }
}

TEST_F(AppEngineTest, HostAnswersTheWindowRequests) {
  const EngineId id = openShown("/PromptPanel");
  auto ask = [&](const char* event, std::optional<std::string> params = {}) {
    std::optional<EncodableValue> out;
    api_->toHostMessage(id, Front2NAMessage{std::nullopt, event, std::move(params)},
                        [&](EncodableValue v, std::optional<HostApiError> error) {
                          EXPECT_FALSE(error) << event << ": " << error->code;
                          out = std::move(v);
                        });
    EXPECT_TRUE(out.has_value()) << event;
    return out.value_or(EncodableValue());
  };
  EXPECT_EQ(ask("app_online_status"), EncodableValue(true));
  // The configuration answers with the built-in values: the channel
  // monitor's limits are not set there, so its own defaults hold.
  EXPECT_EQ(ask("front_call_native_qecore_dynaConfig",
                R"({"qecoreKey":":front_chn_monitor/@chn_call_interval","type":"configInt64"})"),
            EncodableValue(int64_t{0}));
  EXPECT_EQ(ask("front_call_native_qecore_dynaConfig",
                R"({"qecoreKey":"voip_sync_key_settings","type":"configJson"})"),
            EncodableValue(R"({"req_timeout_ms":"3000","retry_times":"3"})"));
  EXPECT_EQ(ask("front_call_native_qecore_dynaConfig", R"({"qecoreKey":"nothing"})"),
            EncodableValue(""));
  EXPECT_EQ(ask("get_mouse_location"), EncodableValue(EncodableMap{{"x", 0.0}, {"y", 0.0}}));
  EXPECT_TRUE(ask("show_tooltip", R"({"tips":"t","rect":{}})").isNull());
}

}  // namespace
}  // namespace devhost
