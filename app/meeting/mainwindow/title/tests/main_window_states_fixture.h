#pragma once
// The main window's smaller state holders in the main meeting engine: the
// meeting services of the scenario world run, the engine is `voipMain`, a
// case makes the conference it needs current in the service, and the host
// answers the multi-window channel with window ids from 7 on and the screen
// frames a case sets.
#include <gtest/gtest.h>

#include <QRectF>
#include <memory>
#include <string>
#include <vector>

#include "app/l10n/message_service.h"
#include "app/l10n/s.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/shell/multi_window_channel.h"
#include "app/shell/multi_window_manager.h"

namespace main_window_testing {

using namespace meeting_testing;

class MainWindowStatesTest : public MeetingWorldTest {
 protected:
  MainWindowStatesTest() {
    ConfEngineStateUtil::resetForTest();
    host.answerHostEvent("engine_state_sync_register", Value(true));
    ConfEngineStateUtil::init(ConfFrontEngineType::voipMain);
    ConfEngineBase::setMainConferenceSource([this] { return service().currentConf.get(); });
    setVisibleScreen(QRectF(0, 25, 1920, 1055));
    host.answerMethods(kMultiWindowChannel, [this](const channels::MethodCall& call) {
      windowCalls.push_back(call);
      if (call.method == "create_window")
        return engine::testing::ScriptedHost::MethodReply::success(
            channels::EncodableMap{{"windowId", nextWindowId++}});
      return engine::testing::ScriptedHost::MethodReply::success();
    });
    host.answerHostEvent("local_report", Value());
    host.answer(kMeetingToHostCommand, [](const Value&) {
      return std::optional<Value>(channels::EncodableList{Value()});
    });
    clock.runUntilIdle();
    host.clearSent();
    sent.clear();
    logs.clear();
  }
  ~MainWindowStatesTest() override {
    clock.runUntilIdle();
    ConfEngineBase::setMainConferenceSource(nullptr);
    ConfEngineStateUtil::resetForTest();
    MultiWindowManager::resetForTesting();
  }

  void setVisibleScreen(const QRectF& r) {
    host.answerHostEvent(
        "get_visible_frame_of_screen",
        Value(channels::EncodableMap{
            {"left", r.left()}, {"top", r.top()}, {"width", r.width()}, {"height", r.height()}}));
  }

  // Makes a conference of the user and `others` current in the service.
  std::shared_ptr<Conference> current(ConfClientStatus status, bool meeting = true,
                                      std::vector<int64_t> others = {kAlice, kBob}) {
    auto conference = meetingRecord();
    conference->isMeeting = meeting;
    conference->callType =
        meeting || others.size() > 1 ? ConferenceCallType::multi : ConferenceCallType::double_;
    const MemberPtr self = conference->currentMember();
    conference->allMembersMap.put(kSelf, self);
    conference->joinedMembers.push_back(self);
    for (int64_t uid : others) {
      auto member = ConferenceMember::create(uid, std::nullopt, uid == kAlice ? "Alice" : "Bob");
      member->micState = DeviceState::open;
      conference->allMembersMap.put(uid, member);
      conference->joinedMembers.push_back(member);
    }
    self->micState = DeviceState::open;
    conference->setClientStatus(status);
    service().currentConf = conference;
    return conference;
  }

  // A window call from the host to this engine, as the multi-window plugin
  // delivers it; runs only what is due now.
  void fromWindow(int64_t windowId, const std::string& method) {
    engine::detach(windowCall(windowId, method));
    clock.flush();
  }
  static QCoro::Task<void> windowCall(int64_t windowId, std::string method, Value args = Value()) {
    channels::EncodableMap call{{"windowId", windowId}, {"args", std::move(args)}};
    co_await MultiWindowManager::handleCall(std::move(method), std::move(call));
  }
  // The same with the window's argument, run until nothing is left to do.
  void callFromWindow(int64_t windowId, const std::string& method, const Json& args = nullptr) {
    engine::detach(windowCall(windowId, method, toEncodable(args)));
    clock.runUntilIdle();
  }

  // The multi-window calls as "method action {args}" ("create_window" with
  // its options).
  std::vector<std::string> windowTraffic() const {
    std::vector<std::string> out;
    for (const auto& call : windowCalls) {
      const Json args = fromEncodable(call.arguments);
      if (call.method == "do_window_action") {
        out.push_back(
            std::to_string(args["windowId"].get<int64_t>()) + " " +
            args["action"].get<std::string>() +
            (args.contains("args") && !args["args"].empty() ? " " + args["args"].dump() : ""));
      } else {
        out.push_back(call.method);
      }
    }
    return out;
  }

  // The data sent to child windows: "method {args}".
  std::vector<std::string> windowData() const {
    std::vector<std::string> out;
    for (const auto& call : windowCalls) {
      if (call.method != "invoke_sub_window_method") continue;
      const Json args = fromEncodable(call.arguments);
      out.push_back(args["method"].get<std::string>() + " " + args["args"].dump());
    }
    return out;
  }
  // The options of the first window created (null when none was).
  Json createdOptions() const {
    for (const auto& call : windowCalls)
      if (call.method == "create_window") return fromEncodable(call.arguments);
    return Json();
  }

  std::vector<channels::MethodCall> windowCalls;
  int64_t nextWindowId = 7;
};

}  // namespace main_window_testing
