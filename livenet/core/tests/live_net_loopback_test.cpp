// The client end to end on loopback, with its own threads: the signal server speaking as the
// relay service, and the test relay node carrying the data.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>

#include <net/if.h>

#include "livenet/core/live_net.h"
#include "livenet/core/live_net_imp.h"
#include "livenet/rtc_base/network.h"
#include "livenet/core/tests/live_net_fixture.h"
#include "livenet/test_tools/log_capture.h"
#include "livenet/test_tools/peer_process.h"
#include "livenet/test_tools/relay_join.h"
#include "livenet/test_tools/relay_node.h"
#include "livenet/test_tools/relay_service.h"
#include "livenet/test_tools/sha256_hex.h"
#include "livenet/test_tools/signal_server.h"
#include "livenet/test_tools/test_certificates.h"
#include "livenet/test_tools/transport_stack.h"
#include "livenet/core/packet/frames/session_frame.h"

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
  void on_data(uint32_t, const uint8_t* data, uint64_t length) override {
    std::lock_guard<std::mutex> lock(mutex);
    payloads.emplace_back(data, data + length);
    changed.notify_all();
  }
  void on_event(ZkrtnEvent event, const char* text) override { push("event", event, text); }

  void push(const char* kind, int value, const std::string& detail) {
    std::lock_guard<std::mutex> lock(mutex);
    seen.push_back({kind, value, detail});
    changed.notify_all();
  }
  // The detail of the first report of `kind` with `value` from report `from` on, once it came.
  std::optional<std::string> wait(const std::string& kind, int value, size_t from = 0) {
    std::unique_lock<std::mutex> lock(mutex);
    std::optional<std::string> found;
    changed.wait_for(lock, std::chrono::seconds(30), [&] {
      for (size_t n = from; n < seen.size(); ++n) {
        if (seen[n].kind == kind && seen[n].value == value) {
          found = seen[n].detail;
          return true;
        }
      }
      return false;
    });
    return found;
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex);
    return seen.size();
  }
  std::vector<int> values(const std::string& kind) {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<int> out;
    for (const auto& s : seen) {
      if (s.kind == kind) out.push_back(s.value);
    }
    return out;
  }
  // How many reports of `kind` carried `value`.
  int count_of(const std::string& kind, int value) {
    const std::vector<int> all = values(kind);
    return static_cast<int>(std::count(all.begin(), all.end(), value));
  }
  // Waits up to 30 s for `n` such reports; whether they came.
  bool wait_count(const std::string& kind, int value, int n) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] {
      return std::count_if(seen.begin(), seen.end(), [&](const Seen& s) {
               return s.kind == kind && s.value == value;
             }) >= n;
    });
  }
  void pause(std::chrono::milliseconds time) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, time, [] { return false; });
  }
  // Looks at `done`, which other threads make true, every 10 ms for up to 30 s; whether it
  // came true.
  bool until(const std::function<bool()>& done) {
    for (int round = 0; round < 3000; ++round) {
      if (done()) return true;
      pause(std::chrono::milliseconds(10));
    }
    return done();
  }

  // Whether a report of `kind` with `value` came already (no waiting).
  bool seen_already(const std::string& kind, int value) {
    std::lock_guard<std::mutex> lock(mutex);
    return std::any_of(seen.begin(), seen.end(),
                       [&](const Seen& s) { return s.kind == kind && s.value == value; });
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
  std::vector<std::vector<uint8_t>> payloads;  // as on_data gave them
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
  // The payloads do not wait for the signalling: the new connection may come after them.
  host.until([&] { return server.accepted() > accepted; });
  EXPECT_GT(server.accepted(), accepted);

  // The server stops and listens again on its port: the client connects again, and its
  // node's keepalives (or registrations) are answered there, with no time-out or rejection.
  server.stop();
  const int before_restart = server.accepted();
  const auto node_rounds = [&] {
    const auto counts = service->counts();
    return counts.keepalives + counts.registers;
  };
  const int rounds_before = node_rounds();
  server.restart();
  for (int round = 0; round < 300 && (server.accepted() <= before_restart ||
                                      node_rounds() <= rounds_before);
       ++round) {
    std::unique_lock<std::mutex> lock(host.mutex);
    host.changed.wait_for(lock, std::chrono::milliseconds(100));
  }
  EXPECT_GT(server.accepted(), before_restart);
  EXPECT_GT(node_rounds(), rounds_before);
  EXPECT_FALSE(host.seen_already("node", ZKRTN_NODE_REGISTER_TIMEOUT));
  EXPECT_FALSE(host.seen_already("node", ZKRTN_NODE_REGISTER_REJECTED));

  // A subscription of another context, closed again: the server sees CONTEXT_UNSUB.
  ASSERT_EQ(client->open_session(8, ZKRTN_SESSION_SUB), ZKRTN_OK);
  ASSERT_EQ(client->close_session(8), ZKRTN_OK);
  service->wait_counts([](const auto& c) { return c.subs >= 1 && c.unsubs >= 1; });
  EXPECT_GE(service->counts().subs, 1);
  EXPECT_GE(service->counts().unsubs, 1);

  // The client has sent SESSION_UNPUB once it is gone; the server counts it on its own
  // thread, maybe later.
  EXPECT_EQ(client->close_session(7), ZKRTN_OK);
  EXPECT_TRUE(host.wait("session", ZKRTN_SESSION_CLOSED));
  destroy_livenet(&client);
  service->wait_counts([](const auto& c) {
    return c.unpubs >= 1 && c.ctrl_acks >= 1 && c.notify_acks >= 1 && c.peer_acks >= 1;
  });
  const auto counts = service->counts();
  EXPECT_GE(counts.unpubs, 1);
  EXPECT_GE(counts.ctrl_acks, 1);
  EXPECT_GE(counts.notify_acks, 1);
  EXPECT_GE(counts.peer_acks, 1);
  relay_thread->Invoke([&] { relay.reset(); });
  relay_thread->Stop();
}

// The payloads of the two-client run: 1 to 1338 bytes, the index (little-endian, as much of
// it as fits) first, then bytes drawn from the index. Lengths repeat every 1338 indices, and
// indices of one length differ in their first byte, so every payload is distinct.
std::vector<uint8_t> Payload(uint32_t index) {
  std::vector<uint8_t> payload(1 + (index * 389u) % 1338u);
  std::mt19937 random(index);
  for (size_t i = 0; i < payload.size(); ++i) {
    payload[i] = i < 4 ? static_cast<uint8_t>(index >> (8 * i)) : static_cast<uint8_t>(random());
  }
  return payload;
}

std::string Sha256Hex(const std::vector<uint8_t>& data) {
  return livenet_test::Sha256Hex(data.data(), data.size());
}

size_t CountPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::count_if(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// A publishes context 7 in this process; B, the peer program, subscribes, both over TLS
// signalling. Every payload A sends reaches B's on_data intact and once.
TEST(LiveNetLoopbackTest, TwoClientsCarryPayloadsThroughTheRelay) {
  std::unique_ptr<rtc::Thread> relay_thread = rtc::Thread::CreateWithSocketServer();
  ASSERT_TRUE(relay_thread->Start());
  std::unique_ptr<livenet_test::RelayNode> relay;
  std::string relay_address;
  relay_thread->Invoke([&] {
    relay = std::make_unique<livenet_test::RelayNode>(relay_thread.get(), kRelayId);
    relay_address = relay->address().ToString();
  });

  // TLS signalling to "localhost", under a root of the test's own that both processes trust.
  livenet_test::TestCertificates certificates;
  setenv("SSL_CERT_FILE", certificates.root.c_str(), 1);
  struct Unset {
    ~Unset() { unsetenv("SSL_CERT_FILE"); }
  } unset;
  livenet_test::SignalServer server(certificates.localhost_cert, certificates.localhost_key);
  auto service = std::make_shared<livenet_test::RelayService>(kRelayId, relay_address);
  server.set_responder(
      [service](int connection, const std::string& text) { return service->answer(connection, text); });
  char url[128];
  std::snprintf(url, sizeof(url), "wss://localhost:%u/signal", server.port());

  livenet_test::LogCapture logs;
  WaitingHost host;
  ZkrtnOptions options = livenet_test::TestOptions();
  std::snprintf(options.server, sizeof(options.server), "%s", url);
  options.carry_network_traffic = true;
  LiveNet* client = create_livenet(options, &host);
  ASSERT_NE(client, nullptr);
  ASSERT_EQ(client->open_session(7, ZKRTN_SESSION_PUB), ZKRTN_OK);

  livenet_test::PeerProcess peer(LIVENET_PEER_PATH, {url, "7", "sub"});
  ASSERT_TRUE(peer.started());
  const bool peer_notified = peer.wait_line("session 8 ");
  const std::optional<std::string> routed = host.wait("session", ZKRTN_SESSION_ROUTED);
  if (!peer_notified || !routed) {
    host.dump(logs);
    for (const auto& l : peer.lines()) std::printf("peer %s\n", l.c_str());
  }
  ASSERT_TRUE(peer_notified);
  ASSERT_TRUE(routed);
  EXPECT_EQ(*routed, relay_address);
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "websocket on tls init done"));
  ASSERT_TRUE(host.wait("session", ZKRTN_SESSION_NOTIFIED));
  // The relay learns B's session from its in-band control: until then it has no one to
  // forward to, so a marker payload (no test payload starts with four 0xff) goes first.
  const std::vector<uint8_t> marker(1338, 0xff);
  const std::string marker_hash = Sha256Hex(marker);
  bool ready = false;
  for (int round = 0; round < 100 && !ready; ++round) {
    client->send_session(7, marker.data(), marker.size());
    ready = peer.wait(
        [&](const std::vector<std::string>& lines) {
          return CountPrefix(lines, "data 7 1338 " + marker_hash) > 0;
        },
        std::chrono::milliseconds(200));
  }
  ASSERT_TRUE(ready);

  constexpr uint32_t kCount = 5000;
  std::map<std::string, uint32_t> index_of;
  for (uint32_t i = 0; i < kCount; ++i) index_of[Sha256Hex(Payload(i))] = i;
  ASSERT_EQ(index_of.size(), kCount);

  // B's payloads from line `from` on: the indices, and how many were damaged or repeated.
  struct Judged {
    std::multiset<uint32_t> indices;
    size_t out_of_order = 0;  // indices below one that came before them
    size_t damaged = 0;
    size_t repeated = 0;
  };
  const auto judge = [&](size_t from) {
    Judged judged;
    const std::vector<std::string> lines = peer.lines();
    for (size_t n = from; n < lines.size(); ++n) {
      if (lines[n].rfind("data ", 0) != 0) continue;
      std::istringstream fields(lines[n].substr(5));
      uint32_t context = 0;
      uint64_t length = 0;
      std::string hash;
      fields >> context >> length >> hash;
      EXPECT_EQ(context, 7u) << lines[n];
      if (hash == marker_hash) continue;
      const auto found = index_of.find(hash);
      if (found == index_of.end() || Payload(found->second).size() != length) {
        ++judged.damaged;
      } else {
        if (judged.indices.count(found->second) > 0) ++judged.repeated;
        if (!judged.indices.empty() && found->second < *judged.indices.rbegin()) {
          ++judged.out_of_order;
        }
        judged.indices.insert(found->second);
      }
    }
    return judged;
  };
  const auto send_batch = [&](uint32_t start, uint32_t count) {
    for (uint32_t i = start; i < start + count; ++i) {
      const std::vector<uint8_t> payload = Payload(i);
      ASSERT_EQ(client->send_session(7, payload.data(), payload.size()), ZKRTN_OK);
    }
  };
  constexpr uint32_t kBatch = 100;

  // Without injection: all of them. Paced in batches that B confirms, so that no socket
  // buffer overflows on a loaded machine.
  {
    const size_t from = peer.lines().size();
    const size_t before = CountPrefix(peer.lines(), "data ");
    for (uint32_t start = 0; start < kCount; start += kBatch) {
      send_batch(start, kBatch);
      const size_t want = before + start + kBatch;
      if (!peer.wait([&](const std::vector<std::string>& lines) {
            return CountPrefix(lines, "data ") >= want;
          })) {
        break;  // judged below
      }
    }
    const Judged judged = judge(from);
    EXPECT_EQ(judged.damaged, 0u);
    EXPECT_EQ(judged.repeated, 0u);
    EXPECT_EQ(std::set<uint32_t>(judged.indices.begin(), judged.indices.end()).size(), kCount);
  }

  // Under 10 % loss and 40 ± 20 ms delay (which reorders) from the relay to B: exactly the
  // payloads the relay forwarded, each once.
  {
    std::mutex forwarded_mutex;
    std::multiset<uint32_t> forwarded;
    relay_thread->Invoke([&] {
      relay->on_forwarded = [&](const uint8_t* data, size_t length) {
        const auto found = index_of.find(Sha256Hex(std::vector<uint8_t>(data, data + length)));
        std::lock_guard<std::mutex> lock(forwarded_mutex);
        forwarded.insert(found == index_of.end() ? UINT32_MAX : found->second);
      };
      livenet_test::RelayNode::Impairment out;
      out.drop = 0.1;
      out.delay_ms = 40;
      out.jitter_ms = 20;
      relay->set_impairment({}, out);
    });
    const size_t from = peer.lines().size();
    const size_t before = CountPrefix(peer.lines(), "data ");
    const uint64_t frames_before = relay->counters().session_frames_done.load();
    const auto forwarded_count = [&] {
      std::lock_guard<std::mutex> lock(forwarded_mutex);
      return forwarded.size();
    };
    // Settled once the relay has taken every frame sent and B holds every one it forwarded.
    const auto settle = [&](uint64_t sent) {
      for (int round = 0; round < 300; ++round) {
        if (relay->counters().session_frames_done.load() >= frames_before + sent &&
            CountPrefix(peer.lines(), "data ") >= before + forwarded_count()) {
          return true;
        }
        peer.wait([](const std::vector<std::string>&) { return false; },
                  std::chrono::milliseconds(100));
      }
      return false;
    };
    for (uint32_t start = 0; start < kCount; start += kBatch) {
      send_batch(start, kBatch);
      if (!settle(start + kBatch)) break;  // judged below
    }
    relay_thread->Invoke([&] {
      relay->set_impairment({}, {});
      relay->on_forwarded = nullptr;
    });
    const Judged judged = judge(from);
    EXPECT_EQ(judged.damaged, 0u);
    EXPECT_EQ(judged.repeated, 0u);
    std::lock_guard<std::mutex> lock(forwarded_mutex);
    EXPECT_EQ(forwarded.count(UINT32_MAX), 0u);
    EXPECT_LT(forwarded.size(), kCount);
    EXPECT_GT(forwarded.size(), kCount * 8 / 10);
    EXPECT_EQ(judged.indices, forwarded);
    EXPECT_GT(judged.out_of_order, 0u);  // the jitter did reorder, and that was delivered too
  }

  // Both sides: node created then registered; session created, opened, routed through the
  // relay and notified; the context resolved once, as routed, a session time-out after its
  // creation (so the payloads above run while it comes).
  EXPECT_TRUE(host.wait("context", 1));
  EXPECT_TRUE(peer.wait_line("context 1 7"));
  const auto of_kind = [](const std::vector<std::string>& lines, const std::string& kind) {
    std::vector<std::string> out;
    for (const auto& l : lines) {
      if (l.rfind(kind + " ", 0) == 0) out.push_back(l);
    }
    return out;
  };
  std::vector<std::string> host_lines;
  {
    std::lock_guard<std::mutex> lock(host.mutex);
    for (const auto& s : host.seen) {
      const std::string tail =
          s.kind == "node" ? "" : s.kind == "context" ? " 7" : " " + s.detail;
      host_lines.push_back(s.kind + " " + std::to_string(s.value) + tail);
    }
  }
  const std::vector<std::string> peer_lines = peer.lines();
  for (const std::vector<std::string>& lines : {host_lines, peer_lines}) {
    EXPECT_EQ(of_kind(lines, "node"), (std::vector<std::string>{"node 1", "node 6"}));
    EXPECT_EQ(of_kind(lines, "session"),
              (std::vector<std::string>{"session 1 ", "session 2 ", "session 5 " + relay_address,
                                        "session 8 "}));
    EXPECT_EQ(of_kind(lines, "context"), (std::vector<std::string>{"context 1 7"}));
  }

  // The path's round trip, from both clients.
  uint32_t context = 7;
  uint64_t rtt = 0;
  int64_t age = -1;
  EXPECT_TRUE(client->rtt(&context, &rtt, &age, 1));
  EXPECT_GE(age, 0);
  ASSERT_TRUE(peer.send("rtt"));
  EXPECT_TRUE(peer.wait([](const std::vector<std::string>& lines) {
    return CountPrefix(lines, "rtt 1 ") > 0;
  }));

  // B closes: its session reports closed and the server sees CONTEXT_UNSUB, counted on the
  // server's thread maybe after B has gone; then A likewise with SESSION_UNPUB.
  EXPECT_EQ(peer.finish(), 0);
  EXPECT_EQ(CountPrefix(peer.lines(), "session 10 "), 1u);
  EXPECT_EQ(peer.lines().back(), "bye");
  service->wait_counts([](const auto& c) { return c.unsubs >= 1; });
  EXPECT_GE(service->counts().unsubs, 1);

  EXPECT_EQ(client->close_session(7), ZKRTN_OK);
  EXPECT_TRUE(host.wait("session", ZKRTN_SESSION_CLOSED));
  destroy_livenet(&client);
  service->wait_counts([](const auto& c) { return c.unpubs >= 1; });
  EXPECT_GE(service->counts().unpubs, 1);
  relay_thread->Invoke([&] { relay.reset(); });
  relay_thread->Stop();
}

// One client publishing context 7 through the relay, which the service routes without
// waiting for a subscriber.
struct PublishingRun {
  explicit PublishingRun(ZkrtnOptions options = livenet_test::TestOptions())
      : relay_thread(rtc::Thread::CreateWithSocketServer()) {
    relay_thread->Start();
    relay_thread->Invoke([&] {
      relay = std::make_unique<livenet_test::RelayNode>(relay_thread.get(), kRelayId);
      relay_address = relay->address().ToString();
    });
    service = std::make_shared<livenet_test::RelayService>(kRelayId, relay_address);
    service->route_without_subscriber = true;
    server.set_responder([s = service](int connection, const std::string& text) {
      return s->answer(connection, text);
    });
    std::snprintf(options.server, sizeof(options.server), "ws://127.0.0.1:%u/signal",
                  server.port());
    options.carry_network_traffic = true;
    client = create_livenet(options, &host);
  }
  ~PublishingRun() {
    if (client) destroy_livenet(&client);
    relay_thread->Invoke([&] { relay.reset(); });
    relay_thread->Stop();
  }

  // Published, routed through the relay and carrying payloads there.
  bool flowing() {
    if (!client || client->open_session(7, ZKRTN_SESSION_PUB) != ZKRTN_OK) return false;
    if (!host.wait("session", ZKRTN_SESSION_ROUTED) || !host.wait("session", ZKRTN_SESSION_NOTIFIED)) {
      host.dump(logs);
      return false;
    }
    const std::vector<uint8_t> payload(100, 7);
    for (int round = 0; round < 300; ++round) {
      if (relay->counters().session_frames_in.load() >= 10) return true;
      client->send_session(7, payload.data(), payload.size());
      host.pause(std::chrono::milliseconds(20));
    }
    return false;
  }

  std::unique_ptr<rtc::Thread> relay_thread;
  std::unique_ptr<livenet_test::RelayNode> relay;
  std::string relay_address;
  livenet_test::SignalServer server;
  std::shared_ptr<livenet_test::RelayService> service;
  livenet_test::LogCapture logs;
  WaitingHost host;
  LiveNet* client = nullptr;
};

// A keepalive the server rejects leaves the node unregistered; the next round registers it
// again, and once keepalives are answered it stays registered.
TEST(LiveNetLoopbackTest, ARejectedKeepaliveMakesTheNodeRegisterAgain) {
  ZkrtnOptions options = livenet_test::TestOptions();
  options.node_keepalive_interval = 300;
  PublishingRun run(options);
  ASSERT_NE(run.client, nullptr);
  ASSERT_TRUE(run.host.wait("node", ZKRTN_NODE_REGISTERED));
  // One keepalive rejected, whenever it comes: the client's rounds do not wait for the test.
  const int registers = run.service->counts().registers;
  run.service->keepalives_rejected = 1;
  ASSERT_TRUE(run.host.wait("node", ZKRTN_NODE_REGISTER_REJECTED));
  ASSERT_TRUE(run.host.wait_count("node", ZKRTN_NODE_REGISTERED, 2));
  EXPECT_GT(run.service->counts().registers, registers);
  const int keepalives = run.service->counts().keepalives;
  for (int round = 0; round < 100 && run.service->counts().keepalives < keepalives + 3; ++round) {
    run.host.pause(std::chrono::milliseconds(100));
  }
  EXPECT_GE(run.service->counts().keepalives, keepalives + 3);
  EXPECT_EQ(run.host.values("node"),
            (std::vector<int>{ZKRTN_NODE_CREATED, ZKRTN_NODE_REGISTERED,
                              ZKRTN_NODE_REGISTER_REJECTED, ZKRTN_NODE_REGISTERED}));
}

// The round trip a context reports is its path's: small on bare loopback, about the relay's
// added delay once it holds datagrams both ways, and always from a recent sample.
TEST(LiveNetLoopbackTest, TheRoundTripFollowsThePathAndIsRecent) {
  PublishingRun run;
  ASSERT_TRUE(run.flowing());
  uint32_t context = 7;
  uint64_t rtt = UINT64_MAX;
  int64_t age = -1;
  const auto query_until = [&](auto done) {
    for (int round = 0; round < 200; ++round) {
      if (run.client->rtt(&context, &rtt, &age, 1) && done()) return true;
      run.host.pause(std::chrono::milliseconds(100));
    }
    return false;
  };
  EXPECT_TRUE(query_until([&] { return rtt != UINT64_MAX && age >= 0 && age < 3000; }))
      << "rtt " << rtt << " age " << age;
  EXPECT_LT(rtt, 40u);

  run.relay_thread->Invoke([&] {
    livenet_test::RelayNode::Impairment delayed;
    delayed.delay_ms = 30;
    run.relay->set_impairment(delayed, delayed);
  });
  EXPECT_TRUE(query_until([&] { return rtt != UINT64_MAX && rtt >= 50; }))
      << "rtt " << rtt << " age " << age;
  EXPECT_LE(rtt, 150u);
  EXPECT_GE(age, 0);
  EXPECT_LT(age, 3000);
  run.relay_thread->Invoke([&] { run.relay->set_impairment({}, {}); });
}

// Two networks on loopback-range addresses under names that are not loopback's: eth7
// (the default route's) and wlan7.
struct TwoNetworks : rtc::InterfaceListSource, rtc::DefaultRouteProbe {
  static rtc::InterfaceEntry Entry(const char* name, uint32_t address) {
    rtc::InterfaceEntry entry;
    entry.name = name;
    entry.flags = IFF_UP | IFF_RUNNING;
    entry.family = AF_INET;
    entry.address = rtc::IPAddress(address);
    entry.mask = rtc::IPAddress(0xFF000000u);
    return entry;
  }
  bool Read(std::vector<rtc::InterfaceEntry>* entries, int* result) override {
    *entries = {Entry("eth7", 0x7F000002u), Entry("wlan7", 0x7F000003u)};
    *result = 0;
    return true;
  }
  Result Probe() override { return {PROBE_OK, rtc::IPAddress(0x7F000002u), 0}; }
};

struct ScriptedNetworks {
  ScriptedNetworks() {
    LiveNetImp::set_network_manager_factory_for_testing([] {
      return std::make_unique<rtc::BasicNetworkManager>(std::make_unique<TwoNetworks>(),
                                                        std::make_unique<TwoNetworks>());
    });
  }
  ~ScriptedNetworks() { LiveNetImp::set_network_manager_factory_for_testing(nullptr); }
};

// A publisher on eth7 and wlan7 carries its context over eth7 alone until the relay stops
// answering eth7's pings; then over both networks at once, until eth7 answers again.
TEST(LiveNetLoopbackTest, AWeakMainNetworkTurnsMultipathOnUntilItRecovers) {
  const ScriptedNetworks networks;
  ZkrtnOptions options = livenet_test::TestOptions();
  options.enable_network_enumeration = true;
  options.enable_multipath_traffic = true;
  PublishingRun run(options);
  ASSERT_NE(run.client, nullptr);
  // Opened before the networks are enumerated, the context would fall back to the
  // any-address network: wait for a registered node on each.
  ASSERT_TRUE(run.host.wait_count("node", ZKRTN_NODE_REGISTERED, 2));
  ASSERT_EQ(run.client->open_session(7, ZKRTN_SESSION_PUB), ZKRTN_OK);
  const rtc::IPAddress eth7(0x7F000002u), wlan7(0x7F000003u);
  // Both networks' sessions routed through the relay.
  if (!run.host.wait_count("session", ZKRTN_SESSION_ROUTED, 2)) run.host.dump(run.logs);
  ASSERT_EQ(run.host.count_of("session", ZKRTN_SESSION_ROUTED), 2);

  const std::vector<uint8_t> payload(200, 3);
  const auto from = [&](const rtc::IPAddress& address) {
    return run.relay->session_frames_from(address);
  };
  // Sends `count` payloads, paced, and waits until the relay has taken them in on eth7, its
  // thread's counting maybe later than their sending.
  const auto send = [&](int count) {
    const uint64_t before = from(eth7);
    for (int i = 0; i < count; ++i) {
      ASSERT_EQ(run.client->send_session(7, payload.data(), payload.size()), ZKRTN_OK);
      if (i % 10 == 9) run.host.pause(std::chrono::milliseconds(10));
    }
    run.host.until([&] { return from(eth7) - before >= static_cast<uint64_t>(count); });
  };
  send(100);
  EXPECT_GT(run.relay->session_frames_from(eth7), 0u);
  EXPECT_EQ(run.relay->session_frames_from(wlan7), 0u);
  EXPECT_FALSE(run.host.seen_already("event", ZKRTN_EVENT_MULTIPATH_OPENED));

  run.relay_thread->Invoke([&] { run.relay->ignore_pings_from(eth7); });
  const std::optional<std::string> opened = run.host.wait("event", ZKRTN_EVENT_MULTIPATH_OPENED);
  if (!opened) run.host.dump(run.logs);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->rfind("multipath ", 0), 0u) << *opened;
  EXPECT_NE(opened->find("wlan7"), std::string::npos) << *opened;
  const uint64_t on_eth7 = run.relay->session_frames_from(eth7);
  const uint64_t on_wlan7 = run.relay->session_frames_from(wlan7);
  send(100);
  // Every payload went both ways.
  run.host.until([&] { return from(wlan7) - on_wlan7 >= 100; });
  EXPECT_EQ(run.relay->session_frames_from(eth7) - on_eth7, 100u);
  EXPECT_EQ(run.relay->session_frames_from(wlan7) - on_wlan7, 100u);

  const size_t before_recovery = run.host.count();
  run.relay_thread->Invoke([&] { run.relay->ignore_pings_from(rtc::IPAddress()); });
  const std::optional<std::string> closed =
      run.host.wait("event", ZKRTN_EVENT_MULTIPATH_CLOSED, before_recovery);
  if (!closed) run.host.dump(run.logs);
  ASSERT_TRUE(closed);
  const uint64_t after_wlan7 = run.relay->session_frames_from(wlan7);
  send(50);
  EXPECT_EQ(run.relay->session_frames_from(wlan7), after_wlan7);
}

// A subscriber on eth7 and wlan7 in multipath gets every payload from the relay on both
// networks, and hands each sequence number to the host once.
TEST(LiveNetLoopbackTest, AMultipathReceiverDeliversEachPayloadOnce) {
  const ScriptedNetworks networks;
  ZkrtnOptions options = livenet_test::TestOptions();
  options.enable_network_enumeration = true;
  options.enable_multipath_traffic = true;
  PublishingRun run(options);
  ASSERT_NE(run.client, nullptr);
  // The publisher talks to the relay alone, so the service routes subscribers without one.
  run.service->route_without_publisher = true;
  ASSERT_TRUE(run.host.wait_count("node", ZKRTN_NODE_REGISTERED, 2));
  ASSERT_EQ(run.client->open_session(7, ZKRTN_SESSION_SUB), ZKRTN_OK);
  if (!run.host.wait_count("session", ZKRTN_SESSION_ROUTED, 2)) run.host.dump(run.logs);
  ASSERT_EQ(run.host.count_of("session", ZKRTN_SESSION_ROUTED), 2);

  livenet_test::TransportStack publisher;
  const uint64_t published = (uint64_t{7} << 32) | 1;
  const std::optional<uint16_t> network = livenet_test::JoinRelay(
      publisher, run.relay_thread.get(), *run.relay, 42,
      {published, zkrtn::STREAM_PUBLISH, zkrtn::SESSION_CONTROL_OPEN});
  ASSERT_TRUE(network);
  uint64_t offset = 0;
  // Payload i carries i in its first four bytes; offsets, the sequence numbers, grow by size.
  const auto publish = [&](uint32_t index) {
    std::vector<uint8_t> payload(64, 0x5A);
    std::memcpy(payload.data(), &index, sizeof(index));
    publisher.thread()->Invoke([&] {
      auto frame = zkrtn::SessionFrame::init(zkrtn::FRAME_SESSION_UP, offset, published,
                                             payload.data(), static_cast<uint16_t>(payload.size()));
      offset += payload.size();
      publisher.channel()->SendPacket(frame.release(), *network, kRelayId);
    });
  };
  const auto delivered = [&] {
    std::lock_guard<std::mutex> lock(run.host.mutex);
    return run.host.payloads.size();
  };
  // The relay knows a subscriber's session once its control came with a ping: until then
  // markers (index UINT32_MAX) go nowhere. It hands out all copies of a frame, then counts
  // the frame done: each marker is judged once done, so that none is left on its way.
  const auto forwarded = [&] { return run.relay->counters().forwarded.load(); };
  const auto frames_done = [&] { return run.relay->counters().session_frames_done.load(); };
  const auto forward_each_to = [&](uint64_t copies) {
    for (int round = 0; round < 200; ++round) {
      const uint64_t done = frames_done();
      const uint64_t before = forwarded();
      publish(UINT32_MAX);
      if (!run.host.until([&] { return frames_done() > done; })) return false;
      if (forwarded() - before == copies) return true;
      run.host.pause(std::chrono::milliseconds(50));  // for the control still on its way
    }
    return false;
  };
  ASSERT_TRUE(forward_each_to(1));

  const rtc::IPAddress eth7(0x7F000002u);
  run.relay_thread->Invoke([&] { run.relay->ignore_pings_from(eth7); });
  const std::optional<std::string> opened = run.host.wait("event", ZKRTN_EVENT_MULTIPATH_OPENED);
  if (!opened) run.host.dump(run.logs);
  ASSERT_TRUE(opened);
  ASSERT_TRUE(forward_each_to(2));

  const size_t first = delivered();
  const uint64_t forwarded_before = forwarded();
  constexpr uint32_t kCount = 200;
  for (uint32_t i = 0; i < kCount; ++i) {
    publish(i);
    if (i % 10 == 9) run.host.pause(std::chrono::milliseconds(10));
  }
  run.host.until([&] { return forwarded() - forwarded_before >= 2 * kCount; });
  // Both copies of each went out, one each way.
  EXPECT_EQ(forwarded() - forwarded_before, 2 * kCount);
  // How often the host got each payload so far; the transport thread may hand them over
  // well after the relay sent them.
  const auto times_delivered = [&] {
    std::map<uint32_t, int> times;
    std::lock_guard<std::mutex> lock(run.host.mutex);
    for (size_t n = first; n < run.host.payloads.size(); ++n) {
      uint32_t index = UINT32_MAX;
      EXPECT_GE(run.host.payloads[n].size(), sizeof(index));
      if (run.host.payloads[n].size() < sizeof(index)) continue;
      std::memcpy(&index, run.host.payloads[n].data(), sizeof(index));
      ++times[index];
    }
    return times;
  };
  run.host.until([&] {
    const std::map<uint32_t, int> times = times_delivered();
    for (uint32_t i = 0; i < kCount; ++i) {
      if (times.count(i) == 0) return false;
    }
    return true;
  });
  run.host.pause(std::chrono::milliseconds(300));  // a late second copy would be in by now
  std::map<uint32_t, int> times = times_delivered();
  for (uint32_t i = 0; i < kCount; ++i) {
    EXPECT_EQ(times[i], 1) << "payload " << i;
  }
  run.relay_thread->Invoke([&] { run.relay->ignore_pings_from(rtc::IPAddress()); });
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
