// The media engine's servers in a real App engine that the dev host starts:
// the engine connects to the signalling and media servers the host names,
// reports each connection, and the host tells the app the engine's
// addresses; the call's trace, uploaded when the call ends, carries them.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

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

// The service kinds the host names hosts for.
constexpr int kVoipV2 = 2;
constexpr int kVoipV3 = 8;
constexpr int kVoipV4 = 9;

class RtcNetworkHostTest : public ::testing::Test {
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
      if (state.is_object() && state.value("status", "") == "onGoing") ++inMeeting_;
      done({}, std::nullopt);
    });
    // The call's trace, as the host takes the upload.
    api_->setEventHandler("event_log_upload", [this](EngineId, const Front2NAMessage& m,
                                                     HostApiService::Completion done) {
      const Json upload = Json::parse(m.params.value_or(""), nullptr, false);
      if (upload.is_object() && upload.value("body_event", "") == "voip_trace_front")
        trace_ = upload["info"];
      done(EncodableValue(true), std::nullopt);
    });
    session_ = std::make_unique<SessionEvents>(*api_);
    // The board bus's address stands in for the QUIC signalling host, as the
    // host program gives it.
    session_->setServiceHost(kVoipV2, "127.0.0.1", 47001);
    rtc_ = std::make_unique<RtcStandinHost>(*host_);
    rtc_->standin().setAudioStatisticsInterval(0);
    rtc_->useServiceHosts(*session_);
    windows_ = std::make_unique<WindowEvents>(*host_, *api_);
    main_ = std::make_unique<MainMeetingEngine>(*host_, *windows_);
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

  std::string hostPort(int kind) const {
    const auto [host, port] = session_->serviceHost(kind);
    return host + ":" + std::to_string(port);
  }
  std::string goneEngines() const {
    std::string out;
    for (const auto& [id, why] : gone_) out += " engine " + std::to_string(id) + ": " + why;
    return out;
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
  int inMeeting_ = 0;
  std::optional<Json> trace_;
};

TEST_F(RtcNetworkHostTest, TheCallsTraceCarriesTheServersTheMediaEngineConnectedTo) {
  main_->deliver("main_engine_start_conference",
                 EncodableValue(EncodableMap{{"conf_name", "Servers"},
                                             {"conf_info", EncodableMap{}},
                                             {"members", EncodableList{}}}),
                 "en");
  ASSERT_TRUE(waitUntil([&] { return inMeeting_ > 0; }, 30000))
      << "the meeting never started" << goneEngines();
  const EngineId main = main_->running();
  ASSERT_NE(main, 0);
  windows_->deliverMeetingCommand(main, "end_front_current_call",
                                  EncodableValue(EncodableMap{{"hangup_sdk", true}}));
  ASSERT_TRUE(waitUntil([&] { return trace_.has_value(); }, 30000))
      << "no trace of the call" << goneEngines();
  ASSERT_TRUE(trace_->is_object()) << trace_->dump();
  const std::string signal = "qzqu://127.0.0.1:47001/comm";
  const std::string media = hostPort(kVoipV3);
  // The engine's signalling addresses as the host reported them.
  EXPECT_EQ(trace_->value("sdk_ctl_addr_f", ""),
            Json({{"wss_url", {"wss://" + hostPort(kVoipV4) + "/comm"}},
                  {"quic_url", {signal}}})
                .dump());
  // Each kind of server with the address and status the engine last reported.
  EXPECT_EQ(trace_->value("tekl_sdk_network_status_f", ""),
            Json({{"audio", {{"url", media}, {"status", 0}}},
                  {"video", {{"url", media}, {"status", 0}}},
                  {"signal", {{"url", signal}, {"status", 0}}}})
                .dump());
}

}  // namespace
}  // namespace devhost
