#pragma once
// The tool bar with the AI-minutes and smart-record actions recorded, and the
// host's button dialogs answered from a script: each dialog takes the next
// answer and may first run what happens while it is open.
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/meeting/mainwindow/toolbar/tests/tool_bar_fixture.h"

namespace toolbar_testing {

class MinutesTest : public ToolBarTest {
 protected:
  struct Answer {
    int64_t button;
    std::function<void()> whileOpen;
  };

  MinutesTest() {
    auto& actions = ConfToolBarMinutesActions::installed();
    actions.startAigc = [this] { calls.push_back("startAigc"); };
    actions.stopAigc = [this] { calls.push_back("stopAigc"); };
    actions.askAigc = [this] { calls.push_back("askAigc"); };
    actions.replyAigc = [this](bool agree) {
      calls.push_back(agree ? "replyAigc yes" : "replyAigc no");
    };
    actions.showAigcWindow = [this] { calls.push_back("showAigcWindow"); };
    actions.closeAigcWindow = [this] { calls.push_back("closeAigcWindow"); };
    actions.applySmartRecord = [this] { calls.push_back("applySmartRecord"); };
    actions.acceptSmartRecordApply = [this] { calls.push_back("accept"); };
    actions.refuseSmartRecordApply = [this](const std::string& uids) {
      calls.push_back("refuse " + uids);
    };
    actions.stopSmartRecordRecoring = [this] { calls.push_back("stopRecording"); };
    actions.updateASRCaptionsStatus = [this](bool on) {
      calls.push_back(on ? "captions on" : "captions off");
    };
    // The host takes the meeting commands (the relays to the screen-share bar).
    host.answer(kMeetingToHostCommand, [](const Value&) {
      return std::optional<Value>(channels::EncodableList{Value()});
    });
    host.answerHostEvent("event_show_native_dialog", [this](const Front2NAMessage& m) {
      dialogs.push_back(Json::parse(*m.params));
      if (script.empty()) return Value(int64_t{-1});
      Answer answer = std::move(script.front());
      script.pop_front();
      if (answer.whileOpen) answer.whileOpen();
      return Value(answer.button);
    });
  }

  // Every detached task of a case ends without an error.
  ~MinutesTest() override {
    EXPECT_TRUE(uncaught.empty()) << (uncaught.empty() ? "" : uncaught[0]);
  }

  void answer(int64_t button, std::function<void()> whileOpen = {}) {
    script.push_back({button, std::move(whileOpen)});
  }
  std::vector<std::string> dialogTexts() const {
    std::vector<std::string> out;
    for (const auto& d : dialogs) out.push_back(d.value("content", ""));
    return out;
  }
  std::vector<Json> hostMessages(const std::string& event) const {
    std::vector<Json> out;
    for (const auto& m : host.sentMessages(event))
      out.push_back(m.params ? Json::parse(*m.params) : Json());
    return out;
  }
  std::vector<std::string> toastTexts() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("show_native_toast"))
      out.push_back(Json::parse(*m.params).at("message").get<std::string>());
    return out;
  }

  std::deque<Answer> script;
  std::vector<Json> dialogs;
  std::vector<std::string> calls;
};

}  // namespace toolbar_testing
