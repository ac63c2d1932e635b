// The dev host's side of the main window's content area: panel requests
// are kept (bounded), and device changes reach an engine over a real socket
// with the name the engine reads, empty for a device gone.
#include "platform/host/main_content_events.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/services/host_api/host_api_codec.h"
#include "platform/engine/host_connection.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/window_events.h"

namespace devhost {
namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using engine::testing::qtApp;
using engine::testing::waitUntil;

class DevHostMainContentEventsTest : public ::testing::Test {
 protected:
  // Each object is built from the one before it, so the order here is fixed. The members are
  // declared in the same order, which destroys them in reverse and removes the data directory
  // last.
  DevHostMainContentEventsTest() {
    qtApp();
    HostSettings settings;
    settings.dataDir = data_.path().toStdString();
    host_ = std::make_unique<DevHost>(settings);
    api_ = std::make_unique<HostApiService>(*host_);
    events_ = std::make_unique<MainContentEvents>(*api_);
  }

  // Sends one event as engine 1 and waits for the host's answer, so a test may read the kept
  // requests right after the call. Events that are not kept must be answered too, or the wait
  // fails.
  void tell(const std::string& event, std::string params) {
    bool answered = false;
    api_->toHostMessage(1, Front2NAMessage{"front_msg_type_normal", event, std::move(params)},
                        [&](EncodableValue, std::optional<HostApiError>) { answered = true; });
    EXPECT_TRUE(waitUntil([&] { return answered; })) << event;
  }

  QTemporaryDir data_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<HostApiService> api_;
  std::unique_ptr<MainContentEvents> events_;
};

TEST_F(DevHostMainContentEventsTest, PanelRequestsAreKeptInOrderAndBounded) {
  tell("open_interview_space", R"({"show":true})");
  tell("open_coding_pannel", R"({"show":false})");
  // One byte over the limit: the request is answered but not kept, which leaves the count at two
  // below.
  tell("open_coding_pannel", std::string(MainContentEvents::kMaxParamsBytes + 1, 'x'));
  ASSERT_EQ(events_->panelRequests().size(), 2u);
  EXPECT_EQ(events_->panelRequests()[0].event, "open_interview_space");
  EXPECT_EQ(events_->panelRequests()[0].params, R"({"show":true})");
  EXPECT_EQ(events_->panelRequests()[1].event, "open_coding_pannel");
  // Two requests are already kept, so kMaxKept more overflow the list by two. The oldest two must
  // go: were the newest refused instead, the front would still hold {"show":true}.
  for (size_t i = 0; i < MainContentEvents::kMaxKept; ++i) tell("open_coding_pannel", "{}");
  EXPECT_EQ(events_->panelRequests().size(), MainContentEvents::kMaxKept);
  EXPECT_EQ(events_->panelRequests().front().params, "{}");
}

TEST_F(DevHostMainContentEventsTest, DeviceChangesReachTheEngineWithTheirNames) {
  const EngineId id = host_->expectEngine("/ConfMainWindow");
  // The test plays the engine itself: it connects to the socket path the host assigned and
  // presents that engine's token.
  auto engine = engine::HostConnection::open(
        QString::fromStdString(host_->engine(id)->info().socketPath), host_->engine(id)->token(), 2000);
  // The host notices the connection in its own time, so nothing is announced until it reports the
  // engine as connected.
  ASSERT_TRUE(waitUntil([&] { return host_->engine(id)->isConnected(); }));
  std::vector<std::pair<std::string, std::string>> received;
  engine->messenger().setMessageHandler(
      kToFrontMessageChannel, [&](const uint8_t* d, size_t n, channels::BinaryReply reply) {
        EncodableValue v = host_api::codec().decode(d, n);
        const auto* m = host_api::unwrap<NA2FrontMessage>(v.as<EncodableList>()[0]);
        // A missing field is recorded as an empty string, which differs from the expected
        // {"deviceName":""} and so fails the comparison.
        received.emplace_back(m->event.value_or(""), m->params.value_or(""));
        auto out = host_api::codec().encode(EncodableValue());
        reply(out.data(), out.size());
      });
  // The flag picks the event: true gives the input device change, false the output one. An empty
  // name is still sent as a "deviceName" key with an empty value.
  events_->announceAudioDevice(id, true, "");
  events_->announceAudioDevice(id, false, "USB 扬声器");
  ASSERT_TRUE(waitUntil([&] { return received.size() == 2; }));
  EXPECT_EQ(received[0], (std::pair<std::string, std::string>{"input_audio_device_change_event",
                                                              R"({"deviceName":""})"}));
  EXPECT_EQ(received[1], (std::pair<std::string, std::string>{"output_audio_device_change_event",
                                                              R"({"deviceName":"USB 扬声器"})"}));
}

TEST_F(DevHostMainContentEventsTest, AudioDeviceNoticesAreKept) {
  WindowEvents windows(*host_, *api_);
  // Unlike the fixture's events_, this object is also given the window events, where the meeting
  // commands sent below come in. It is declared after windows, so it is destroyed first.
  MainContentEvents events(*api_, &windows);
  const HostChannelHandler* handler = host_->channels().find(kMeetingToHostCommandChannel);
  ASSERT_NE(handler, nullptr);
  const EncodableValue notice(
      EncodableMap{{EncodableValue("reason"), EncodableValue("NoSpeaker")}});
  // Both commands carry the same notice, but only the first adds an entry, hence the count of one.
  // The handler is called directly and the list read without a wait, so the notice must be stored
  // before the handler returns.
  for (const char* command : {"audio_device_exception", "audio_device_revovered"}) {
    const auto bytes =
        host_api::codec().encode(EncodableValue(EncodableList{EncodableValue(command), notice}));
    (*handler)(3, bytes.data(), bytes.size(), [](const uint8_t*, size_t) {});
  }
  ASSERT_EQ(events.audioDeviceExceptions().size(), 1u);
  EXPECT_EQ(events.audioDeviceExceptions()[0].first, 3);
  EXPECT_EQ(events.audioDeviceExceptions()[0].second, notice);
}

}  // namespace
}  // namespace devhost
