/*
 * Drives the WebSocket signalling client over real loopback sockets and checks what a recording
 * callback, the captured log and the other end saw. The client's handlers run on the test's own
 * thread, while its io_context is run, so tests alternate an action with runUntil and need no lock
 * for the counters. Tests of timeouts and reconnect pace add a virtual clock that is moved by
 * hand, which lets them stop one millisecond short of a limit and then reach it. The fixtures
 * clear the host resolver's caches first, since these are shared between tests.
 */
#include "livenet/wrapper_websocketpp_client.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/websocket.hpp>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "livenet/base64.h"
#include "livenet/core/packet/control_packet.h"
#include "livenet/test_tools/log_capture.h"
#include "livenet/test_tools/scripted_host_lookup.h"
#include "livenet/test_tools/signal_server.h"
#include "livenet/test_tools/test_certificates.h"
#include "platform/rtcbase/virtual_clock.h"

namespace {

using livenet_test::LogCapture;
using livenet_test::SignalServer;

// Plain counters without a lock suffice, because the callbacks arrive on the thread that runs the
// context, which is the test's thread.
struct Recorder : WebSocketCallback {
  void on_open() override { ++opens; }
  void on_close() override { ++closes; }
  int on_message(const uint8_t* data, int len) override {
    // Built from pointer and length, so zero bytes inside a packed message are kept.
    messages.emplace_back(data, data + len);
    return 0;
  }
  int opens = 0;
  // Counts failed attempts as well as ended sessions: a refused connect raises it without an open,
  // so it can run ahead of opens.
  int closes = 0;
  std::vector<std::string> messages;
};

// Re-declares inherited members in a public section, so that a test can take one connection step
// at a time; the last line inherits the constructors.
struct ExposedClient : WebsocketClientForTest {
  using WebsocketClientForTest::check_connection;
  using WebsocketClientForTest::do_connect;
  using WebsocketClientForTest::do_disconnect;
  using WebsocketClientForTest::do_send_data;
  using WebsocketClientForTest::endpoint_pair;
  using WebsocketClientForTest::WebsocketClientForTest;
};

// Runs `io` (real sockets, real time) until `done` or 5 s. An open is waited for on both
// ends: the client can see the handshake's answer before the server has taken the session
// that a close, reset or send is aimed at.
bool runUntil(boost::asio::io_context& io, const std::function<bool()>& done) {
  // Measured on the standard clock, not the virtual one: a test that holds virtual time still
  // would otherwise wait forever for a condition that fails.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    // Short slices let the condition be looked at again even when no handler is ready, as when it
    // depends on the other end's progress.
    io.run_for(std::chrono::milliseconds(5));
    // A context that ran out of work stays stopped, and later runs would return at once without
    // this.
    io.restart();
  }
  // Asked once more, so a condition met during the last slice still counts.
  return done();
}

// The client is declared last and so destroyed first, while the recorder, the context and the
// server it refers to still exist.
class PlainClientTest : public ::testing::Test {
 protected:
  // A lookup cached by an earlier test must not decide where this one connects.
  PlainClientTest() { websocketpp::HostResolver::caches().clear(); }

  bool runUntil(const std::function<bool()>& done) { return ::runUntil(io, done); }
  // The result is false while the connection is down. The reconnect test relies on the same call
  // to set off the next attempt.
  bool sendPacket(const std::string& bytes) {
    return client->send_data(reinterpret_cast<const uint8_t*>(bytes.data()),
                             static_cast<int>(bytes.size()));
  }
  // init has to come before connect, because an endpoint without an io_context refuses to create a
  // connection.
  void start(const std::string& url) {
    client = std::make_unique<WebsocketClientForTest>(url, 1001, &recorder);
    client->init(io);
    client->connect();
  }

  SignalServer server;
  boost::asio::io_context io;
  Recorder recorder;
  std::unique_ptr<WebsocketClientForTest> client;
};

TEST_F(PlainClientTest, RegisterKeepaliveAndAck) {
  start("ws://127.0.0.1:" + std::to_string(server.port()) + "/signal");
  ASSERT_TRUE(runUntil([&] { return recorder.opens == 1 && server.accepted() == 1; }));
  EXPECT_EQ(server.user_agent(), "rodezi.livenet");
  EXPECT_EQ(server.target(), "/signal");

  zkrtn::Node node;
  node.role = 1;
  node.id = 77;
  zkrtn::ControlPacket registration(zkrtn::REGISTER, node);
  registration.rtn_msg.set_transaction("t1");
  ASSERT_TRUE(registration.set_msg(zkrtn::REGISTER, std::make_unique<zkrtn::Register>()));
  ASSERT_TRUE(sendPacket(registration.pack()));
  ASSERT_TRUE(runUntil([&] { return server.received().size() == 1; }));
  const std::string envelope = server.received()[0];
  // The order cid, data, logid is checked on the raw text, since the parsed JSON object no longer
  // tells in which order its keys came.
  EXPECT_EQ(envelope.find("{\"cid\":"), 0u);
  EXPECT_LT(envelope.find("\"data\":"), envelope.find("\"logid\":"));
  const auto data =
      livenet::base64_decode(nlohmann::json::parse(envelope)["data"].get<std::string>());
  ASSERT_TRUE(data);
  zkrtn::ControlPacket arrived;
  ASSERT_EQ(arrived.parse(data->data(), data->size()), 0);
  EXPECT_EQ(arrived.rtn_msg.type(), rtn::REGISTER);
  EXPECT_EQ(arrived.node.id, 77u);

  zkrtn::ControlPacket ack(zkrtn::REGISTER_ACK, node);
  ack.rtn_msg.set_transaction("t1");
  ack.set_reply(0, "ok");
  const std::string ackBytes = ack.pack();
  // The packet travels as base64 inside the envelope, and the callback must get it unwrapped: the
  // recorded message is parsed below as a control packet directly.
  server.send(
      "{\"cid\":1,\"data\":\"" +
      livenet::base64_encode(reinterpret_cast<const uint8_t*>(ackBytes.data()), ackBytes.size()) +
      "\",\"logid\":2}");
  ASSERT_TRUE(runUntil([&] { return recorder.messages.size() == 1; }));
  zkrtn::ControlPacket parsedAck;
  ASSERT_EQ(parsedAck.parse(reinterpret_cast<const uint8_t*>(recorder.messages[0].data()),
                            recorder.messages[0].size()),
            0);
  EXPECT_EQ(parsedAck.to_string(), "Control[REGISTER_ACK|t1| node 77|reply[0 ok]]");

  // An envelope without data is a keepalive, which the client sends back. The cid is 2^32 + 1, so
  // a client that cut it to 32 bits would answer 1, and the text comparison would fail.
  const std::string keepalive = "{\"cid\":4294967297,\"logid\":99}";
  server.send(keepalive);
  ASSERT_TRUE(runUntil([&] { return server.received().size() == 2; }));
  EXPECT_EQ(server.received()[1], keepalive);
}

// Messages the connection took before it was closed reach the server ahead of the close frame,
// also those still waiting behind a write under way.
TEST_F(PlainClientTest, MessagesTakenBeforeADisconnectGoOutBeforeTheClose) {
  start("ws://127.0.0.1:" + std::to_string(server.port()) + "/signal");
  ASSERT_TRUE(runUntil([&] { return recorder.opens == 1 && server.accepted() == 1; }));
  const std::vector<std::string> packets = {"first", "second", "third"};
  // The context is not run between these sends, so no write can complete: "first" stays at the
  // head of the queue with its write started, and the other two wait behind it when the disconnect
  // comes.
  for (const std::string& packet : packets) ASSERT_TRUE(sendPacket(packet));
  client->disconnect();
  // The server answers the close frame only after it has read what came before it.
  ASSERT_TRUE(runUntil([&] { return recorder.closes == 1; }));
  std::vector<std::string> arrived;
  for (const std::string& envelope : server.received()) {
    const auto data =
        livenet::base64_decode(nlohmann::json::parse(envelope)["data"].get<std::string>());
    ASSERT_TRUE(data);
    arrived.emplace_back(data->begin(), data->end());
  }
  // Compares content and order together; a lost, repeated or overtaken message fails here.
  EXPECT_EQ(arrived, packets);
}

TEST_F(PlainClientTest, ReconnectsAfterCloseAndReset) {
  // Real sockets; the reconnect pace on the virtual clock.
  rtc::VirtualClock clock;
  LogCapture logs;
  start("ws://127.0.0.1:" + std::to_string(server.port()) + "/signal");
  ASSERT_TRUE(runUntil([&] { return recorder.opens == 1 && server.accepted() == 1; }));
  server.close();
  ASSERT_TRUE(runUntil([&] { return recorder.closes == 1; }));
  // The send is refused, but it is also what starts the reconnect: the log line and the second
  // open follow from it.
  EXPECT_FALSE(sendPacket("x"));
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, "reconnecting as NIC changed ..."));
  ASSERT_TRUE(runUntil([&] { return recorder.opens == 2 && server.accepted() == 2; }));
  server.reset();
  ASSERT_TRUE(runUntil([&] { return recorder.closes == 2; }));
  // The open cleared the second immediate step: it is used now.
  EXPECT_FALSE(sendPacket("x"));
  EXPECT_TRUE(
      logs.has(rtc::LS_WARNING, "reconnecting immediately in case tcp broken temporarily..."));
  ASSERT_TRUE(runUntil([&] { return recorder.opens == 3 && server.accepted() == 3; }));
  // Server gone: the immediate step (cleared by the last open) finds nobody; the next
  // attempt waits for its pace, and opens once the server is back on its port.
  server.stop();
  ASSERT_TRUE(runUntil([&] { return recorder.closes == 3; }));
  EXPECT_FALSE(sendPacket("x"));
  ASSERT_TRUE(runUntil([&] { return recorder.closes == 4; }));
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, " reason: Connection refused"));
  // The virtual clock has not moved since the refused attempt, so the next send is inside the
  // pace. An unchanged count of connecting lines shows that it started no attempt.
  const size_t attempts = logs.count("websocket connecting. cid:");
  EXPECT_FALSE(sendPacket("x"));
  EXPECT_EQ(logs.count("websocket connecting. cid:"), attempts);
  // The server has to be back before the clock moves on; the paced attempt would otherwise be
  // refused like the one before.
  server.restart();
  clock.Advance(std::chrono::milliseconds(1000));
  EXPECT_FALSE(sendPacket("x"));
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, "reconnecting as elapsed 1s ..."));
  ASSERT_TRUE(runUntil([&] { return recorder.opens == 4 && server.accepted() == 4; }));
}

// The client's liveness check runs every 100 ms in the client core; here once a second. A
// connection without the server's keepalives is reset after 11 s, so this one lives on them.
TEST_F(PlainClientTest, ASessionHoldsForAMinuteOnTheServersKeepalives) {
  rtc::VirtualClock clock;
  LogCapture logs;
  start("ws://127.0.0.1:" + std::to_string(server.port()) + "/signal");
  ASSERT_TRUE(runUntil([&] { return recorder.opens == 1 && server.accepted() == 1; }));
  // The interval in whole seconds. It is used as a divisor below, so the server's interval must be
  // at least 1000 ms; 5000 ms, for example, would mean an answer due at seconds 5, 10, 15 and so
  // on.
  const int every = static_cast<int>(SignalServer::kKeepaliveInterval.count() / 1000);
  for (int second = 1; second <= 60; ++second) {
    clock.Advance(std::chrono::milliseconds(1000));
    if (second % every == 0) {
      // Waits for the client's answer before the check runs. The answer proves that the keepalive
      // was received, so the check does not judge by an older one.
      ASSERT_TRUE(runUntil([&] { return server.keepalive_answers() == second / every; }))
          << "second " << second;
    }
    client->on_periodic_check();
    ASSERT_EQ(client->connect_state(), IWebsocketClient::CONNECTED) << "second " << second;
  }
  EXPECT_EQ(recorder.opens, 1);
  EXPECT_EQ(recorder.closes, 0);
  EXPECT_EQ(server.accepted(), 1);
  EXPECT_EQ(logs.count("write timeout"), 0u);
  EXPECT_EQ(server.pings(), 0u);
  EXPECT_NE(client->toString().find("[active "), std::string::npos);
}

// A server that sends nothing is never pinged: its silence is found by the keepalive rule, which
// resets the connection once 11 s have passed without a keepalive, and not before.
TEST_F(PlainClientTest, AQuietServerIsNotPingedAndIsLeftAfterElevenSecondsWithoutKeepalives) {
  rtc::VirtualClock clock;
  LogCapture logs;
  // With an interval of 0 the server sends no keepalives of its own.
  server.set_keepalive_interval(std::chrono::milliseconds(0));
  start("ws://127.0.0.1:" + std::to_string(server.port()) + "/signal");
  ASSERT_TRUE(runUntil([&] { return recorder.opens == 1 && server.accepted() == 1; }));
  for (int second = 1; second <= 10; ++second) {
    clock.Advance(std::chrono::milliseconds(1000));
    // Gives the sockets about 20 ms of real time per virtual second, so that a ping, if one were
    // sent, could reach the server and be counted.
    for (int i = 0; i < 4; ++i) {
      io.run_for(std::chrono::milliseconds(5));
      io.restart();
    }
    client->on_periodic_check();
  }
  // Ten seconds have passed in the loop, so this makes 10999 ms: the last moment at which the
  // connection must still stand. The single millisecond added below completes the 11 s.
  clock.Advance(std::chrono::milliseconds(999));
  client->on_periodic_check();
  EXPECT_EQ(client->connect_state(), IWebsocketClient::CONNECTED);
  EXPECT_EQ(recorder.closes, 0);
  EXPECT_EQ(logs.count("write timeout"), 0u);
  clock.Advance(std::chrono::milliseconds(1));
  client->on_periodic_check();
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, " write timeout 11s. reconnecting..."));
  EXPECT_EQ(server.pings(), 0u);
}

TEST_F(PlainClientTest, RefusalsAndFailures) {
  LogCapture logs;
  // An https address needs TLS, which this client's endpoint lacks, so the connection is refused
  // before a socket is opened.
  start("https://127.0.0.1:" + std::to_string(server.port()) + "/signal");
  ASSERT_TRUE(runUntil([&] { return logs.has(rtc::LS_ERROR, "connect websocket failed."); }));
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "Get Connection Error:endpoint not secure"));
  EXPECT_EQ(recorder.opens, 0);

  // Bound once only.
  boost::asio::io_context other;
  WebsocketClientForTest twice("ws://127.0.0.1:1/", 1, &recorder);
  twice.init(other);
  // The endpoint already has a context, so the second call is rejected and logged. This client is
  // never connected and leaves the shared recorder alone.
  twice.init(other);
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "init_asio exception : "));

  // Nobody listens: the attempt reaches on_fail.
  server.stop();
  // The old client goes before the counters are renewed, so nothing it reports can be counted for
  // the next one.
  client.reset();
  recorder = Recorder();
  // The stopped server still tells its former port, which is now one that refuses connections.
  start("ws://127.0.0.1:" + std::to_string(server.port()) + "/signal");
  ASSERT_TRUE(runUntil([&] { return recorder.closes == 1; }));
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "websocket on failed. cid:"));
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, " reason: Connection refused"));
}

// A peer that opens the WebSocket and then stops speaking it: it answers a close frame only
// when told, never closes or shuts its socket, and can send a close frame of its own. Frames are
// written as bytes so that the peer's own library does not answer for it.
class HeldPeer {
 public:
  // Port 0 lets the system choose a free port. The acceptor listens from here on, so port() is
  // valid at once and a client may connect before the thread reaches accept.
  HeldPeer() : acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
    // Started in the constructor's body, when the mutex, the queue and the flags used by the
    // thread already exist.
    thread_ = std::thread([this] {
      // The stream lives on this thread's stack, so after the handshake the socket stays open
      // until the loop ends, which is what makes the peer a held one.
      boost::beast::websocket::stream<tcp::socket> ws(io_);
      boost::system::error_code error;
      acceptor_.accept(ws.next_layer(), error);
      if (!error) ws.accept(error);
      if (error) return;
      // Set before opened_, so a test that has seen opened() may queue steps that use the socket.
      socket_ = &ws.next_layer();
      opened_ = true;
      std::unique_lock lock(mutex_);
      while (!stop_) {
        cv_.wait(lock, [&] { return stop_ || !steps_.empty(); });
        // Drains the queue before stop_ is looked at again, so steps already queued are still
        // carried out on shutdown.
        while (!steps_.empty()) {
          auto step = std::move(steps_.front());
          steps_.pop_front();
          // A step may block in a read; without releasing the lock, the test thread could neither
          // queue another step nor ask the thread to stop.
          lock.unlock();
          step();
          lock.lock();
        }
      }
    });
  }
  ~HeldPeer() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    // A step blocked in a read returns when the client's socket closes. The client must therefore
    // be destroyed before the peer, or this join would wait on.
    thread_.join();
  }
  uint16_t port() const { return acceptor_.local_endpoint().port(); }
  bool opened() const { return opened_; }
  // Reads the client's masked close frame (2 + 4 + 2 bytes) and answers with code 1000.
  void answer_close() {
    run([this] {
      std::array<uint8_t, 8> frame{};
      boost::system::error_code error;
      boost::asio::read(*socket_, boost::asio::buffer(frame), error);
      // 0x88 is a final frame with the close opcode. After any other frame or a failed read the
      // peer stays silent, and the test sees no answer.
      if (!error && frame[0] == 0x88) write_close();
    });
  }
  void send_close() {
    run([this] { write_close(); });
  }
  // Reads the client's next frame, an empty masked one (2 + 4 bytes), and tells its first byte.
  std::future<int> next_empty_frame() {
    // Shared, because std::function needs a copyable callable and a promise can only be moved.
    auto promise = std::make_shared<std::promise<int>>();
    std::future<int> first = promise->get_future();
    run([this, promise] {
      std::array<uint8_t, 6> frame{};
      boost::system::error_code error;
      boost::asio::read(*socket_, boost::asio::buffer(frame), error);
      // A failed read yields -1, so the future is also fulfilled when the client closes the socket
      // without sending a frame.
      promise->set_value(error ? -1 : frame[0]);
    });
    return first;
  }

 private:
  using tcp = boost::asio::ip::tcp;
  void write_close() {
    // A final close frame, unmasked as a server's frames are, with two bytes of payload: 0x03E8 is
    // 3 * 256 + 232 = 1000, high byte first.
    const std::array<uint8_t, 4> frame{0x88, 0x02, 0x03, 0xE8};
    boost::system::error_code error;
    boost::asio::write(*socket_, boost::asio::buffer(frame), error);
  }
  // Queues a step for the peer's thread and returns at once. Steps run one at a time in the order
  // given, and those queued before the handshake is done wait for it.
  void run(std::function<void()> step) {
    {
      std::lock_guard lock(mutex_);
      steps_.push_back(std::move(step));
    }
    cv_.notify_all();
  }

  boost::asio::io_context io_;
  tcp::acceptor acceptor_;
  // Points into the stream on the thread's stack; used by the steps, which run on that same
  // thread.
  tcp::socket* socket_ = nullptr;
  // Atomic because the test thread polls it while the peer's thread sets it.
  std::atomic<bool> opened_{false};
  // Guards steps_ and stop_, the state that both threads change.
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> steps_;
  bool stop_ = false;
  std::thread thread_;
};

// The order of the members matters: the clock exists before the client arms timers on it, and the
// client is destroyed before the peer, whose thread may be waiting in a read for the client's
// socket to close.
class ClosingTest : public ::testing::Test {
 protected:
  ClosingTest() {
    websocketpp::HostResolver::caches().clear();
    client = std::make_unique<ExposedClient>(
        "ws://127.0.0.1:" + std::to_string(peer.port()) + "/signal", 1001, &recorder);
    client->init(io);
    // Only begins the attempt; it makes progress once the test runs the context.
    client->connect();
  }
  bool runUntil(const std::function<bool()>& done) { return ::runUntil(io, done); }
  // Runs the context a while and tells whether the connection is still reported open.
  bool stillOpen() {
    // Ten slices of 5 ms: real time in which a virtual timer that is already due gets to fire and
    // report the close.
    for (int i = 0; i < 10; ++i) {
      io.run_for(std::chrono::milliseconds(5));
      io.restart();
    }
    return recorder.closes == 0;
  }

  rtc::VirtualClock clock;
  HeldPeer peer;
  boost::asio::io_context io;
  Recorder recorder;
  std::unique_ptr<ExposedClient> client;
};

TEST_F(ClosingTest, PeerThatNeverAnswersTheCloseIsLeftAfterFiveSeconds) {
  LogCapture logs;
  ASSERT_TRUE(runUntil([&] { return recorder.opens == 1 && peer.opened(); }));
  // Arms the 5000 ms closing timer and, with nothing queued, sends the close frame. The refused
  // second close leaves that timer as it is, so the limit counts from here: 4999 ms is still open,
  // 5000 ms is not.
  client->disconnect();
  // A second close and a send while the first close is under way are refused.
  client->do_disconnect();
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "close websocket error:invalid state"));
  EXPECT_FALSE(client->do_send_data("x"));
  clock.Advance(std::chrono::milliseconds(4999));
  EXPECT_TRUE(stillOpen());
  clock.Advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(runUntil([&] { return recorder.closes == 1; }));
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, "websocket state disconnected. cid:"));
  // The timer records the timeout as the connection's error before it closes the socket, and the
  // interrupted read keeps that reason instead of its own.
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "[disconnect] Connection timed out"));
}

// A peer that sends nothing gets nothing either: the connection sends no ping and stays open
// for the client core's keepalive rule to judge.
TEST_F(ClosingTest, ASilentPeerIsSentNoPingAndTheConnectionStays) {
  ASSERT_TRUE(runUntil([&] { return recorder.opens == 1 && peer.opened(); }));
  // The peer waits for six bytes before time moves, so an empty ping would fulfil the future.
  std::future<int> frame = peer.next_empty_frame();
  for (int second = 1; second <= 20; ++second) {
    clock.Advance(std::chrono::milliseconds(1000));
    EXPECT_TRUE(stillOpen()) << "second " << second;
  }
  // Still unfulfilled after 20 virtual seconds. That is longer than the keepalive rule allows, but
  // the test does not call the periodic check, so the connection is judged on its own behaviour.
  EXPECT_EQ(frame.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
}

// On the virtual clock: close at 0 ms, answer at 3000 ms, still open at 7999 ms, ended at 8000 ms.
// Had the first timer stayed in force, the end would have come at 5000 ms.
TEST_F(ClosingTest, ShutdownHasItsOwnFiveSecondsAfterTheCloseAnswer) {
  LogCapture logs;
  ASSERT_TRUE(runUntil([&] { return recorder.opens == 1 && peer.opened(); }));
  client->disconnect();
  clock.Advance(std::chrono::milliseconds(3000));
  peer.answer_close();
  // The clock must wait for this line: the shutdown timer is armed in the same handler, and time
  // moved earlier would not count towards it.
  ASSERT_TRUE(
      runUntil([&] { return logs.has(rtc::LS_VERBOSE, "websocket close frame received"); }));
  // The closing handshake's time is over, the shutdown's is not.
  clock.Advance(std::chrono::milliseconds(4999));
  EXPECT_TRUE(stillOpen());
  clock.Advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(runUntil([&] { return recorder.closes == 1; }));
}

// The client starts nothing here: the peer's close frame comes in through the control callback,
// which arms the shutdown timer. As the peer keeps its socket open, the timer is what ends the
// connection, 5000 ms later.
TEST_F(ClosingTest, PeersCloseIsAnsweredAndTheShutdownTimed) {
  LogCapture logs;
  ASSERT_TRUE(runUntil([&] { return recorder.opens == 1 && peer.opened(); }));
  peer.send_close();
  ASSERT_TRUE(
      runUntil([&] { return logs.has(rtc::LS_VERBOSE, "websocket close frame received"); }));
  clock.Advance(std::chrono::milliseconds(4999));
  EXPECT_TRUE(stillOpen());
  clock.Advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(runUntil([&] { return recorder.closes == 1; }));
}

}  // namespace

namespace {

using livenet_test::TestCertificates;

// The certificates are made once for the suite, while each test has its own context, recorder and
// client.
class TlsClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    certificates = new TestCertificates();
    // OpenSSL's default verify paths honour this variable. The client builds a TLS context for
    // every connection, so setting it before the first test makes the test root trusted in all of
    // them.
    setenv("SSL_CERT_FILE", certificates->root.c_str(), 1);
  }
  static void TearDownTestSuite() {
    // Later suites in the same process get the default trust store again.
    unsetenv("SSL_CERT_FILE");
    delete certificates;
  }
  TlsClientTest() { websocketpp::HostResolver::caches().clear(); }

  bool runUntil(const std::function<bool()>& done) { return ::runUntil(io, done); }
  void start(const std::string& url) {
    client = std::make_unique<WebsocketClient>(url, 1001, &recorder);
    client->init(io);
    client->connect();
  }

  static TestCertificates* certificates;
  boost::asio::io_context io;
  Recorder recorder;
  std::unique_ptr<WebsocketClient> client;
};

TestCertificates* TlsClientTest::certificates = nullptr;

TEST_F(TlsClientTest, OpensAndCarriesEnvelopes) {
  LogCapture logs;
  SignalServer server(certificates->localhost_cert, certificates->localhost_key);
  start("wss://localhost:" + std::to_string(server.port()) + "/signal");
  ASSERT_TRUE(runUntil([&] { return recorder.opens == 1 && server.accepted() == 1; }));
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "websocket on tls init done"));
  EXPECT_EQ(server.user_agent(), "rodezi.livenet");
  const uint8_t bytes[] = {1, 2, 3};
  ASSERT_TRUE(client->send_data(bytes, 3));
  ASSERT_TRUE(runUntil([&] { return server.received().size() == 1; }));
  EXPECT_NE(server.received()[0].find("\"data\":\"AQID\""), std::string::npos);
  server.send("{\"cid\":1,\"logid\":2}");
  ASSERT_TRUE(runUntil([&] { return server.received().size() == 2; }));
  EXPECT_EQ(server.received()[1], "{\"cid\":1,\"logid\":2}");
}

TEST_F(TlsClientTest, AddressLiteralVerifiedToo) {
  SignalServer server(certificates->localhost_cert, certificates->localhost_key);
  start("wss://127.0.0.1:" + std::to_string(server.port()) + "/signal");
  ASSERT_TRUE(runUntil([&] { return recorder.opens == 1 && server.accepted() == 1; }));
}

// One certificate fails on its name, the other on its chain. Both must end the attempt in the TLS
// handshake, so that no open is reported.
TEST_F(TlsClientTest, WrongHostOrUntrustedRootFails) {
  struct Case {
    const char* name;
    std::string cert;
    std::string key;
  };
  const Case cases[] = {
      {"leaf for another host", certificates->other_host_cert, certificates->other_host_key},
      {"untrusted root", certificates->untrusted_cert, certificates->untrusted_key},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A capture per case, so that the first case's error lines cannot satisfy the second's checks.
    LogCapture logs;
    // Without fresh counters the close of the first case would end the second wait at once.
    recorder = Recorder();
    SignalServer server(c.cert, c.key);
    start("wss://localhost:" + std::to_string(server.port()) + "/signal");
    ASSERT_TRUE(runUntil([&] { return recorder.closes == 1; }));
    EXPECT_EQ(recorder.opens, 0);
    EXPECT_TRUE(logs.has(rtc::LS_ERROR, "websocket on failed. cid:"));
    EXPECT_TRUE(logs.has(rtc::LS_ERROR, "certificate verify failed"));
    // Destroyed while this round's server and log capture still exist.
    client.reset();
  }
}

}  // namespace

namespace {

TEST(EndpointTest, BeforeAndAfterConnections) {
  LogCapture logs;
  boost::asio::io_context io;
  Recorder recorder;
  ExposedClient client("ws://127.0.0.1:1/", 1, &recorder);
  client.init(io, std::make_shared<livenet_test::ScriptedHostLookup>(io));
  EXPECT_EQ(client.endpoint_pair(), "Error endpoint_pair null");
  EXPECT_FALSE(client.do_send_data("x"));
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "websocket send data error msg:"));
  // An empty handle and a client without a connection both lock to null, so they compare equal;
  // once an attempt exists, the same question is answered with false.
  EXPECT_TRUE(client.check_connection(websocketpp::connection_hdl()));

  // An empty address list: the attempt starts, then fails at once.
  auto record = std::make_shared<websocketpp::uri>("ws://127.0.0.1:1/");
  // True means that a connection object was created, not that it will open. The failure is only
  // posted, and is delivered when the context runs below.
  ASSERT_TRUE(client.do_connect(record));
  EXPECT_FALSE(client.check_connection(websocketpp::connection_hdl()));
  // The attempt has no socket yet: neither end can be told, and the reasons go to the
  // error log's info channel.
  EXPECT_EQ(client.endpoint_pair(), "Unknown->Unknown");
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "[info] Error getting local endpoint: system:"));
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "[info] Error getting remote endpoint: system:"));
  EXPECT_TRUE(logs.has(rtc::LS_INFO, " (Bad file descriptor)"));
  // Still connecting: it cannot be closed yet.
  client.do_disconnect();
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "close websocket error:"));
  io.run_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "websocket on failed. cid:"));
  // A failed attempt reaches the callback as one close.
  EXPECT_EQ(recorder.closes, 1);
}

TEST(CustomLogTest, Channels) {
  websocketpp::log::custom_log log;
  // The static test passes even for the highest bit while no channel is set; the channels that are
  // set count in dynamic_test.
  EXPECT_TRUE(log.static_test(0x80000000u));
  EXPECT_FALSE(log.dynamic_test(1));
  // 0x3 opens channels 1 and 2. Clearing 0x2 leaves channel 1, so below "up" is written and "down"
  // is dropped.
  log.set_channels(0x3);
  EXPECT_TRUE(log.dynamic_test(2));
  log.clear_channels(0x2);
  EXPECT_FALSE(log.dynamic_test(2));
  LogCapture logs;
  log.write(1, "connect", "up");
  log.write(2, "disconnect", "down");
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "[connect] up"));
  EXPECT_FALSE(logs.has(rtc::LS_INFO, "[disconnect] down"));
}

TEST(CustomLogTest, EndpointAnnouncesItselfOnTheDevelChannel) {
  for (const char* address : {"ws://127.0.0.1:1/", "wss://127.0.0.1:1/"}) {
    SCOPED_TRACE(address);
    // Set up before the client, because the lines looked for are written by its constructor.
    LogCapture logs;
    std::unique_ptr<IWebsocketClient> client;
    // The third character is "s" in "wss" and ":" in "ws", which picks the client with or without
    // TLS.
    if (address[2] == 's') {
      client = std::make_unique<WebsocketClient>(address, 1, nullptr);
    } else {
      client = std::make_unique<WebsocketClientForTest>(address, 1, nullptr);
    }
    std::vector<std::string> devel;
    for (const auto& [severity, text] : logs.lines) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      if (text.rfind("[devel] ", 0) == 0) {
        EXPECT_EQ(severity, rtc::LS_INFO);
        devel.push_back(text);
      }
    }
    // Comparing whole lists fixes the number and order of the lines too: the constructor closes
    // the devel channel right after writing them.
    EXPECT_EQ(devel, (std::vector<std::string>{"[devel] endpoint constructor",
                                               "[devel] client constructor"}));
  }
}

}  // namespace
