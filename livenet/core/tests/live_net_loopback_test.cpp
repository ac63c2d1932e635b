// The client end to end on loopback, with its own threads: the signal server speaking as the
// relay service, and the test relay node carrying the data.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "livenet/core/live_net.h"
#include "livenet/core/tests/live_net_fixture.h"
#include "livenet/test_tools/log_capture.h"
#include "livenet/test_tools/relay_node.h"
#include "livenet/test_tools/relay_service.h"
#include "livenet/test_tools/signal_server.h"

namespace {

using namespace zkrtn;

constexpr uint64_t kRelayId = 0x123456;

struct WaitingHost : LiveNetCallback {
  void on_node(ZkrtnNodeState state, uint64_t, bool, const char*) override { push("node", state, ""); }
  void on_context(int32_t result, uint32_t, const char*) override { push("context", result, ""); }
  void on_session(ZkrtnSessionState state, uint64_t, uint32_t, bool, bool, bool,
                  const char* detail) override {
    push("session", state, detail);
  }
  void on_data(uint32_t, const uint8_t*, uint64_t) override {}
  void on_event(ZkrtnEvent, const char*) override {}

  void push(const char* kind, int value, const std::string& detail) {
    std::lock_guard<std::mutex> lock(mutex);
    seen.push_back({kind, value, detail});
    changed.notify_all();
  }
  // The detail of the first report of `kind` with `value`, once it came.
  std::optional<std::string> wait(const std::string& kind, int value) {
    std::unique_lock<std::mutex> lock(mutex);
    std::optional<std::string> found;
    changed.wait_for(lock, std::chrono::seconds(30), [&] {
      for (const auto& s : seen) {
        if (s.kind == kind && s.value == value) {
          found = s.detail;
          return true;
        }
      }
      return false;
    });
    return found;
  }

  // What the client said and logged, for a failure's report.
  void dump(const livenet_test::LogCapture& logs) {
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& s : seen) std::printf("seen %s %d %s\n", s.kind.c_str(), s.value, s.detail.c_str());
    for (const auto& l : logs.lines) std::printf("log %d %s\n", l.first, l.second.c_str());
  }

  struct Seen {
    std::string kind;
    int value;
    std::string detail;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Seen> seen;
};

TEST(LiveNetLoopbackTest, PublishesThroughTheRelay) {
  std::unique_ptr<rtc::Thread> relay_thread = rtc::Thread::CreateWithSocketServer();
  ASSERT_TRUE(relay_thread->Start());
  std::unique_ptr<livenet_test::RelayNode> relay;
  relay_thread->Invoke([&] {
    relay = std::make_unique<livenet_test::RelayNode>(relay_thread.get(), kRelayId);
  });
  std::string relay_address;
  relay_thread->Invoke([&] { relay_address = relay->address().ToString(); });

  livenet_test::SignalServer server;
  auto service = std::make_shared<livenet_test::RelayService>(kRelayId, relay_address);
  service->route_without_subscriber = true;
  server.set_responder(
      [service](int connection, const std::string& text) { return service->answer(connection, text); });

  livenet_test::LogCapture logs;
  WaitingHost host;
  ZkrtnOptions options = livenet_test::TestOptions();
  std::snprintf(options.server, sizeof(options.server), "ws://127.0.0.1:%u/signal", server.port());
  options.carry_network_traffic = true;
  LiveNet* client = create_livenet(options, &host);
  ASSERT_NE(client, nullptr);
  const bool registered = host.wait("node", ZKRTN_NODE_REGISTERED).has_value();
  EXPECT_TRUE(registered);
  if (!registered) host.dump(logs);
  ASSERT_EQ(client->open_session(7, ZKRTN_SESSION_PUB), ZKRTN_OK);
  const std::optional<std::string> routed = host.wait("session", ZKRTN_SESSION_ROUTED);
  if (!routed) host.dump(logs);
  ASSERT_TRUE(routed);
  EXPECT_EQ(*routed, relay_address);
  EXPECT_TRUE(host.wait("session", ZKRTN_SESSION_NOTIFIED));

  // Payloads reach the relay once the route carries the session.
  std::vector<uint8_t> payload(100, 7);
  uint64_t frames = 0;
  for (int round = 0; round < 300 && frames < 50; ++round) {
    for (int i = 0; i < 10; ++i) client->send_session(7, payload.data(), payload.size());
    std::unique_lock<std::mutex> lock(host.mutex);
    host.changed.wait_for(lock, std::chrono::milliseconds(100));
    frames = relay->counters().session_frames_in.load();
  }
  EXPECT_GE(frames, 50u);

  // The server drops the connection: the client reconnects, keeps its node registered and
  // the session routed, and data flows on.
  const int accepted = server.accepted();
  server.reset();
  for (int round = 0; round < 300 && frames < 100; ++round) {
    for (int i = 0; i < 10; ++i) client->send_session(7, payload.data(), payload.size());
    std::unique_lock<std::mutex> lock(host.mutex);
    host.changed.wait_for(lock, std::chrono::milliseconds(100));
    frames = relay->counters().session_frames_in.load();
  }
  EXPECT_GE(frames, 100u);
  EXPECT_GT(server.accepted(), accepted);

  // A subscription of another context, closed again: the server sees CONTEXT_UNSUB.
  ASSERT_EQ(client->open_session(8, ZKRTN_SESSION_SUB), ZKRTN_OK);
  ASSERT_EQ(client->close_session(8), ZKRTN_OK);
  for (int round = 0; round < 300 && service->counts().unsubs < 1; ++round) {
    std::unique_lock<std::mutex> lock(host.mutex);
    host.changed.wait_for(lock, std::chrono::milliseconds(100));
  }
  EXPECT_GE(service->counts().subs, 1);
  EXPECT_GE(service->counts().unsubs, 1);

  EXPECT_EQ(client->close_session(7), ZKRTN_OK);
  EXPECT_TRUE(host.wait("session", ZKRTN_SESSION_CLOSED));
  destroy_livenet(&client);
  const auto counts = service->counts();
  EXPECT_GE(counts.unpubs, 1);
  EXPECT_GE(counts.ctrl_acks, 1);
  EXPECT_GE(counts.notify_acks, 1);
  EXPECT_GE(counts.peer_acks, 1);
  relay_thread->Invoke([&] { relay.reset(); });
  relay_thread->Stop();
}

ZkrtnOptions OptionsFor(const livenet_test::SignalServer& server) {
  ZkrtnOptions options = livenet_test::TestOptions();
  std::snprintf(options.server, sizeof(options.server), "ws://127.0.0.1:%u/signal", server.port());
  return options;
}

TEST(LiveNetLoopbackTest, ARejectedRegistrationAndASilentServer) {
  {
    livenet_test::SignalServer server;
    auto service = std::make_shared<livenet_test::RelayService>(kRelayId, "127.0.0.1:9");
    service->register_code = 5;
    server.set_responder(
        [service](int connection, const std::string& text) { return service->answer(connection, text); });
    WaitingHost host;
    LiveNet* client = create_livenet(OptionsFor(server), &host);
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(host.wait("node", ZKRTN_NODE_REGISTER_REJECTED));
    destroy_livenet(&client);
  }
  {
    livenet_test::SignalServer server;
    WaitingHost host;
    ZkrtnOptions options = OptionsFor(server);
    options.node_timeout = 1000;
    LiveNet* client = create_livenet(options, &host);
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(host.wait("node", ZKRTN_NODE_REGISTER_TIMEOUT));
    // Two more node time-outs' worth: still reported once.
    {
      std::unique_lock<std::mutex> lock(host.mutex);
      host.changed.wait_for(lock, std::chrono::milliseconds(2000), [] { return false; });
    }
    destroy_livenet(&client);
    std::lock_guard<std::mutex> lock(host.mutex);
    EXPECT_EQ(std::count_if(host.seen.begin(), host.seen.end(),
                            [](const auto& s) {
                              return s.kind == "node" && s.value == ZKRTN_NODE_REGISTER_TIMEOUT;
                            }),
              1);
  }
}

}  // namespace
