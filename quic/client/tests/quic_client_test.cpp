#include "quic/client/quic_client.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "quic/core/crypto/crypto_protocol.h"
#include "quic/core/crypto/quic_cached_state_storage.h"
#include "quic/core/quic_block_stream.h"
#include "quic/core/quic_flags.h"
#include "quic/crypto/tests/log_capture.h"
#include "quic/event/quic_default_packet_writer.h"
#include "quic/test_tools/test_certificates.h"
#include "quic/test_tools/test_udp_endpoints.h"

namespace net {
namespace {

using test::TestUdpServer;

// Records every event with the thread it came on.
class RecordingCallback : public NetEventCallback {
 public:
  void on_connect_event(int32_t error) override { Add("connect " + std::to_string(error)); }
  void on_data_received(const char* data, int32_t length) override {
    Add("data " + std::string(data, static_cast<size_t>(length)));
  }
  void on_connection_closed_event(int32_t error) override {
    Add("closed " + std::to_string(error));
  }
  void on_backend_error_event(int32_t error) override { Add("backend " + std::to_string(error)); }

  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(lock_);
    return events_;
  }
  std::vector<std::thread::id> Threads() {
    std::lock_guard<std::mutex> lock(lock_);
    return threads_;
  }

 private:
  void Add(std::string event) {
    std::lock_guard<std::mutex> lock(lock_);
    events_.push_back(std::move(event));
    threads_.push_back(std::this_thread::get_id());
  }
  std::mutex lock_;
  std::vector<std::string> events_;
  std::vector<std::thread::id> threads_;
};

// Without the made-up server state, encryption waits for the server's answer; the store
// starts empty and the flag is back on when the scope ends.
struct WithoutMadeUpServerState {
  WithoutMadeUpServerState() {
    FLAGS_quic_enable_fake_0_rtt_handshake = false;
    QuicCachedStateStorage::Destroy();
  }
  ~WithoutMadeUpServerState() { FLAGS_quic_enable_fake_0_rtt_handshake = true; }
};

// An initialised client of a test server that has stopped: nothing answers it. Null when the
// server or the client cannot be set up.
std::unique_ptr<QuicClient> NewSilentClient(EpollServer* eps) {
  test::TestUdpServer silent;
  if (!silent.Start()) return nullptr;
  const QuicSocketAddress address = silent.address();
  silent.Stop();
  auto client = std::make_unique<QuicClient>(address, QuicServerId("127.0.0.1", address.port()),
                                             QuicVersionVector{QUIC_VERSION_39}, eps,
                                             test::NewTestProofVerifier());
  if (!client->Initialize()) return nullptr;
  return client;
}

class QuicClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuicCachedStateStorage::Destroy();
    server_.set_answer_on_new_stream(true);
    ASSERT_TRUE(server_.Start());
    client_ = std::make_unique<QuicClient>(
        server_.address(), QuicServerId("127.0.0.1", server_.address().port()),
        QuicVersionVector{QUIC_VERSION_39}, &eps_, test::NewTestProofVerifier());
    client_->set_event_callback(&callback_);
  }
  void TearDown() override {
    StopLoop();
    client_.reset();
  }
  // The loop on a thread of its own, as the library's control thread runs it.
  void StartLoop() {
    running_ = true;
    loop_ = std::thread([this] {
      loop_id_ = std::this_thread::get_id();
      while (running_.load()) client_->RunEventLoop();
    });
  }
  void StopLoop() {
    running_ = false;
    if (loop_.joinable()) loop_.join();
  }
  // Waits up to two seconds of real time for `done`.
  template <typename F>
  bool Eventually(F done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  bool HasEvent(const std::string& event) {
    for (const std::string& e : callback_.Events()) {
      if (e == event) return true;
    }
    return false;
  }

  TestUdpServer server_;
  EpollServer eps_;
  RecordingCallback callback_;
  std::unique_ptr<QuicClient> client_;
  std::thread loop_;
  std::atomic<bool> running_{false};
  std::thread::id loop_id_;
};

TEST_F(QuicClientTest, RequestsFromOtherThreadsAreAnsweredOnTheLoopThread) {
  ASSERT_TRUE(client_->Initialize());
  ASSERT_TRUE(client_->ConnectSync(3000));
  EXPECT_TRUE(client_->connected());
  StartLoop();
  std::vector<std::thread> senders;
  for (int i = 0; i < 4; ++i) {
    senders.emplace_back([this, i] {
      const std::string request = "request " + std::to_string(i);
      client_->SendDataAsync(request.data(), static_cast<int32_t>(request.size()));
    });
  }
  for (std::thread& t : senders) t.join();
  ASSERT_TRUE(Eventually([&] { return callback_.Events().size() == 4; }));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(HasEvent("data request " + std::to_string(i)));
  for (std::thread::id id : callback_.Threads()) EXPECT_EQ(id, loop_id_);
  EXPECT_TRUE(client_->get_bransk_stats(5000));
}

// More requests at once than the session may have streams open: the ones past the limit wait
// for a stream to close instead of being dropped.
TEST_F(QuicClientTest, RequestsBeyondTheOpenStreamLimitWaitForAStream) {
  ASSERT_TRUE(client_->Initialize());
  ASSERT_TRUE(client_->ConnectSync(3000));
  const size_t limit = client_->session()->max_open_outgoing_streams();
  const size_t count = limit * 2 + 17;
  for (size_t i = 0; i < count; ++i) {
    const std::string request = "burst " + std::to_string(i);
    client_->SendDataAsync(request.data(), static_cast<int32_t>(request.size()));
  }
  StartLoop();
  ASSERT_TRUE(Eventually([&] { return server_.requests_answered() == static_cast<int>(count); }))
      << server_.requests_answered() << " of " << count << " answered";
  ASSERT_TRUE(Eventually([&] { return callback_.Events().size() == count; }));
  for (size_t i = 0; i < count; ++i) EXPECT_TRUE(HasEvent("data burst " + std::to_string(i)));
}

TEST_F(QuicClientTest, InvalidSendsQueueNothing) {
  ASSERT_TRUE(client_->Initialize());
  client_->SendDataAsync(nullptr, 5);
  client_->SendDataAsync("x", 0);
  client_->SendDataAsync("x", -1);
  EXPECT_EQ(client_->queued_commands(), 0u);
  client_->SendDataAsync("x", 1);
  EXPECT_EQ(client_->queued_commands(), 1u) << "kept until a loop runs it";
}

TEST_F(QuicClientTest, GoAwayReasonsThatAreNumbersReachTheBackEndEvent) {
  ASSERT_TRUE(client_->Initialize());
  ASSERT_TRUE(client_->ConnectSync(3000));
  StartLoop();
  server_.SendGoAwayToAll("1003");
  ASSERT_TRUE(Eventually([&] { return HasEvent("backend 1003"); }));
  EXPECT_TRUE(client_->goaway_received());
}

// The reason read the way atoi reads it: leading digits count, words and 0 give no event.
TEST_F(QuicClientTest, OnlyANonZeroNumberInTheReasonIsABackEndError) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"going away", {}}, {"0", {}}, {"42 busy", {"backend 42"}}};
  for (const auto& [reason, expected] : cases) {
    SCOPED_TRACE(reason);
    TestUdpServer server;
    server.set_answer_on_new_stream(true);
    ASSERT_TRUE(server.Start());
    EpollServer eps;
    QuicClient client(server.address(), QuicServerId("127.0.0.1", server.address().port()),
                      QuicVersionVector{QUIC_VERSION_39}, &eps, test::NewTestProofVerifier());
    RecordingCallback callback;
    client.set_event_callback(&callback);
    ASSERT_TRUE(client.Initialize());
    ASSERT_TRUE(client.ConnectSync(3000));
    server.SendGoAwayToAll(reason);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!client.goaway_received() && std::chrono::steady_clock::now() < deadline) {
      client.RunEventLoop();
    }
    EXPECT_TRUE(client.goaway_received());
    EXPECT_EQ(callback.Events(), expected);
  }
}

// Decimated acks (every tenth packet once 100 arrived) instead of every second one: the bulk
// answer costs the server far fewer acks to process and the client fewer to send.
TEST_F(QuicClientTest, ABulkAnswerIsAckedAboutEveryTenthPacket) {
  ASSERT_TRUE(client_->Initialize());
  EXPECT_TRUE(client_->config()->HasClientSentConnectionOption(kACKD, Perspective::IS_CLIENT));
  EXPECT_TRUE(client_->config()->HasClientSentConnectionOption(kTBBR, Perspective::IS_CLIENT));
  ASSERT_TRUE(client_->ConnectSync(3000));
  EXPECT_EQ(client_->session()->connection()->ack_mode(), ACK_MODE_DECIMATION);
  constexpr size_t kAnswer = 2000000;
  const std::string request = "size:" + std::to_string(kAnswer);
  client_->SendDataAsync(request.data(), static_cast<int32_t>(request.size()));
  const auto received = [&] {
    size_t n = 0;
    for (const std::string& e : callback_.Events()) n += e.size() - std::string("data ").size();
    return n;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (received() < kAnswer && std::chrono::steady_clock::now() < deadline) {
    client_->RunEventLoop();
  }
  ASSERT_EQ(received(), kAnswer);
  // The server took the option from the hello (which may reach it after the client's keys are
  // set, so only now is it sure to have).
  EXPECT_EQ(server_.AckModes(), std::vector<AckMode>{ACK_MODE_DECIMATION});
  const QuicConnectionStats& stats = client_->session()->connection()->GetStats();
  EXPECT_GT(stats.packets_received, kAnswer / 1400);
  // Every second packet would be about half; a slow run adds acks when the ack alarm fires
  // before ten packets arrived, so the bound leaves room for that.
  EXPECT_LT(stats.packets_sent * 3, stats.packets_received)
      << stats.packets_sent << " sent for " << stats.packets_received << " received";
}

TEST_F(QuicClientTest, AConfiguredAckModeIsKept) {
  QuicConfig config;
  config.SetConnectionOptionsToSend({kTBBR, kAKD4});
  EpollServer eps;
  QuicClient client(server_.address(), QuicServerId("127.0.0.1", server_.address().port()),
                    QuicVersionVector{QUIC_VERSION_39}, &eps, test::NewTestProofVerifier(), config);
  ASSERT_TRUE(client.Initialize());
  EXPECT_EQ(client.config()->SendConnectionOptions(), (QuicTagVector{kTBBR, kAKD4}));
  ASSERT_TRUE(client.ConnectSync(3000));
  EXPECT_EQ(client.session()->connection()->ack_mode(), ACK_MODE_DECIMATION_WITH_REORDERING);
  EXPECT_FLOAT_EQ(client.session()->connection()->ack_decimation_delay(), 0.125f);
}

TEST_F(QuicClientTest, AServerCloseIsReportedAndADisconnectIsNot) {
  ASSERT_TRUE(client_->Initialize());
  ASSERT_TRUE(client_->ConnectSync(3000));
  StartLoop();
  server_.CloseAll(QUIC_PEER_GOING_AWAY);
  ASSERT_TRUE(Eventually([&] { return HasEvent("closed 16"); }));
  StopLoop();
  // A close sent by the server leaves neither statistics text nor network figures.
  EXPECT_EQ(client_->get_connection_stats(), "");
  CachedNetworkConfig figures;
  EXPECT_FALSE(QuicCachedStateStorage::GetInstance()->GetNetworkConfigCacheByServerId(
      QuicServerId("127.0.0.1", server_.address().port()), &figures));

  // A second client that disconnects itself hears nothing.
  EpollServer eps;
  QuicClient other(server_.address(), QuicServerId("127.0.0.1", server_.address().port()),
                   QuicVersionVector{QUIC_VERSION_39}, &eps, test::NewTestProofVerifier());
  RecordingCallback callback;
  other.set_event_callback(&callback);
  ASSERT_TRUE(other.Initialize());
  ASSERT_TRUE(other.ConnectSync(3000));
  other.DisconnectAsync();
  for (int i = 0; i < 5 && other.connected(); ++i) other.RunEventLoop();
  EXPECT_FALSE(other.connected());
  EXPECT_TRUE(callback.Events().empty());
  EXPECT_NE(other.get_connection_stats().find("BRANSK_stats cid:"), std::string::npos);
}

TEST_F(QuicClientTest, NetworkFiguresAreStoredAtCloseAndSeedTheNextHandshake) {
  QuicConnectionStats stats;
  stats.max_rtt_us = 9000;
  stats.min_rtt_us = 1000;
  stats.srtt_us = int64_t{1} << 40;  // clamped to 32 bits
  stats.packets_sent = 200;
  stats.up_packets_lost = 10;
  stats.estimated_bandwidth = QuicBandwidth::FromBytesPerSecond(125000);
  const CachedNetworkConfig figures = NetworkFigures(stats);
  float up_loss, down_loss;
  std::memcpy(&up_loss, &figures.values[3], sizeof(up_loss));
  std::memcpy(&down_loss, &figures.values[4], sizeof(down_loss));
  EXPECT_EQ(figures.values[0], 9000u);
  EXPECT_EQ(figures.values[1], 1000u);
  EXPECT_EQ(figures.values[2], 2147483647u);
  EXPECT_FLOAT_EQ(up_loss, 0.05f);
  EXPECT_FLOAT_EQ(down_loss, 0.0f) << "nothing received: no rate";
  EXPECT_EQ(figures.values[5], 125000u);

  // A real connection's close stores them for its server.
  ASSERT_TRUE(client_->Initialize());
  ASSERT_TRUE(client_->ConnectSync(3000));
  client_->SendDataAsync("figures", 7);
  for (int i = 0; i < 20 && server_.requests_answered() == 0; ++i) client_->RunEventLoop();
  CachedNetworkConfig stored;
  const QuicServerId id("127.0.0.1", server_.address().port());
  EXPECT_FALSE(QuicCachedStateStorage::GetInstance()->GetNetworkConfigCacheByServerId(id, &stored));
  client_->DisconnectAsync();
  for (int i = 0; i < 5 && client_->connected(); ++i) client_->RunEventLoop();
  ASSERT_TRUE(QuicCachedStateStorage::GetInstance()->GetNetworkConfigCacheByServerId(id, &stored));
  EXPECT_GT(stored.values[2], 0u) << "smoothed round-trip time";
  EXPECT_LE(stored.values[1], stored.values[2]);
  EXPECT_LE(stored.values[2], stored.values[0]);
}

// Downstream loss: the numbers from 1 below the largest received that never arrived, over the
// largest received number.
TEST(QuicClientFiguresTest, DownstreamLossCountsTheGapsBelowTheLargestReceived) {
  struct Case {
    std::vector<QuicPacketNumber> received;
    float rate;
  };
  const std::vector<Case> cases = {
      {{1}, 0.0f},     {{1, 2, 3, 4}, 0.0f},     {{1, 2, 5}, 2.0f / 5},
      {{5}, 4.0f / 5}, {{2, 4, 6, 8}, 4.0f / 8}, {{1, 10, 3}, 7.0f / 10},
  };
  for (const Case& c : cases) {
    QuicConnectionStats stats;
    for (QuicPacketNumber n : c.received) {
      stats.RecordReceivedPacketNumber(n);
      stats.largest_received_packet_number = std::max(stats.largest_received_packet_number, n);
    }
    const CachedNetworkConfig figures = NetworkFigures(stats);
    float down_loss;
    std::memcpy(&down_loss, &figures.values[4], sizeof(down_loss));
    EXPECT_FLOAT_EQ(down_loss, c.rate) << c.received.size() << " received";
  }
}

TEST_F(QuicClientTest, ConnectToASilentPortTimesOut) {
  WithoutMadeUpServerState no_made_up_state;
  EpollServer eps;
  std::unique_ptr<QuicClient> silent = NewSilentClient(&eps);
  ASSERT_NE(silent, nullptr);
  QuicClient& client = *silent;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.ConnectSync(300));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(300));
  EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
  EXPECT_FALSE(client.get_bransk_stats(100)) << "an attempt older than 100 ms got nothing";
  EXPECT_TRUE(client.get_bransk_stats(60000));
}

TEST_F(QuicClientTest, NamedBlockDataGoesOutOnOneBlockStream) {
  client_->enable_block_stream(true);
  ASSERT_TRUE(client_->Initialize());
  ASSERT_TRUE(client_->ConnectSync(3000));
  StartLoop();
  for (int i = 0; i < 3; ++i) {
    const std::string block = "block " + std::to_string(i);
    client_->SendDataAsync(block.data(), static_cast<int32_t>(block.size()), false, "video", 0);
  }
  ASSERT_TRUE(Eventually([&] { return server_.BlocksReceived().size() == 3; }));
  EXPECT_EQ(server_.BlocksReceived(), (std::vector<std::string>{"block 0", "block 1", "block 2"}));
  StopLoop();
  EXPECT_NE(client_->GetStreamIdFromStreamName("video"), 0u) << "one stream for the name";
  client_->enable_block_stream(false);
}

TEST(QuicClientBaseTest, StreamOptionHeaderSizes) {
  struct Case {
    std::string bytes;
    int32_t size;
  };
  const std::vector<Case> cases = {
      {"", 0},
      {std::string("\x05", 1), 1},
      {std::string("\x80\x01", 2), 2},
      {std::string("\x80\x80\x80\x80\x80", 5), 4},
      {std::string("\x80\x80", 2), 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuicClientBase::read_stream_option_size(c.bytes.data(),
                                                      static_cast<int32_t>(c.bytes.size())),
              c.size);
  }
  EXPECT_EQ(QuicClientBase::read_stream_option_size(nullptr, 4), 0);
}

TEST_F(QuicClientTest, ConnectionIdsCarryTheCookieOfTheServerAddress) {
  const QuicSocketAddress server = server_.address();
  const uint32_t ip = 0x0100007f;  // 127.0.0.1 as inet_addr gives it
  for (int i = 0; i < 20; ++i) {
    const QuicConnectionId id = client_->GenerateNewConnectionIdWithCookie();
    const uint32_t low = static_cast<uint32_t>(id >> 16);
    const uint32_t cookie =
        QuicClientBase::GenerateHashedConnectionId(ip, uint32_t{server.port()} * low, low);
    EXPECT_EQ(id & 0xffff, cookie & 0xffff);
  }
}

// The client hands each connection it makes the options that carry the payload cookie.
TEST_F(QuicClientTest, EachConnectionIsHandedPerPacketOptionsWithItsId) {
  ASSERT_TRUE(client_->Initialize());
  ASSERT_TRUE(client_->ConnectSync(3000));
  QuicConnection* connection = client_->session()->connection();
  ASSERT_NE(connection->per_packet_options(), nullptr);
  EXPECT_EQ(connection->connection_id(), connection->per_packet_options()->connection_id());
  client_->Disconnect();
}

// Records the server's requests; the server is started by the test, after set-up.
struct RequestLog {
  std::mutex lock;
  std::vector<std::string> requests;
  std::vector<std::string> Get() {
    std::lock_guard<std::mutex> guard(lock);
    return requests;
  }
};

TEST_F(QuicClientTest, AStatelessRejectMovesToTheDesignatedIdAndResendsSavedRequestsOnce) {
  // Outlives the server, whose thread records into it until it stops.
  RequestLog log;
  TestUdpServer server;
  server.set_answer_on_new_stream(true);
  server.set_stateless_rejects(1);
  server.set_on_request([&](const std::string& request) {
    std::lock_guard<std::mutex> guard(log.lock);
    log.requests.push_back(request);
  });
  ASSERT_TRUE(server.Start());
  EpollServer eps;
  QuicClient client(server.address(), QuicServerId("127.0.0.1", server.address().port()),
                    QuicVersionVector{QUIC_VERSION_39}, &eps, test::NewTestProofVerifier());
  RecordingCallback callback;
  client.set_event_callback(&callback);
  client.config()->EnableCompressedStream(1);
  ASSERT_TRUE(client.Initialize());
  // The made-up server state gives encryption at once, so the request goes out before the
  // server has answered the hello.
  ASSERT_TRUE(client.ConnectSync(3000));
  const QuicConnectionId first = client.session()->connection()->connection_id();
  client.SendRequest("saved", true);
  EXPECT_EQ(client.num_data_to_resend(), 1u) << "the handshake is not confirmed yet";

  // The reject closes the first connection (and says so); the wait reconnects.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (callback.Events().size() < 2 && std::chrono::steady_clock::now() < deadline) {
    if (client.connected()) {
      client.WaitForEvents(3000);
    } else {
      client.RunEventLoop();
    }
  }
  ASSERT_EQ(callback.Events(), (std::vector<std::string>{"closed 72", "data saved"}));
  const std::vector<QuicConnectionId> designated = server.DesignatedConnectionIds();
  ASSERT_EQ(designated.size(), 1u);
  EXPECT_NE(client.session()->connection()->connection_id(), first);
  EXPECT_EQ(client.session()->connection()->connection_id(), designated[0]);
  EXPECT_EQ(server.ConnectionIds().back(), designated[0]);
  // Resent once, with exactly one stream option byte.
  EXPECT_EQ(log.Get(), std::vector<std::string>{std::string("\0saved", 6)});

  // Once the handshake is confirmed nothing more is saved, and a disconnect drops the rest.
  for (int i = 0; i < 50 && !client.session()->IsCryptoHandshakeConfirmed(); ++i) {
    client.WaitForEvents(100);
  }
  ASSERT_TRUE(client.session()->IsCryptoHandshakeConfirmed());
  client.SendRequest("later", true);
  EXPECT_EQ(client.num_data_to_resend(), 0u);
  client.MaybeAddDataToResend("x", true);
  EXPECT_EQ(client.num_data_to_resend(), 0u);
  client.Disconnect();
  EXPECT_EQ(client.num_data_to_resend(), 0u);
}

TEST_F(QuicClientTest, CompressedStreamPayloadsCarryTheOptionHeader) {
  client_->config()->EnableCompressedStream(1);
  ASSERT_TRUE(client_->Initialize());
  ASSERT_TRUE(client_->ConnectSync(3000));
  // The server echoes the request, option byte included; the client hands on what follows it.
  client_->SendRequest("hello", true);
  for (int i = 0; i < 200 && callback_.Events().empty(); ++i) client_->RunEventLoop();
  EXPECT_EQ(callback_.Events(), std::vector<std::string>{"data hello"});
  // A payload the peer compressed cannot be inflated here: it arrives empty.
  client_->OnStreamData("\x81\x01zz", 4);
  client_->OnStreamData("\x80\x00plain", 7);
  EXPECT_EQ(callback_.Events(),
            (std::vector<std::string>{"data hello", "data ", std::string("data plain")}));
}

// A client that lets the test make and close its UDP sockets one by one.
class SocketsClient : public QuicClient {
 public:
  using QuicClient::CleanUpUDPSocket;
  using QuicClient::CleanUpUDPSocketImpl;
  using QuicClient::CreateUDPSocketAndBind;
  using QuicClient::QuicClient;
};

// The positions of the log lines that close `fd`.
std::vector<int> CloseLines(int fd) {
  const std::string want = "close udp fd " + std::to_string(fd);
  const std::vector<std::string>& lines = crypto_test::LogCapture::Lines();
  std::vector<int> found;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    if (line.size() >= want.size() &&
        line.compare(line.size() - want.size(), want.size(), want) == 0)
      found.push_back(static_cast<int>(i));
  }
  return found;
}

// The position of the first log line that closes `fd`, -1 when there is none.
int CloseLine(int fd) {
  const std::vector<int> found = CloseLines(fd);
  return found.empty() ? -1 : found.front();
}

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// The latest socket is the one in use; closing it alone brings back the one made before it,
// the unlisted close leaves the list as it is, and a disconnect closes all in the order made.
TEST_F(QuicClientTest, SocketsAreClosedOneByOneOrAllInTheOrderMade) {
  crypto_test::LogCapture log;
  SocketsClient client(server_.address(), QuicServerId("127.0.0.1", server_.address().port()),
                       QuicVersionVector{QUIC_VERSION_39}, &eps_, test::NewTestProofVerifier());
  ASSERT_TRUE(client.Initialize());
  const int first = client.GetLatestFD();
  const QuicSocketAddress first_address = client.GetLatestClientAddress();
  ASSERT_GE(first, 0);
  ASSERT_TRUE(client.CreateUDPSocketAndBind(server_.address(), QuicIpAddress(), 0));
  const int second = client.GetLatestFD();
  ASSERT_NE(second, first);
  EXPECT_NE(client.GetLatestClientAddress().port(), first_address.port());

  client.CleanUpUDPSocket(second);
  EXPECT_FALSE(IsOpen(second));
  EXPECT_GE(CloseLine(second), 0);
  EXPECT_EQ(client.GetLatestFD(), first);
  EXPECT_EQ(client.GetLatestClientAddress().port(), first_address.port());

  const size_t lines = crypto_test::LogCapture::Lines().size();
  client.CleanUpUDPSocketImpl(-1);
  EXPECT_EQ(crypto_test::LogCapture::Lines().size(), lines) << "a negative descriptor is ignored";
  const int unlisted = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(unlisted, 0);
  client.CleanUpUDPSocketImpl(unlisted);
  EXPECT_FALSE(IsOpen(unlisted));
  EXPECT_GE(CloseLine(unlisted), 0);
  EXPECT_EQ(client.GetLatestFD(), first);

  ASSERT_TRUE(client.CreateUDPSocketAndBind(server_.address(), QuicIpAddress(), 0));
  const int third = client.GetLatestFD();
  ASSERT_NE(third, first);
  // Closed without being forgotten, its descriptor comes back with the next
  // socket: the map holds it once, with the new address.
  client.CleanUpUDPSocketImpl(third);
  ASSERT_TRUE(client.CreateUDPSocketAndBind(server_.address(), QuicIpAddress(), 0));
  ASSERT_EQ(client.GetLatestFD(), third) << "the system gives the lowest free descriptor";
  crypto_test::LogCapture::Lines().clear();
  client.DisconnectSync();
  EXPECT_FALSE(IsOpen(first));
  EXPECT_FALSE(IsOpen(third));
  ASSERT_GE(CloseLine(first), 0);
  EXPECT_GT(CloseLine(third), CloseLine(first));
  EXPECT_EQ(CloseLines(third).size(), 1u) << "closed once";
  EXPECT_EQ(client.GetLatestFD(), -1);
  EXPECT_EQ(client.GetLatestClientAddress().port(), 0);
}

TEST_F(QuicClientTest, AMigratedSocketCarriesTheConnectionOn) {
  EXPECT_FALSE(client_->MigrateSocket(QuicIpAddress::Loopback4())) << "not connected";
  ASSERT_TRUE(client_->Initialize());
  ASSERT_TRUE(client_->ConnectSync(3000));
  // Only packets under the peer's keys move the server's view of the client.
  for (int i = 0; i < 200 && !client_->session()->IsCryptoHandshakeConfirmed(); ++i) {
    client_->RunEventLoop();
  }
  ASSERT_TRUE(client_->session()->IsCryptoHandshakeConfirmed());
  const QuicSocketAddress before = client_->GetLatestClientAddress();
  ASSERT_TRUE(client_->MigrateSocket(QuicIpAddress::Loopback4()));
  const QuicSocketAddress after = client_->GetLatestClientAddress();
  EXPECT_NE(before.port(), after.port());
  EXPECT_EQ(client_->session()->connection()->self_address().port(), after.port());
  client_->SendDataAsync("moved", 5);
  for (int i = 0; i < 200 && callback_.Events().empty(); ++i) client_->RunEventLoop();
  EXPECT_EQ(callback_.Events(), std::vector<std::string>{"data moved"});
}

}  // namespace
}  // namespace net

namespace net {
namespace {

// The client's own writer that refuses the next writes as a full socket buffer
// would, and counts every write asked of it.
class BlockingWriter : public QuicDefaultPacketWriter {
 public:
  BlockingWriter(int fd, std::atomic<int>* refuse, std::atomic<int>* writes)
      : QuicDefaultPacketWriter(fd), refuse_(refuse), writes_(writes) {}
  WriteResult WritePacket(const char* buffer, size_t buf_len, const QuicIpAddress& self_address,
                          const QuicSocketAddress& peer_address,
                          PerPacketOptions* options) override {
    ++*writes_;
    if (refuse_->load() > 0) {
      --*refuse_;
      set_write_blocked(true);
      return WriteResult(WRITE_STATUS_BLOCKED, EAGAIN);
    }
    return QuicDefaultPacketWriter::WritePacket(buffer, buf_len, self_address, peer_address,
                                                options);
  }

 private:
  std::atomic<int>* refuse_;
  std::atomic<int>* writes_;
};

class BlockingClient : public QuicClient {
 public:
  using QuicClient::QuicClient;
  std::atomic<int> refuse{0};
  std::atomic<int> writes{0};

 protected:
  std::unique_ptr<QuicPacketWriter> CreateQuicPacketWriter() override {
    return std::make_unique<BlockingWriter>(GetLatestFD(), &refuse, &writes);
  }
};

// The client's own writer that loses the one write it is told to, as a lossy
// path would, and sends the rest.
class LossyWriter : public QuicDefaultPacketWriter {
 public:
  LossyWriter(int fd, std::atomic<int>* writes, std::atomic<int>* lose)
      : QuicDefaultPacketWriter(fd), writes_(writes), lose_(lose) {}
  WriteResult WritePacket(const char* buffer, size_t buf_len, const QuicIpAddress& self_address,
                          const QuicSocketAddress& peer_address,
                          PerPacketOptions* options) override {
    if (++*writes_ == lose_->load()) return WriteResult(WRITE_STATUS_OK, static_cast<int>(buf_len));
    return QuicDefaultPacketWriter::WritePacket(buffer, buf_len, self_address, peer_address,
                                                options);
  }

 private:
  std::atomic<int>* writes_;
  std::atomic<int>* lose_;
};

class LossyClient : public QuicClient {
 public:
  using QuicClient::QuicClient;
  std::atomic<int> writes{0};
  std::atomic<int> lose{0};

 protected:
  std::unique_ptr<QuicPacketWriter> CreateQuicPacketWriter() override {
    return std::make_unique<LossyWriter>(GetLatestFD(), &writes, &lose);
  }
};

// A request lost on the way is found lost once the server acknowledges the
// ones sent after it, and the client logs the loss with its number and kind.
TEST_F(QuicClientTest, APacketFoundLostIsLoggedWithItsNumberAndTransmissionType) {
  auto lossy = std::make_unique<LossyClient>(
      server_.address(), QuicServerId("127.0.0.1", server_.address().port()),
      QuicVersionVector{QUIC_VERSION_39}, &eps_, test::NewTestProofVerifier());
  LossyClient* client = lossy.get();
  client_ = std::move(lossy);
  client_->set_event_callback(&callback_);
  ASSERT_TRUE(client_->Initialize());
  ASSERT_TRUE(client_->ConnectSync(3000));
  for (int i = 0; i < 200 && !client_->session()->IsCryptoHandshakeConfirmed(); ++i) {
    client_->RunEventLoop();
  }
  ASSERT_TRUE(client_->session()->IsCryptoHandshakeConfirmed());
  crypto_test::LogCapture logs;
  client->lose = client->writes.load() + 1;
  const QuicPacketNumber lost =
      client_->session()->connection()->sent_packet_manager().GetLargestSentPacket() + 1;
  const auto sendAndWait = [&](const std::string& text, bool answered) {
    const int before = client->writes.load();
    client_->SendDataAsync(text.data(), static_cast<int>(text.size()));
    for (int i = 0; i < 400 && client->writes.load() == before; ++i) client_->RunEventLoop();
    for (int i = 0; answered && i < 400 && !HasEvent("data " + text); ++i) {
      client_->RunEventLoop();
    }
  };
  sendAndWait("lost", false);
  for (const char* text : {"one", "two", "three", "four"}) sendAndWait(text, true);
  for (int i = 0; i < 400 && !logs.Contains("******* OnPacketLoss "); ++i) {
    client_->RunEventLoop();
  }
  EXPECT_TRUE(logs.Contains("******* OnPacketLoss " + std::to_string(lost) +
                            " transmission_type: LOSS_RETRANSMISSION"));
}

// A write refused by a full socket buffer waits for the loop to report the
// socket writable; then the queued message goes out, and the loop sleeps
// instead of spinning on a writable socket nobody listens to.
TEST_F(QuicClientTest, AMessageQueuedBehindABlockedWriterIsSentOnceTheSocketIsWritable) {
  auto blocking = std::make_unique<BlockingClient>(
      server_.address(), QuicServerId("127.0.0.1", server_.address().port()),
      QuicVersionVector{QUIC_VERSION_39}, &eps_, test::NewTestProofVerifier());
  BlockingClient* client = blocking.get();
  client_ = std::move(blocking);
  client_->set_event_callback(&callback_);
  ASSERT_TRUE(client_->Initialize());
  ASSERT_TRUE(client_->ConnectSync(3000));
  client->refuse = 1;
  std::atomic<int> turns{0};
  running_ = true;
  loop_ = std::thread([&] {
    while (running_.load()) {
      client_->RunEventLoop();
      ++turns;
    }
  });
  client_->SendDataAsync("blocked once", 12);
  ASSERT_TRUE(Eventually([&] { return HasEvent("data blocked once"); }))
      << client->writes.load() << " writes";
  EXPECT_EQ(client->refuse.load(), 0);
  // Idle now: the loop waits for its timeout or an alarm, a few dozen turns
  // in half a second at most.
  const int before = turns.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_LT(turns.load() - before, 200);
  StopLoop();
}

// Log lines from every thread (the test server logs on its own), for tests that turn verbose
// lines on.
class ThreadSafeLogCapture {
 public:
  ThreadSafeLogCapture() : previous_(logging::GetLogMessageHandler()) {
    logging::SetLogMessageHandler(&Record);
  }
  ~ThreadSafeLogCapture() {
    logging::SetLogMessageHandler(previous_);
    std::lock_guard<std::mutex> guard(Lock());
    Lines().clear();
  }
  bool Contains(const std::string& text) const {
    std::lock_guard<std::mutex> guard(Lock());
    for (const std::string& line : Lines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static bool Record(int, const char*, int, unsigned long, const std::string& text) {
    std::lock_guard<std::mutex> guard(Lock());
    Lines().push_back(text);
    return true;
  }
  logging::LogMessageHandlerFunction previous_;
};

// Verbose logging on: each step of a request's way through the client leaves its line, from
// the socket set-up to the destructor.
TEST_F(QuicClientTest, EachStepOfARequestLeavesItsVerboseLine) {
  const QuicServerId id("127.0.0.1", server_.address().port());
  CachedNetworkConfig figures;
  figures.values[2] = 4321;
  QuicCachedStateStorage::GetInstance()->AddNetworkConfigCacheByServerId(id, figures);
  ThreadSafeLogCapture logs;
  logging::SetMinLogLevel(-1);
  client_->update_cached_network_config();
  client_->EnableUnidirectionalStream();
  client_->EnableCompressedStream(1);
  client_->enable_block_stream(true);
  ASSERT_TRUE(client_->Initialize());
  ASSERT_TRUE(client_->ConnectSync(3000));
  const QuicConnectionId cid = client_->session()->connection()->connection_id();
  client_->SendDataAsync("plain", 5);
  client_->SendDataAsync("block", 5, false, "video", 0);
  for (int i = 0; i < 400 && !(HasEvent("data plain") && server_.BlocksReceived().size() == 1);
       ++i) {
    client_->RunEventLoop();
  }
  EXPECT_TRUE(HasEvent("data plain"));
  EXPECT_EQ(client_->config()->GetInitialRoundTripTimeUsToSend(), 4321u);
  client_->enable_block_stream(false);
  client_.reset();
  logging::SetMinLogLevel(0);
  const std::vector<std::string> expected = {
      "initial round-trip time from the cached figures: 4321",
      "EnableUnidirectionalStream ",
      "Enable compressed stream",
      "CreateLocalSocket fd ",
      "start to signal local socket to send data.",
      "OnEvent local_socket_ fd ",
      "start to SendRequest .",
      "start to SendRequest(block_data)",
      "OnEvent udp socket_ fd ",
      "received udp packet to ProcessPacket ",
      "OnStreamData . len 5",
      "~QuicClient cid = " + std::to_string(cid),
  };
  for (const std::string& line : expected) EXPECT_TRUE(logs.Contains(line)) << line;
}

// The in-band FEC scheme of the cached server state decides whether new block streams get
// the client's FEC algorithm; a state without one keeps the default.
TEST_F(QuicClientTest, TheCachedStatesFecSchemeIsTakenAtConnect) {
  struct Case {
    int32_t cached;
    int32_t scheme;
  };
  const Case cases[] = {{-1, 1}, {0, 0}, {3, 3}};
  const QuicServerId id("127.0.0.1", server_.address().port());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cached);
    QuicCryptoClientConfig::CachedState state;
    ASSERT_TRUE(QuicCachedStateStorage::GetInstance()->GetStateCacheByServerId(id, &state));
    state.set_inband_fec_scheme(c.cached);
    QuicCachedStateStorage::GetInstance()->AddStateCacheByServerId(id, state);
    EpollServer eps;
    QuicClient client(server_.address(), id, QuicVersionVector{QUIC_VERSION_39}, &eps,
                      test::NewTestProofVerifier());
    ASSERT_TRUE(client.Initialize());
    EXPECT_EQ(client.fec_scheme(), 1);
    ASSERT_TRUE(client.ConnectSync(3000));
    EXPECT_EQ(client.fec_scheme(), c.scheme);
  }
}

// The health check's last rule takes the attempt's whole age and only the time-out's product
// in 32 bits.
TEST(QuicClientHealthTest, AnAttemptIsHealthyWhileYoungerThanTheTimeOut) {
  struct Case {
    int64_t age_us;
    int32_t timeout_ms;
    bool healthy;
  };
  const int64_t start = int64_t{1798761600} * 1000000;  // 2027-01-01 in Unix microseconds
  const Case cases[] = {
      {4999999, 5000, true},
      {5000000, 5000, false},
      {0, 0, false},
      // Older than 2^31 microseconds: still too old.
      {(int64_t{1} << 31) + 1, 5000, false},
      {int64_t{3} << 31, 5000, false},
      // 3,000,000 ms × 1000 does not fit 32 bits and wraps below zero.
      {1, 3000000, false},
      {1, 2000000, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuicClient::AttemptYoungerThan(start + c.age_us, start, c.timeout_ms), c.healthy)
        << c.age_us << " us, " << c.timeout_ms << " ms";
  }
}

// With the made-up server state the connection is encrypted at once; the wait for the
// handshake runs the loop until the server confirms it, or until the connection gives up.
TEST_F(QuicClientTest, WaitingForTheHandshakeAndForAStreamToClose) {
  ASSERT_TRUE(client_->Initialize());
  ASSERT_TRUE(client_->ConnectSync(3000));
  ASSERT_TRUE(client_->WaitForCryptoHandshakeConfirmed());
  EXPECT_TRUE(client_->session()->IsCryptoHandshakeConfirmed());
  QuicAsrClientStream* stream = client_->CreateClientStream();
  ASSERT_NE(stream, nullptr);
  const QuicStreamId id = stream->id();
  stream->SendRequest("closing", true);
  client_->WaitForStreamToClose(id);
  EXPECT_TRUE(client_->session()->IsClosedStream(id));

  EpollServer eps;
  std::unique_ptr<QuicClient> silent = NewSilentClient(&eps);
  ASSERT_NE(silent, nullptr);
  QuicClient& client = *silent;
  ASSERT_TRUE(client.ConnectSync(200));
  ThreadSafeLogCapture logs;
  EXPECT_FALSE(client.WaitForCryptoHandshakeConfirmed());
  EXPECT_FALSE(client.connected());
  EXPECT_TRUE(logs.Contains("Handshake with server failed."));
}

// The crypto state of the server is handed out only while connected; an installed state is
// a copy, and the count of server config updates is that of the current attempt.
TEST_F(QuicClientTest, TheCachedStateIsInstalledAsACopyAndShownOnlyWhileConnected) {
  ASSERT_TRUE(client_->Initialize());
  EXPECT_EQ(client_->GetCachedState(), nullptr);
  EXPECT_EQ(client_->GetNumReceivedServerConfigUpdates(), 0);
  QuicCryptoClientConfig::CachedState state;
  state.set_inband_fec_scheme(5);
  client_->SetCachedState(&state);
  state.set_inband_fec_scheme(6);
  EXPECT_EQ(client_->crypto_config()->LookupOrCreate(client_->server_id())->inband_fec_scheme(), 5);
  ASSERT_TRUE(client_->ConnectSync(3000));
  ASSERT_NE(client_->GetCachedState(), nullptr);
  EXPECT_EQ(client_->GetCachedState(),
            client_->crypto_config()->LookupOrCreate(client_->server_id()));
  EXPECT_EQ(client_->GetNumReceivedServerConfigUpdates(),
            client_->session()->GetNumReceivedServerConfigUpdates());
  client_->Disconnect();
  EXPECT_EQ(client_->GetCachedState(), nullptr);
}

// A block stream of the client's own (kind 1) is made only while connected, a new one per
// call; the client's verifier is the one its crypto configuration uses.
TEST_F(QuicClientTest, ABlockStreamOfItsOwnIsMadeOnlyWhileConnected) {
  EXPECT_NE(client_->proof_verifier(), nullptr);
  EXPECT_EQ(client_->proof_verifier(), client_->crypto_config()->proof_verifier());
  ASSERT_TRUE(client_->Initialize());
  EXPECT_EQ(client_->CreateClientBlockStream(), nullptr);
  ASSERT_TRUE(client_->ConnectSync(3000));
  QuicBlockStream* first = client_->CreateClientBlockStream();
  QuicBlockStream* second = client_->CreateClientBlockStream();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(first->is_block_stream());
  EXPECT_NE(first->id(), second->id());
  client_->Disconnect();
  EXPECT_EQ(client_->CreateClientBlockStream(), nullptr);
}

// A client object that has sent more than 3 hellos in all makes no further attempt: a
// connect fails at once, yet counts as a new attempt for the health check.
TEST_F(QuicClientTest, AfterMoreThanThreeHellosAConnectFailsAtOnceAsANewAttempt) {
  WithoutMadeUpServerState no_made_up_state;
  EpollServer eps;
  std::unique_ptr<QuicClient> silent = NewSilentClient(&eps);
  ASSERT_NE(silent, nullptr);
  QuicClient& client = *silent;
  for (int i = 0; i < 10 && client.GetNumSentClientHellos() <= QuicClientBase::kMaxClientHellos;
       ++i) {
    EXPECT_FALSE(client.ConnectSync(20));
    if (client.connected()) {
      client.session()->connection()->CloseConnection(QUIC_NETWORK_IDLE_TIMEOUT, "given up",
                                                      CLOSE_SILENTLY);
    }
  }
  ASSERT_GT(client.GetNumSentClientHellos(), QuicClientBase::kMaxClientHellos);
  const int64_t before = client.connection_start_time_us();
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.ConnectSync(3000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_GT(client.connection_start_time_us(), before);
}

}  // namespace
}  // namespace net
