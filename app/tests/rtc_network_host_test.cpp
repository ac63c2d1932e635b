// The media engine's servers in a real App engine that the dev host starts:
// the engine connects to the signalling and media servers the host names,
// reports each connection, and the host tells the app the engine's
// addresses; the call's trace, uploaded when the call ends, carries them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/tests/dev_host_engines.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/host_api_service.h"
#include "platform/host/main_meeting_engine.h"
#include "platform/host/rtc_standin.h"
#include "platform/host/rtc_standin_host.h"
#include "platform/host/session_events.h"
#include "platform/host/window_events.h"

namespace devhost {
namespace {

using channels::EncodableMap;
using channels::EncodableValue;
using engine::testing::waitUntil;
using Json = nlohmann::ordered_json;

// The service kinds the host names hosts for.
constexpr int kVoipV2 = 2;
constexpr int kVoipV3 = 8;
constexpr int kVoipV4 = 9;

class RtcNetworkHostTest : public testing::DevHostEnginesTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DevHostEnginesTest::SetUp());
    // The call's trace, as the host takes the upload.
    api_->setEventHandler("event_log_upload", [this](EngineId, const Front2NAMessage& m,
                                                     HostApiService::Completion done) {
      const Json upload = Json::parse(m.params.value_or(""), nullptr, false);
      if (upload.is_object() && upload.value("body_event", "") == "voip_trace_front")
        trace_ = upload["info"];
      done(EncodableValue(true), std::nullopt);
    });
    // The board bus's address stands in for the QUIC signalling host, as the
    // host program gives it.
    session_->setServiceHost(kVoipV2, "127.0.0.1", 47001);
    rtc_->standin().setAudioStatisticsInterval(0);
    rtc_->useServiceHosts(*session_);
  }

  std::string hostPort(int kind) const {
    const auto [host, port] = session_->serviceHost(kind);
    return host + ":" + std::to_string(port);
  }

  std::optional<Json> trace_;
};

TEST_F(RtcNetworkHostTest, TheCallsTraceCarriesTheServersTheMediaEngineConnectedTo) {
  startConference("Servers");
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
