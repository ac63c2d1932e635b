// Leaving one conference for another in a real App engine that the dev host
// starts: another window asks the main meeting engine to start a new call
// while one runs; the engine hangs up as the tool bar's hang-up button does
// and starts the new call once the old one has ended, without closing its
// window.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/tests/dev_host_engines.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/host_api_service.h"
#include "platform/host/main_meeting_engine.h"
#include "platform/host/window_events.h"

namespace devhost {
namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using engine::testing::waitUntil;
using Json = nlohmann::ordered_json;

class ConferenceSwitchHostTest : public testing::DevHostEnginesTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DevHostEnginesTest::SetUp());
    // The host's dialogs: each one heard, and pressed as the test says.
    api_->setEventHandler("event_show_native_dialog", [this](EngineId, const Front2NAMessage& m,
                                                             HostApiService::Completion done) {
      dialogs_.push_back(Json::parse(m.params.value_or(""), nullptr, false));
      done(EncodableValue(dialogAnswer_), std::nullopt);
    });
    windows_->addMeetingCommandObserver(
        [this](EngineId, const std::string& command, const EncodableValue&) {
          commands_.push_back(command);
        });
  }

  // The cids that reached the meeting, in order.
  std::vector<int64_t> onGoing() const {
    std::vector<int64_t> out;
    for (const Json& s : statuses_)
      if (s.value("status", "") == "onGoing" &&
          (out.empty() || out.back() != s.value("cid", int64_t{0})))
        out.push_back(s.value("cid", int64_t{0}));
    return out;
  }
  bool ended(int64_t cid) const {
    for (const Json& s : statuses_)
      if (s.value("status", "") == "ended" && s.value("cid", int64_t{0}) == cid) return true;
    return false;
  }
  int commandCount(const std::string& name) const {
    int n = 0;
    for (const auto& c : commands_) n += c == name;
    return n;
  }

  std::vector<Json> dialogs_;
  std::vector<std::string> commands_;
  // The first (cancelling) button, as nobody at the host presses one.
  int64_t dialogAnswer_ = 0;
};

TEST_F(ConferenceSwitchHostTest, ASwitchToANewCallHangsUpAsTheButtonDoesThenStartsIt) {
  // A call of the user alone: not shown as a meeting, so the user is asked
  // nothing on a hang-up of the button.
  startConference("First");
  ASSERT_TRUE(waitUntil([&] { return !onGoing().empty(); }, 30000))
      << "the first call never started" << goneEngines();
  const EngineId main = main_->running();
  ASSERT_NE(main, 0);
  const int64_t first = onGoing().front();
  ASSERT_FALSE(statuses_.back().value("is_meeting", true));
  dialogs_.clear();

  // The window that asks has confirmed the switch itself.
  windows_->deliverMeetingCommand(
      main, "main_engine_switch_to_start_new_conference",
      EncodableValue(EncodableMap{{"conf_info", EncodableMap{{"conf_name", "Second"}}},
                                  {"members", EncodableList{}}}));
  ASSERT_TRUE(waitUntil([&] { return onGoing().size() >= 2; }, 30000))
      << "the new call never started; dialogs: " << Json(dialogs_).dump() << goneEngines();
  EXPECT_TRUE(ended(first));
  EXPECT_NE(onGoing()[1], first);
  // The hang-up asked nothing: the window is not being closed.
  EXPECT_TRUE(dialogs_.empty()) << Json(dialogs_).dump();
  EXPECT_EQ(commandCount("close_conf_main_page"), 0);
}

}  // namespace
}  // namespace devhost
