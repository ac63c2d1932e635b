/*
 * Prepares a meeting in which the two window state holders run against scripted host answers. The
 * constructor scripts the answers, starts the engine state, drops the startup traffic and then
 * calls makeStates, which links the holders to each other and the window state to the recording
 * tool bar. A test usually acts through command and reads the outcome from windowActions,
 * messages, reportsOf and the tool bar's calls. The destructor disposes both holders before it
 * drains the clock and resets the engine state.
 */
#pragma once
// The main window's state holders in a meeting of the scenario world: the
// window state and the main content made afresh, a tool bar that records
// what it is asked and hangs up as told, and a host with a screen of a
// given frame that records window actions and frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_window_tool_bar.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/shell/multi_window_channel.h"
#include "app/shell/multi_window_manager.h"
// widgetsApp(), for the cases that build widgets.
#include "app/shell/tests/shell_test_support.h"

namespace window_testing {

using namespace meeting_testing;

// The plain fields are the script: a test sets them to choose what the getters and hangupAction
// answer, and reads calls for the order in which the tool bar was asked.
class RecordingToolBar : public ConfWindowToolBar {
 public:
  QCoro::Task<bool> hangupAction(bool showTips) override {
    calls.push_back(std::string("hangup ") + (showTips ? "tips" : "silent"));
    // When onHangup is set it alone decides the result and hangupEnds is not read; the call is
    // recorded before either, so it shows even while onHangup is still waiting.
    if (onHangup) co_return co_await onHangup();
    co_return hangupEnds;
  }
  QCoro::Task<void> leaveConference() override {
    calls.push_back("leave");
    co_return;
  }
  bool isMemberButtonSelected() const override { return memberSelected; }
  void pressMemberButton() override {
    calls.push_back("press member");
    memberSelected = true;
  }
  void syncRightPanelToNative() override { calls.push_back("sync right panel"); }
  bool showRightPanel() const override { return rightPanel; }
  // Counted apart from calls, so closing guides does not disturb comparisons of the call order.
  void closeAllGuides() override { ++guideCloses; }

  std::vector<std::string> calls;
  int guideCloses = 0;
  bool memberSelected = false;
  bool rightPanel = false;
  bool hangupEnds = true;
  std::function<QCoro::Task<bool>()> onHangup;
};

class WindowStateTest : public MeetingWorldTest {
 protected:
  WindowStateTest() {
    // The visible frame starts 25 lower and is 1055 high, so both frames end at 1080 and only a
    // strip at the top is reserved.
    setScreen(QRectF(0, 0, 1920, 1080), QRectF(0, 25, 1920, 1055));
    // Centred in the full frame: (1920 - 1280) / 2 = 320 and (1080 - 800) / 2 = 140.
    setWindowFrame(QRectF(320, 140, 1280, 800));
    host.answerHostEvent("isShareScreenMsg", Value(false));
    host.answer(kMeetingToHostCommand, [](const Value&) {
      return std::optional<Value>(channels::EncodableList{Value()});
    });
    for (const char* event :
         {"conf_layout_switch", "set_window_frame_on_screen", "conf_enable_lumshare_stream",
          "white_board_event_callback", "show_native_toast", "call_global_float_page_method"})
      host.answerHostEvent(event, Value());
    // Every call is recorded before it is answered. Only create_window gets a value back, the
    // window id 7; the other methods succeed without one.
    host.answerMethods(kMultiWindowChannel, [this](const channels::MethodCall& call) {
      windowCalls.push_back(call);
      if (call.method == "create_window")
        return engine::testing::ScriptedHost::MethodReply::success(
            channels::EncodableMap{{"windowId", int64_t{7}}});
      return engine::testing::ScriptedHost::MethodReply::success();
    });
    ConfMainContentStateChangeNotifier::resetForTest();
    host.answerHostEvent("engine_state_sync_register", Value());
    ConfEngineStateUtil::init(ConfFrontEngineType::voipMain);
    clock.runUntilIdle();
    // Startup messages are dropped here, but what makeStates causes afterwards stays recorded; a
    // test that counts from zero calls clearTraffic first.
    host.clearSent();
    makeStates();
  }
  ~WindowStateTest() override {
    // Disposal comes before the drain, so that work still queued runs while the holders, the tool
    // bar and the clock exist.
    window->dispose();
    content->dispose();
    clock.runUntilIdle();
    ConfEngineStateUtil::resetForTest();
  }

  void makeStates() {
    window = ConfWindowStateChangeNotifier::create();
    content = ConfMainContentStateChangeNotifier::create();
    window->setMainContent(content);
    window->setToolBar(toolBar);
    content->setWindowState(window);
  }

  static channels::EncodableMap rect(const QRectF& r) {
    return channels::EncodableMap{
        {"left", r.left()}, {"top", r.top()}, {"width", r.width()}, {"height", r.height()}};
  }
  void setScreen(const QRectF& frame, const QRectF& visible) {
    host.answerHostEvent("get_frame_of_screen", Value(rect(frame)));
    host.answerHostEvent("get_visible_frame_of_screen", Value(rect(visible)));
  }
  // The window's frame and its view's (the same here: no title bar).
  void setWindowFrame(const QRectF& frame) {
    host.answerHostEvent("get_window_frame_on_screen", Value(rect(frame)));
    host.answerHostEvent("get_view_frame_on_screen", Value(rect(frame)));
  }

  // The window actions in order: "action {args as JSON}".
  std::vector<std::string> windowActions() const {
    std::vector<std::string> out;
    for (const auto& call : windowCalls) {
      // Other window calls, such as create_window, are left out, so positions in the result count
      // actions only.
      if (call.method != "do_window_action") continue;
      const Json args = fromEncodable(call.arguments);
      out.push_back(args["action"].get<std::string>() + " " + args["args"].dump());
    }
    return out;
  }
  std::vector<Json> messages(const std::string& event) const {
    std::vector<Json> out;
    // A message without parameters gives a null entry, which keeps one entry for each message
    // sent.
    for (const auto& m : host.sentMessages(event))
      out.push_back(m.params ? Json::parse(*m.params) : Json());
    return out;
  }
  // The parameters of the usage reports of one id, oldest first, in either
  // form the host takes.
  std::vector<Json> reportsOf(const std::string& id) const {
    std::vector<Json> out;
    for (const auto& m : host.sentMessages("local_report")) {
      Json params = Json::parse(m.params.value_or("{}"));
      // A report may carry its fields directly or as JSON text under "data"; the inner object then
      // replaces the outer one before "rep_id" is compared.
      if (params.contains("data")) params = Json::parse(params["data"].get<std::string>());
      if (params.value("rep_id", "") == id) out.push_back(params["rep_params"]);
    }
    return out;
  }
  // Empties the records only: guideCloses, memberSelected and the scripted tool bar answers keep
  // their values.
  void clearTraffic() {
    host.clearSent();
    windowCalls.clear();
    toolBar->calls.clear();
    sent.clear();
  }
  void command(const std::string& name, const Json& params = Json()) {
    window->toFrontCommand(name, toEncodable(params));
    clock.runUntilIdle();
  }

  std::shared_ptr<RecordingToolBar> toolBar = std::make_shared<RecordingToolBar>();
  std::shared_ptr<ConfWindowStateChangeNotifier> window;
  std::shared_ptr<ConfMainContentStateChangeNotifier> content;
  std::vector<channels::MethodCall> windowCalls;
};

}  // namespace window_testing
