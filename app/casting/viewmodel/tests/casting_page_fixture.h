#pragma once
// The casting main page's models against the scripted casting plugin (an
// in-memory messenger pair), the scripted host, a calendar service on
// loopback HTTP and a real page for the dialogs, on a virtual clock.
#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>

#include "app/casting/logic/method_channel_vuduvizu_plugin.h"
#include "app/casting/viewmodel/wireless_main_view_model.h"
#include "app/casting/viewmodel/wireless_state_view_models.h"
#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/double_button_dialog.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "platform/channels/testing/loopback_messenger.h"
#include "platform/engine/testing/window_events.h"
#include "platform/navigator/navigator.h"
#include "platform/service/loopback_http_server.h"
#include "platform/service/scripted_casting_plugin.h"

class CastingPageTest : public ServicesTest {
 protected:
  using Json = nlohmann::ordered_json;
  using ViewType = WirelessMainViewModel::ViewType;
  static constexpr char kLocations[] = "/appointment/location/get";

  CastingPageTest()
      : plugin(loop.second(), [](std::function<void()> f) { engine::post(std::move(f)); }),
        navigator(nav::NavigatorKey(), [](const nav::RouteSettings&) {
          return std::make_unique<nav::Route>(nav::RouteSettings{"/"}, [] { return new QWidget; });
        }) {
    VuduvizuPluginPlatform::setInstance(std::make_shared<MethodChannelVuduvizuPlugin>(&loop.first()));
    WirelessLogic::resetForTest();
    WirelessMainViewModel::resetForTest();
    resetWirelessStateViewModelsForTest();
    plugin.boxes = {{"888888", "A1", "Tower"},   {"888801", "A1", "Tower"}, {"888802", "A1 east", ""},
                    {"777777", "B2", "Annex"},   {"555555", "C3", "Annex", "5"}};
    EXPECT_TRUE(server.listen());
    host.answerHostEvent("event_get_http_head", Value(channels::EncodableMap{}));
    host.answerHostEvent("event_is_use_http_proxy", Value(false));
    host.answerHostEvent("event_get_server_url", [this](const Front2NAMessage& m) {
      return Value(server.baseUrl() + Json::parse(*m.params)["path"].get<std::string>());
    });
    meetings({});
    navigator.resize(480, 360);
    navigator.pushNamed("/");
    // The module as the page starts it, its listeners registered.
    WirelessLogic::pageListeners(false) = wirelessMainPageListeners();
    auto started = WirelessLogic::initWirelessModule(LaunchWireLessMainPageParam{}, false);
    clock.flush();
    EXPECT_TRUE(started.isCompleted());
  }
  ~CastingPageTest() override {
    WirelessMainViewModel::resetForTest();
    resetWirelessStateViewModelsForTest();
    WirelessLogic::resetForTest();
    VuduvizuPluginPlatform::setInstance(nullptr);
  }

  WirelessMainViewModel& vm() { return WirelessMainViewModel::instance(); }
  QWidget* page() { return navigator.routeAt(0)->view(); }

  // The calendar's meetings: room and start time.
  void meetings(std::vector<std::pair<std::string, int64_t>> rooms) {
    Json list = Json::array();
    int64_t id = 1;
    for (const auto& [room, start] : rooms)
      list.push_back({{"id", id++}, {"start_time", start}, {"location", Json::array({room})}});
    const std::string body = Json{{"code", 200}, {"msg", "ok"}, {"data", {{"total", list.size()}, {"locations", list}}}}.dump();
    server.route(kLocations, [this, body](auto ex) {
      ++calendarAsks;
      ex->respondJson(200, body);
    });
  }

  // Runs the loop and the clock's due timers until `done` holds (the
  // calendar answers over real sockets).
  template <typename Pred>
  bool settle(Pred done) {
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) {
      clock.flush();
      QApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    clock.flush();
    return done();
  }
  size_t logCount(const std::string& part) const {
    size_t n = 0;
    for (const std::string& l : logLines()) n += l.find(part) != std::string::npos;
    return n;
  }
  // Waits for the page's next suggestion round to end: the calendar's answer
  // looked up through the plugin, or the calendar's failure.
  void awaitSuggestions(size_t rounds = 1) {
    auto ended = [this] { return logCount("searchLocations::result=") + logCount("queryCalendarLocationsError"); };
    const size_t before = ended();
    ASSERT_TRUE(settle([&] { return ended() >= before + rounds; }));
  }

  std::vector<std::string> toasts() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("show_native_toast"))
      out.push_back(Json::parse(*m.params)["message"].get<std::string>());
    return out;
  }
  std::vector<std::string> hostEvents() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("wireless_event"))
      out.push_back(Json::parse(*m.params)["cmd"].get<std::string>());
    return out;
  }
  // The plugin calls of one method, their arguments.
  std::vector<std::string> callsOf(const std::string& method) const {
    std::vector<std::string> out;
    for (const std::string& c : plugin.calls())
      if (c.rfind(method + " ", 0) == 0) out.push_back(c.substr(method.size() + 1));
    return out;
  }
  static std::string codeOf(const WirelessMainViewModel::Entry& e) {
    return e && e->searchResultItemData ? e->searchResultItemData->tpCode.value_or("") : "";
  }
  static std::vector<std::string> codes(const WirelessMainViewModel::Entries& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(codeOf(e));
    return out;
  }

  DoubleButtonDialogView* dialog() {
    QApplication::processEvents();
    return navigator.depth() > 1 ? dynamic_cast<DoubleButtonDialogView*>(navigator.topRoute()->view()) : nullptr;
  }
  // The user clicks the dialog's button ("Cancel" left, "Confirm" right), in
  // the page's window.
  void answerDialog(bool confirm) {
    DoubleButtonDialogView* view = dialog();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->leftButton()->text(), "Cancel");
    EXPECT_EQ(view->rightButton()->text(), "Confirm");
    navigator.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigator));
    window_events::Pointer pointer(navigator);
    pointer.click(confirm ? *view->rightButton() : *view->leftButton());
    QApplication::processEvents();
    clock.flush();
  }

  // Types `code`, looks it up and casts to it; the page ends in the casting scene.
  void castTo(const std::string& code) {
    vm().codeInputChange(code);
    clock.flush();
    vm().onCastBtnTap();
    clock.flush();
    ASSERT_EQ(vm().viewType(), ViewType::SCENE_CASTING);
  }

  int app_ = (ensureTestApplication(), 0);
  channels::testing::LoopbackMessenger loop;
  service::ScriptedCastingPlugin plugin;
  service::LoopbackHttpServer server;
  nav::Navigator navigator;
  int calendarAsks = 0;
};
