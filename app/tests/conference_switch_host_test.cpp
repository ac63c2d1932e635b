// Leaving one conference for another in a real App engine that the dev host
// starts: another window asks the main meeting engine to start a new call
// while one runs; the engine hangs up as the tool bar's hang-up button does
// and starts the new call once the old one has ended, without closing its
// window.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/config_report_events.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/main_meeting_engine.h"
#include "platform/host/meeting_events.h"
#include "platform/host/rtc_standin_host.h"
#include "platform/host/session_events.h"
#include "platform/host/window_events.h"

namespace devhost {
namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using engine::testing::qtApp;
using engine::testing::waitUntil;
using Json = nlohmann::ordered_json;

class ConferenceSwitchHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    ASSERT_TRUE(data_.isValid());
    HostSettings settings;
    settings.engineProgram = VELACORD_APP_ENGINE;
    settings.dataDir = data_.filePath("data").toStdString();
    settings.engineEnvironment.emplace_back("QT_QPA_PLATFORM", "offscreen");
    host_ = std::make_unique<DevHost>(settings);
    api_ = std::make_unique<HostApiService>(*host_);
    // In the order of the host program's start-up.
    installConfigAndReportEvents(*api_, config_);
    installMeetingEvents(*api_, *host_);
    api_->setEventHandler("conference_status_changed", [this](EngineId, const Front2NAMessage& m,
                                                              HostApiService::Completion done) {
      const Json state = Json::parse(m.params.value_or(""), nullptr, false);
      if (state.is_object()) statuses_.push_back(state);
      done({}, std::nullopt);
    });
    session_ = std::make_unique<SessionEvents>(*api_);
    // The host's dialogs: each one heard, and pressed as the test says.
    api_->setEventHandler("event_show_native_dialog", [this](EngineId, const Front2NAMessage& m,
                                                             HostApiService::Completion done) {
      dialogs_.push_back(Json::parse(m.params.value_or(""), nullptr, false));
      done(EncodableValue(dialogAnswer_), std::nullopt);
    });
    rtc_ = std::make_unique<RtcStandinHost>(*host_);
    windows_ = std::make_unique<WindowEvents>(*host_, *api_);
    main_ = std::make_unique<MainMeetingEngine>(*host_, *windows_);
    windows_->addMeetingCommandObserver(
        [this](EngineId, const std::string& command, const EncodableValue&) {
          commands_.push_back(command);
        });
    QObject::connect(host_.get(), &DevHost::engineGone,
                     [this](qint64 id, const QString& why) { gone_[id] = why.toStdString(); });
  }
  void TearDown() override {
    main_.reset();
    windows_.reset();
    rtc_.reset();
    session_.reset();
    api_.reset();
    host_.reset();
  }

  std::string goneEngines() const {
    std::string out;
    for (const auto& [id, why] : gone_) out += " engine " + std::to_string(id) + ": " + why;
    return out;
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
  // A call of the user alone: not shown as a meeting, so the user is asked
  // nothing on a hang-up of the button.
  void startCall(const std::string& name) {
    main_->deliver("main_engine_start_conference",
                   EncodableValue(EncodableMap{{"conf_name", name},
                                               {"conf_info", EncodableMap{}},
                                               {"members", EncodableList{}}}),
                   "en");
  }

  QTemporaryDir data_;
  service::DynamicConfig config_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<HostApiService> api_;
  std::unique_ptr<SessionEvents> session_;
  std::unique_ptr<RtcStandinHost> rtc_;
  std::unique_ptr<WindowEvents> windows_;
  std::unique_ptr<MainMeetingEngine> main_;
  std::map<EngineId, std::string> gone_;
  std::vector<Json> statuses_;
  std::vector<Json> dialogs_;
  std::vector<std::string> commands_;
  // The first (cancelling) button, as nobody at the host presses one.
  int64_t dialogAnswer_ = 0;
};

TEST_F(ConferenceSwitchHostTest, ASwitchToANewCallHangsUpAsTheButtonDoesThenStartsIt) {
  startCall("First");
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
