// The dev host's output volume: what the engines read of it, and each
// change they ask for reported back to the engines as the system's own
// volume report.
#include "platform/host/output_volume_events.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/services/host_api/host_api_codec.h"
#include "platform/engine/host_connection.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"

namespace devhost {
namespace {

using channels::EncodableList;
using channels::EncodableValue;
using engine::testing::qtApp;
using engine::testing::waitUntil;

class OutputVolumeEventsTest : public ::testing::Test {
 protected:
  OutputVolumeEventsTest() {
    qtApp();
    HostSettings settings;
    settings.dataDir = data_.path().toStdString();
    host_ = std::make_unique<DevHost>(settings);
    api_ = std::make_unique<HostApiService>(*host_);
    volume_ = std::make_unique<OutputVolumeEvents>(
        *host_, *api_, [this](double volume) { heard_.push_back(volume); });
  }

  EncodableValue ask(const std::string& event, std::optional<std::string> params = std::nullopt) {
    EncodableValue result;
    bool answered = false;
    api_->toHostMessage(1, Front2NAMessage{"front_msg_type_normal", event, std::move(params)},
                        [&](EncodableValue r, std::optional<HostApiError> e) {
                          EXPECT_FALSE(e) << event;
                          result = std::move(r);
                          answered = true;
                        });
    EXPECT_TRUE(waitUntil([&] { return answered; })) << event;
    return result;
  }

  // A prepare window's engine connected to the host; what it is told goes
  // to `received`.
  std::unique_ptr<engine::HostConnection> connectEngine() {
    const EngineId id = host_->expectEngine("ConfPreparePage");
    auto engine = engine::HostConnection::open(
        QString::fromStdString(host_->engine(id)->info().socketPath), host_->engine(id)->token(),
        2000);
    EXPECT_TRUE(waitUntil([&] { return host_->engine(id)->isConnected(); }));
    engine->messenger().setMessageHandler(
        kToFrontMessageChannel, [this](const uint8_t* d, size_t n, channels::BinaryReply reply) {
          EncodableValue v = host_api::codec().decode(d, n);
          const auto* m = host_api::unwrap<NA2FrontMessage>(v.as<EncodableList>()[0]);
          received_.emplace_back(m->event.value_or(""), m->params.value_or(""));
          auto out = host_api::codec().encode(EncodableValue());
          reply(out.data(), out.size());
        });
    return engine;
  }

  QTemporaryDir data_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<HostApiService> api_;
  std::unique_ptr<OutputVolumeEvents> volume_;
  std::vector<double> heard_;
  std::vector<std::pair<std::string, std::string>> received_;
};

TEST_F(OutputVolumeEventsTest, StartsAtHalfVolumeNotMuted) {
  EXPECT_EQ(ask("getOutputVolume"), EncodableValue(0.5));
  EXPECT_EQ(ask("getOutputMute"), EncodableValue(false));
}

// What the prepare window's slider and speaker toggle ask for, and the
// reports each engine gets: a volume set, a mute with the volume put to 0,
// and a volume set again, which ends the mute.
TEST_F(OutputVolumeEventsTest, EachChangeIsReportedToTheEnginesAndRead) {
  auto engine = connectEngine();
  const struct {
    const char* event;
    const char* params;
    const char* report;  // none when nothing changed
    double volume;
    bool muted;
  } steps[] = {
      {"setOutputVolume", R"({"volume":0.9})", R"({"isMute":false,"volume":0.9})", 0.9, false},
      {"setOutputVolume", R"({"volume":0.9})", nullptr, 0.9, false},
      {"setOutputMute", R"({"mute":true})", R"({"isMute":true,"volume":0.9})", 0.9, true},
      {"setOutputVolume", R"({"volume":0})", R"({"isMute":true,"volume":0.0})", 0.0, true},
      {"setOutputVolume", R"({"volume":0.35})", R"({"isMute":false,"volume":0.35})", 0.35, false},
      {"setOutputVolume", R"({"volume":1.5})", R"({"isMute":false,"volume":1.0})", 1.0, false},
      {"setOutputVolume", R"({"level":0.2})", nullptr, 1.0, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string(step.event) + " " + step.params);
    received_.clear();
    EXPECT_TRUE(ask(step.event, step.params).isNull());
    if (step.report) {
      ASSERT_TRUE(waitUntil([&] { return !received_.empty(); }));
      EXPECT_EQ(received_.back(),
                (std::pair<std::string, std::string>{"output_audio_volume_event", step.report}));
    }
    EXPECT_EQ(ask("getOutputVolume"), EncodableValue(step.volume));
    EXPECT_EQ(ask("getOutputMute"), EncodableValue(step.muted));
    EXPECT_EQ(received_.size(), step.report ? 1u : 0u);
  }
  // The settings window hears each volume set, changed or not.
  EXPECT_EQ(heard_, (std::vector<double>{0.9, 0.9, 0.0, 0.35, 1.0}));
}

}  // namespace
}  // namespace devhost
