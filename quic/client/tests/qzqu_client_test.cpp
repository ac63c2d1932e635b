#include "quic/client/api/qzqu_client.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "quic/client/qzqu_client_wrapper.h"
#include "quic/core/crypto/quic_cached_state_storage.h"
#include "quic/core/quic_flags.h"
#include "quic/crypto/digest.h"
#include "quic/crypto/tests/log_capture.h"
#include "quic/test_tools/test_certificates.h"
#include "quic/test_tools/test_udp_endpoints.h"
#include "quic/test_tools/udp_relay.h"

namespace {

using net::test::ScopedTrustedTestRoots;
using net::test::TestUdpServer;

class Events : public net::NetEventCallback {
 public:
  void on_connect_event(int32_t error) override {
    Add("connect " + std::to_string(error));
    if (on_connect) on_connect();
  }
  void on_data_received(const char* data, int32_t length) override {
    Add("data " + std::string(data, static_cast<size_t>(length)));
    if (on_data) on_data();
  }
  void on_connection_closed_event(int32_t error) override {
    Add("closed " + std::to_string(error));
  }
  void on_backend_error_event(int32_t error) override { Add("backend " + std::to_string(error)); }

  std::vector<std::string> List() {
    std::lock_guard<std::mutex> lock(lock_);
    return events_;
  }
  bool Has(const std::string& event) {
    for (const std::string& e : List()) {
      if (e == event) return true;
    }
    return false;
  }
  std::thread::id ThreadOf(size_t i) {
    std::lock_guard<std::mutex> lock(lock_);
    return threads_.at(i);
  }
  std::function<void()> on_connect;
  std::function<void()> on_data;

 private:
  void Add(std::string e) {
    std::lock_guard<std::mutex> lock(lock_);
    events_.push_back(std::move(e));
    threads_.push_back(std::this_thread::get_id());
  }
  std::mutex lock_;
  std::vector<std::string> events_;
  std::vector<std::thread::id> threads_;
};

// Hands every answer to a function, on the client's control thread.
class Bulk : public net::NetEventCallback {
 public:
  explicit Bulk(std::function<void(const char*, int32_t)> on_data) : on_data_(std::move(on_data)) {}
  void on_connect_event(int32_t) override {}
  void on_data_received(const char* data, int32_t length) override { on_data_(data, length); }
  void on_connection_closed_event(int32_t) override {}
  void on_backend_error_event(int32_t) override {}

 private:
  std::function<void(const char*, int32_t)> on_data_;
};

using Digest = std::array<uint8_t, 32>;

Digest Sha256(const std::string& data) {
  Digest out{};
  qssl::SHA256(reinterpret_cast<const uint8_t*>(data.data()), data.size(), out.data());
  return out;
}

template <typename F>
bool Eventually(F done, std::chrono::milliseconds limit = std::chrono::seconds(3)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class QzquClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qzqu::qzqu_global_destroy();
    EXPECT_NE(qzqu::qzqu_global_create(), nullptr);
    server_.set_answer_on_new_stream(true);
    ASSERT_TRUE(server_.Start());
  }
  std::string Url() const {
    return "qzqu://127.0.0.1:" + std::to_string(server_.address().port()) + "/topic";
  }
  // Connected to the test server, or to `port` on loopback (a relay's) when given.
  std::unique_ptr<qzqu::QzquClient> Connected(net::NetEventCallback* events, uint16_t port = 0,
                                              const std::string& path = "/topic") {
    const std::string url = port == 0 ? Url() : "qzqu://127.0.0.1:" + std::to_string(port) + path;
    auto client = std::make_unique<qzqu::QzquClient>(url, events);
    client->enable_block_stream(false);
    client->set_mtu(1200);
    EXPECT_TRUE(client->init());
    client->connect(3000);
    return client;
  }
  ScopedTrustedTestRoots roots_;
  TestUdpServer server_;
};

TEST_F(QzquClientTest, MessagesBothWaysThenDisconnectAndReconnect) {
  Events events;
  auto client = Connected(&events);
  ASSERT_EQ(events.List(), std::vector<std::string>{"connect 0"});
  EXPECT_EQ(events.ThreadOf(0), std::this_thread::get_id()) << "on the thread of connect";
  EXPECT_NE(client->connection_id(), 0u);
  for (int i = 0; i < 3; ++i) {
    const std::string message = "message " + std::to_string(i);
    client->send(message.data(), static_cast<int32_t>(message.size()));
  }
  // Named data goes out as a plain request while block streams are off.
  client->send_stream_data("named", 5, false, "bus://1", 0);
  ASSERT_TRUE(Eventually([&] { return events.List().size() == 5; }));
  for (const char* m : {"data message 0", "data message 1", "data message 2", "data named"}) {
    EXPECT_TRUE(events.Has(m)) << m;
  }
  EXPECT_NE(events.ThreadOf(1), std::this_thread::get_id()) << "on the control thread";
  client->disconnect();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(events.List().size(), 5u) << "no close event for a disconnect";
  client.reset();

  // A new client object connects again, now with the server's stored state.
  Events again;
  auto second = Connected(&again);
  ASSERT_EQ(again.List(), std::vector<std::string>{"connect 0"});
  second->send("x", 1);
  ASSERT_TRUE(Eventually([&] { return again.Has("data x"); }));
}

TEST_F(QzquClientTest, AnIdleConnectionTimesOutAndReportsIt) {
  Events events;
  // The keep-alive setting is the wrapper's; the handle does not offer it.
  qzqu::QzquClientWrapper client(Url(), &events);
  client.enable_block_stream(false);
  ASSERT_TRUE(client.init());
  // No keep-alive pings; one second of silence ends the connection (the shortest time-out
  // the setting takes).
  client.set_keep_alive(0, 1);
  const auto start = std::chrono::steady_clock::now();
  client.connect(3000);
  ASSERT_TRUE(events.Has("connect 0"));
  ASSERT_TRUE(Eventually([&] { return events.Has("closed 25"); }));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(900));
  EXPECT_LT(elapsed, std::chrono::milliseconds(2900));
  EXPECT_NE(events.ThreadOf(1), std::this_thread::get_id()) << "on the control thread";
}

TEST_F(QzquClientTest, GoAwayAndServerCloseReachTheCallback) {
  Events events;
  auto client = Connected(&events);
  server_.SendGoAwayToAll("1003");
  ASSERT_TRUE(Eventually([&] { return events.Has("backend 1003"); }));
  server_.CloseAll(net::QUIC_PEER_GOING_AWAY);
  ASSERT_TRUE(Eventually([&] { return events.Has("closed 16"); }));
  // Both after connect: on the control thread.
  ASSERT_EQ(events.List().size(), 3u);
  EXPECT_NE(events.ThreadOf(1), std::this_thread::get_id());
  EXPECT_EQ(events.ThreadOf(1), events.ThreadOf(2));
}

TEST_F(QzquClientTest, BlockDataWithAndWithoutFecReachesTheServerInOrder) {
  Events events;
  qzqu::QzquClient client(Url(), &events);
  client.enable_block_stream(true);
  ASSERT_TRUE(client.init());
  client.connect(3000);
  ASSERT_TRUE(events.Has("connect 0"));
  client.send_stream_data("b1", 2, false, "bus://1", 0);
  client.send_stream_data("b2", 2, "f2", 2, false, "bus://1", 0);
  client.send_stream_data("b3", 2, true, "bus://1", 0);
  ASSERT_TRUE(Eventually([&] { return server_.BlocksReceived().size() == 3; }));
  EXPECT_EQ(server_.BlocksReceived(), (std::vector<std::string>{"b1", "b2", "b3"}));
  client.disconnect();
  FLAGS_quic_reloadable_flag_enable_loss_prediction = false;
}

TEST_F(QzquClientTest, DestroyingTheClientInsideACallbackIsSafe) {
  Events events;
  std::unique_ptr<qzqu::QzquClient> client = Connected(&events);
  std::atomic<bool> destroyed{false};
  events.on_data = [&] {
    client.reset();
    destroyed = true;
  };
  client->send("bye", 3);
  ASSERT_TRUE(Eventually([&] { return destroyed.load(); }));
  // The control thread unwinds and the rest goes on another thread; the server stays usable.
  Events other;
  auto next = Connected(&other);
  ASSERT_EQ(other.List(), std::vector<std::string>{"connect 0"});

  // From inside on_connect_event, on the caller's thread.
  Events connecting;
  auto doomed = std::make_unique<qzqu::QzquClient>(Url(), &connecting);
  connecting.on_connect = [&] { doomed.reset(); };
  ASSERT_TRUE(doomed->init());
  qzqu::QzquClient* raw = doomed.get();
  raw->connect(3000);
  EXPECT_EQ(doomed, nullptr);
  EXPECT_EQ(connecting.List(), std::vector<std::string>{"connect 0"});
}

TEST_F(QzquClientTest, DestroyingTheClientDuringAConnectEndsTheAttempt) {
  // A server that never answers, and no made-up state to encrypt with at once.
  FLAGS_quic_enable_fake_0_rtt_handshake = false;
  qzqu::qzqu_global_destroy();
  TestUdpServer silent;
  ASSERT_TRUE(silent.Start());
  const std::string url = "qzqu://127.0.0.1:" + std::to_string(silent.address().port()) + "/silent";
  silent.Stop();
  Events events;
  auto* client = new qzqu::QzquClient(url, &events);
  ASSERT_TRUE(client->init());
  std::thread connecting([client] { client->connect(-1); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto start = std::chrono::steady_clock::now();
  delete client;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  connecting.join();
  EXPECT_EQ(events.List(), std::vector<std::string>{"connect 1"});
  FLAGS_quic_enable_fake_0_rtt_handshake = true;
}

// The same through a relay that drops, duplicates and reorders in both directions.
TEST_F(QzquClientTest, ABadPathStillCarriesEveryMessage) {
  net::test::UdpRelay::Fates fates;
  fates.drop = 0.05;
  fates.duplicate = 0.05;
  fates.reorder = 0.1;
  net::test::UdpRelay relay(server_.address(), fates);
  ASSERT_TRUE(relay.Start());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first connection" : "reconnected");
    Events events;
    auto client = Connected(&events, relay.address().port(), "/lossy");
    ASSERT_TRUE(events.Has("connect 0"));
    constexpr int kMessages = 30;
    for (int i = 0; i < kMessages; ++i) {
      const std::string message = "m" + std::to_string(round) + "-" + std::to_string(i);
      client->send(message.data(), static_cast<int32_t>(message.size()));
    }
    ASSERT_TRUE(Eventually([&] { return events.List().size() == kMessages + 1; }));
    for (int i = 0; i < kMessages; ++i) {
      EXPECT_TRUE(events.Has("data m" + std::to_string(round) + "-" + std::to_string(i)));
    }
    client->disconnect();
  }
  const net::test::UdpRelay::Stats stats = relay.stats();
  EXPECT_GT(stats.dropped, 0u);
  EXPECT_GT(stats.duplicated, 0u);
  EXPECT_GT(stats.reordered, 0u);
}

// A bulk answer through the bad path, at the client's own windows: the 10 MiB that arrive are
// the 10 MiB the server sent, byte for byte.
TEST_F(QzquClientTest, ABulkAnswerThroughABadPathArrivesIntact) {
  constexpr size_t kBytes = 10 * 1024 * 1024;
  net::test::UdpRelay::Fates fates;
  fates.drop = 0.02;
  fates.duplicate = 0.02;
  fates.reorder = 0.05;
  fates.seed = 7;
  net::test::UdpRelay relay(server_.address(), fates);
  ASSERT_TRUE(relay.Start());
  std::mutex lock;
  std::string answer;
  int answers = 0;
  Bulk events([&](const char* data, int32_t length) {
    std::lock_guard<std::mutex> l(lock);
    ++answers;
    answer.assign(data, static_cast<size_t>(length));
  });
  auto client = Connected(&events, relay.address().port(), "/bulk");
  const std::string request = "size:" + std::to_string(kBytes);
  client->send(request.data(), static_cast<int32_t>(request.size()));
  ASSERT_TRUE(Eventually(
      [&] {
        std::lock_guard<std::mutex> l(lock);
        return answers > 0;
      },
      std::chrono::seconds(120)));
  client->disconnect();
  std::lock_guard<std::mutex> l(lock);
  EXPECT_EQ(answers, 1);
  ASSERT_EQ(answer.size(), kBytes);
  EXPECT_EQ(Sha256(answer), Sha256(net::test::AnsweringStream::AnswerFor(request)));
  const net::test::UdpRelay::Stats stats = relay.stats();
  EXPECT_GT(stats.dropped, 0u);
  EXPECT_GT(stats.duplicated, 0u);
  EXPECT_GT(stats.reordered, 0u);
}

// A long path: every datagram waits 30 ms each way, so an answer takes at least 60 ms.
TEST_F(QzquClientTest, ALongPathDelaysButCarriesEveryMessage) {
  net::test::UdpRelay::Fates fates;
  fates.delay = std::chrono::milliseconds(30);
  net::test::UdpRelay relay(server_.address(), fates);
  ASSERT_TRUE(relay.Start());
  Events events;
  auto client = Connected(&events, relay.address().port(), "/long");
  ASSERT_TRUE(events.Has("connect 0"));
  const auto start = std::chrono::steady_clock::now();
  client->send("late", 4);
  ASSERT_TRUE(Eventually([&] { return events.Has("data late"); }));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
  for (int i = 0; i < 10; ++i) client->send(std::to_string(i).data(), 1);
  ASSERT_TRUE(Eventually([&] { return events.List().size() == 12; }));
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(events.Has("data " + std::to_string(i)));
  client->disconnect();
  EXPECT_EQ(relay.stats().dropped, 0u);
}

TEST(QzquUrlTest, ServerUrlsAreParsedOrRefused) {
  struct Case {
    const char* url;
    const char* host;
    int32_t port;
    const char* path;
  };
  const std::vector<Case> cases = {
      {"qzqu://192.0.2.1:8443/topic", "192.0.2.1", 8443, "topic"},
      {"qzqu://192.0.2.1:8443/", "192.0.2.1", 8443, ""},
      {"qzqu://2001:db8::1:8443/a/b", "2001:db8::1", 8443, "a/b"},
      {"http+qzqu://10.0.0.1:1/x", "10.0.0.1", 1, "x"},
      {"qzqu://192.0.2.1:8443", "", 0, ""},
      {"quic://192.0.2.1:8443/x", "", 0, ""},
      {"qzqu:192.0.2.1:8443/x", "", 0, ""},
      {"qzqu:///x", "", 0, ""},
      {"qzqu://192.0.2.1/x", "", 0, ""},
      {"qzqu://192.0.2.1:/x", "192.0.2.1", 0, "x"},
      {"qzqu://192.0.2.1:1234567890123/x", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    qzqu::QzquClientWrapper wrapper(c.url, nullptr);
    wrapper.resolve_host_name();
    EXPECT_EQ(wrapper.host(), c.host);
    EXPECT_EQ(wrapper.port(), c.port);
    EXPECT_EQ(wrapper.path(), c.path);
  }
  qzqu::QzquClient by_name("qzqu://localhost:443/x", nullptr);
  EXPECT_FALSE(by_name.init()) << "host names are not resolved";
  qzqu::QzquClient no_slash("qzqu://127.0.0.1:443", nullptr);
  EXPECT_FALSE(no_slash.init());
}

// The port goes to the server id and address as 16 bits; one that does not fit them is refused
// by name rather than cut to another server's.
TEST(QzquUrlTest, APortBeyondSixteenBitsIsRefusedByName) {
  struct Case {
    const char* url;
    bool init;
    const char* line;  // the refusal's line, when refused
  };
  const Case cases[] = {
      {"qzqu://127.0.0.1:65535/x", true, nullptr},
      {"qzqu://127.0.0.1:0/x", true, nullptr},
      {"qzqu://127.0.0.1:none/x", true, nullptr},  // read as atoi reads: 0
      {"qzqu://127.0.0.1:/x", true, nullptr},      // so is an empty port text
      {"qzqu://127.0.0.1:65536/x", false,
       "server port 65536 out of range in qzqu://127.0.0.1:65536/x"},
      {"qzqu://127.0.0.1:-1/x", false, "server port -1 out of range in qzqu://127.0.0.1:-1/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    crypto_test::LogCapture log;
    qzqu::QzquClient client(c.url, nullptr);
    EXPECT_EQ(client.init(), c.init);
    if (c.line) EXPECT_TRUE(log.Contains(c.line));
    EXPECT_FALSE(log.Contains("AssignFromIPLiteral"));
  }
}

TEST(QzquClientSettingsTest, UnreadableTrustedRootsFailInit) {
  const std::string saved = FLAGS_quic_trusted_roots_file;
  FLAGS_quic_trusted_roots_file = "/nonexistent/velacord/roots.pem";
  qzqu::QzquClient client("qzqu://127.0.0.1:1/x", nullptr);
  EXPECT_FALSE(client.init()) << "no client without the roots it was told to trust";
  FLAGS_quic_trusted_roots_file = saved;
}

// init turns the stream options on through the client, as the library's flags ask, each
// with its verbose line.
TEST(QzquClientSettingsTest, InitTurnsOnTheStreamOptionsTheFlagsAskFor) {
  struct Case {
    bool unidirectional;
    bool compressed;
  };
  const Case cases[] = {{true, false}, {false, true}, {true, true}, {false, false}};
  const bool saved_unidirectional = FLAGS_quic_enable_unidirectional_stream;
  const bool saved_compressed = FLAGS_quic_enable_compressed_stream;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.unidirectional) + std::to_string(c.compressed));
    FLAGS_quic_enable_unidirectional_stream = c.unidirectional;
    FLAGS_quic_enable_compressed_stream = c.compressed;
    crypto_test::LogCapture log;
    qzqu::QzquClient client("qzqu://127.0.0.1:1/x", nullptr);
    client.set_min_log_level(-1);
    ASSERT_TRUE(client.init());
    client.set_min_log_level(0);
    EXPECT_EQ(log.Contains("EnableUnidirectionalStream "), c.unidirectional);
    EXPECT_EQ(log.Contains("Enable compressed stream"), c.compressed);
  }
  FLAGS_quic_enable_unidirectional_stream = saved_unidirectional;
  FLAGS_quic_enable_compressed_stream = saved_compressed;
}

TEST(QzquClientSettingsTest, MtuIsCappedAndUnInitialisedClientsDoNothing) {
  for (const auto& [in, out] : std::vector<std::pair<int32_t, int32_t>>{
           {1349, 1349}, {1350, 1350}, {5000, 1350}, {-1, 1350}, {0, 0}}) {
    qzqu::QzquClientWrapper wrapper("qzqu://127.0.0.1:1/x", nullptr);
    wrapper.set_mtu(in);
    EXPECT_EQ(wrapper.mtu(), out) << in;
  }
  qzqu::QzquClient client("qzqu://127.0.0.1:1/x", nullptr);
  client.send("x", 1);
  client.send_stream_data("x", 1, true, "s", 0);
  client.disconnect();
  EXPECT_EQ(client.connection_id(), 0u);
  EXPECT_FALSE(client.get_bransk_stats(100));
  EXPECT_FALSE(client.ping(10));
  EXPECT_EQ(client.get_connection_stats(), "");
  EXPECT_EQ(qzqu::qzqu_global_version(), "bransk_client version v2.1.0 r5+181M_d3227c1");
}

TEST(HostnameTest, EmptyNamesAreRefusedAndLocalhostResolves) {
  char out[64];
  EXPECT_FALSE(hostname2ip("", out, sizeof(out)));
  EXPECT_FALSE(hostname2ip(nullptr, out, sizeof(out)));
  ASSERT_TRUE(hostname2ip("localhost", out, sizeof(out)));
  const std::string address(out);
  EXPECT_TRUE(address == "127.0.0.1" || address == "::1") << address;
}

TEST(QzquAddressTest, Nat64AddressesKeepThePrefixAndEndInTheIpv4Address) {
  using qzqu::QzquClientWrapper;
  // The well-known prefix 64:ff9b::/96.
  unsigned char prefix[16] = {0x00, 0x64, 0xff, 0x9b};
  EXPECT_EQ(QzquClientWrapper::SynthesizeIpv6(prefix, "192.0.2.33"), "64:ff9b::c000:221");
  EXPECT_EQ(QzquClientWrapper::SynthesizeIpv6(prefix, "not an address"), "64:ff9b::ffff:ffff");
  // A network-specific prefix keeps its bytes up to the last four.
  unsigned char specific[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0x01, 0, 0, 0, 0, 0, 0, 9, 9, 9, 9};
  EXPECT_EQ(QzquClientWrapper::SynthesizeIpv6(specific, "10.0.0.1"), "2001:db8:1::a00:1");
  EXPECT_EQ(QzquClientWrapper::ipv4_to_ipv6(nullptr, 80), "");
}

}  // namespace
