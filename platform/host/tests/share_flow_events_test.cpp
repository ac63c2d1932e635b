// The dev host's side of the main window's share flow, over a real socket
// from an engine: the own share's outcome and another member's share status
// are kept in order, bounded, too long ones only noted.
#include "platform/host/share_flow_events.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/services/host_api/host_api_codec.h"
#include "platform/engine/host_connection.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/tests/host_api_requests.h"

namespace devhost {
namespace {

using engine::testing::qtApp;
using engine::testing::waitUntil;
using testing::encodeArgs;

class DevHostShareFlowEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    HostSettings settings;
    settings.dataDir = data_.path().toStdString();
    host_ = std::make_unique<DevHost>(settings);
    api_ = std::make_unique<HostApiService>(*host_);
    events_ = std::make_unique<ShareFlowEvents>(*api_);
    // The engine is announced first, because the socket path and the token that the connection
    // opens with are looked up under this id.
    id_ = host_->expectEngine("/ConfMainWindow");
    engine_ = engine::HostConnection::open(
        QString::fromStdString(host_->engine(id_)->info().socketPath), host_->engine(id_)->token(), 2000);
    // An open connection on the engine's side does not yet mean that the host counts it as
    // connected, so wait for the host before a test sends anything.
    ASSERT_TRUE(waitUntil([&] { return host_->engine(id_)->isConnected(); }));
  }

  // Each message must be answered, even one that the host does not keep. The tests read messages()
  // straight after this returns, so a message has to be recorded by the time its answer is in.
  void send(const std::string& event, std::string params) {
    const auto answer = testing::request(*engine_, kToHostMessageChannel,
                                         encodeArgs({host_api::wrap(Front2NAMessage{
                                             "front_msg_type_normal", event, std::move(params)})}));
    EXPECT_TRUE(answer.has_value()) << event;
  }

  QTemporaryDir data_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<HostApiService> api_;
  std::unique_ptr<ShareFlowEvents> events_;
  EngineId id_ = 0;
  // Declared last and so destroyed first: the connection closes while the host and the events
  // object still exist.
  std::unique_ptr<engine::HostConnection> engine_;
};

TEST_F(DevHostShareFlowEventsTest, ShareOutcomesAreKeptInOrderAndBounded) {
  send("multimedia_success", R"({"action":"share_screen","shareUid":10001})");
  send("update_share_status", R"({"action":"share_screen","shareUid":10002})");
  // One byte over the limit: send still expects an answer, but the message is not kept, so the
  // count below is 2 and not 3.
  send("multimedia_success", std::string(ShareFlowEvents::kMaxParamsBytes + 1, 'x'));
  ASSERT_EQ(events_->messages().size(), 2u);
  EXPECT_EQ(events_->messages()[0].engine, id_);
  EXPECT_EQ(events_->messages()[0].event, "multimedia_success");
  EXPECT_EQ(events_->messages()[0].params, R"({"action":"share_screen","shareUid":10001})");
  EXPECT_EQ(events_->messages()[1].event, "update_share_status");
  // Two messages are already kept, so kMaxKept more go two over the bound. The front one is then a
  // cancel_share, which shows that the oldest are dropped first.
  for (size_t i = 0; i < ShareFlowEvents::kMaxKept; ++i)
    send("multimedia_success", R"({"action":"cancel_share"})");
  EXPECT_EQ(events_->messages().size(), ShareFlowEvents::kMaxKept);
  EXPECT_EQ(events_->messages().front().params, R"({"action":"cancel_share"})");
}

}  // namespace
}  // namespace devhost
