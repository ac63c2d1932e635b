#include "qemedia/net/qe_socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "qemedia/net/qe_clock.h"
#include "qemedia/net/server_session.h"
#include "qemedia/test_tools/media_server.h"
#include "qemedia/tests/event_recorder.h"
#include "qemedia/tests/log_capture.h"

namespace qemedia::net {
namespace {

using testing::EventRecorder;
using testing::LogCapture;
using testing::MediaServer;

Bytes packet(uint8_t type, size_t extra = 0) {
  Bytes p(24 + extra, 0x5A);
  p[0] = 0;
  p[4] = type;
  return p;
}

// A loopback listener whose queue is full: further connects stay unanswered.
struct UnansweredListener {
  UnansweredListener() : fd(testing::listenOnLoopback(0, port)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    for (int i = 0; i < 3; ++i) {
      const int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(f, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      fillers.push_back(f);
    }
  }
  ~UnansweredListener() {
    for (int f : fillers) ::close(f);
    ::close(fd);
  }
  uint16_t port = 0;
  int fd;
  std::vector<int> fillers;
};

class QeSocketTest : public ::testing::Test {
 protected:
  // Timers poll their clock from now on, so that advancing it takes effect at once.
  void SetUp() override { QeClock::advance(std::chrono::seconds(0)); }

  std::unique_ptr<ServerSession> open(uint16_t port) {
    auto session = ServerSession::create("127.0.0.1", port);
    session->setCallback(&events_);
    session->start();
    return session;
  }

  // Nothing is closed until `quiet` has passed; `rest` later the time-out
  // closes the connection with its log line.
  void expectTimeOut(QeClock::duration quiet, QeClock::duration rest, const char* line) {
    QeClock::advance(quiet);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(log_.count(line), 0u);
    EXPECT_EQ(log_.count("[i]socket close (%u"), 0u);
    QeClock::advance(rest);
    ASSERT_TRUE(events_.wait("network", 2u, kTimedOut));
    EXPECT_EQ(log_.count(line), 1u);
    EXPECT_TRUE(log_.has("[i]socket close (%u", kTimedOut));
  }

  EventRecorder events_;
  LogCapture log_;
};

TEST_F(QeSocketTest, HandshakeThenPacketsBothWaysInEveryEncoding) {
  MediaServer server;
  auto session = open(server.port());
  ASSERT_TRUE(events_.wait("network", 1u, 200u));
  ASSERT_TRUE(server.waitHandshake(0));
  // The plug-in's client hello and key: 57 and 308 bytes.
  EXPECT_EQ(server.received(0).size(), 57u + 308u);

  const Bytes out = packet(2, 10);
  ASSERT_TRUE(session->send(out));
  ASSERT_TRUE(server.waitPackets(0, 1));
  EXPECT_EQ(server.packets(0)[0], out);

  const std::vector<MediaServer::Encoding> encodings = {
      MediaServer::Encoding::plain, MediaServer::Encoding::aes, MediaServer::Encoding::zlib,
      MediaServer::Encoding::aesZlib};
  Bytes in = packet(0, 3000);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 7);
  for (auto encoding : encodings) server.sendPacket(0, in, encoding);
  // Marked not to be delivered: consumed silently.
  server.sendPacket(0, packet(4), MediaServer::Encoding::plain, kFlagNotDelivered);
  // Two messages in one write.
  Bytes two = server.dataMessage(0, packet(1, 1), MediaServer::Encoding::plain);
  const Bytes second = server.dataMessage(0, packet(2, 2), MediaServer::Encoding::aes);
  two.insert(two.end(), second.begin(), second.end());
  server.sendRaw(0, two);
  ASSERT_TRUE(events_.wait("notify", 26u));
  std::vector<Bytes> got;
  for (const auto& e : events_.events())
    if (e.kind == "notify") got.push_back(e.data);
  ASSERT_EQ(got.size(), 6u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(got[i], in) << i;
  EXPECT_EQ(got[4], packet(1, 1));
  EXPECT_EQ(got[5], packet(2, 2));
}

// The sharer thread, the socket thread and the page's thread all send.
TEST_F(QeSocketTest, SendsFromSeveralThreadsArriveWholeAndInEachThreadsOrder) {
  MediaServer server({.relay = false});
  auto session = open(server.port());
  ASSERT_TRUE(events_.wait("network", 1u, 200u));
  constexpr int kThreads = 4, kEach = 50;
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t)
    senders.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        Bytes p = packet(2, 100 + i);
        p[30] = static_cast<uint8_t>(t);
        p[31] = static_cast<uint8_t>(i);
        EXPECT_TRUE(session->send(p));
      }
    });
  for (auto& t : senders) t.join();
  ASSERT_TRUE(server.waitPackets(0, kThreads * kEach));
  std::vector<int> next(kThreads, 0);
  for (const Bytes& p : server.packets(0)) {
    ASSERT_GE(p.size(), 124u);
    const int t = p[30], i = p[31];
    ASSERT_LT(t, kThreads);
    EXPECT_EQ(i, next[t]) << "thread " << t;
    EXPECT_EQ(p.size(), size_t(124 + i));
    next[t] = i + 1;
  }
  EXPECT_EQ(next, std::vector<int>(kThreads, kEach));
}

TEST_F(QeSocketTest, AnOversizedMessageIsDroppedAndTheConnectionStays) {
  MediaServer server;
  auto session = open(server.port());
  ASSERT_TRUE(events_.wait("network", 1u, 200u));
  ASSERT_TRUE(server.waitHandshake(0));
  TransportHeader h;
  h.flags = kData;
  h.fullLength = h.packedLength = h.wireLength = 0x60000;
  Bytes big(kTransportHeaderSize + 0x60000, 0x11);
  h.write(big.data());
  server.sendRaw(0, big);
  server.sendPacket(0, packet(2, 8));
  ASSERT_TRUE(events_.wait("notify", 32u));
  EXPECT_EQ(events_.count("notify"), 1u);
  EXPECT_EQ(events_.count("network"), 1u);
}

// The bound on a message's length is the data messages'; handshake messages are read whole.
TEST_F(QeSocketTest, HandshakeMessagesOfAnyLengthAreRead) {
  MediaServer server({.handshakeTail = 0x60000});
  auto session = open(server.port());
  ASSERT_TRUE(events_.wait("network", 1u, 200u));
  ASSERT_TRUE(server.waitHandshake(0));
  server.sendPacket(0, packet(2, 8));
  ASSERT_TRUE(events_.wait("notify", 32u));
  EXPECT_EQ(events_.count("network"), 1u);
}

TEST_F(QeSocketTest, ASendBeforeTheHandshakeIsRefused) {
  MediaServer server({.fault = MediaServer::Fault::silence});
  auto session = open(server.port());
  ASSERT_TRUE(server.waitConnections(1));
  ASSERT_TRUE(session->send(packet(3)));  // posted
  ASSERT_TRUE(events_.wait("error", kNotEstablished));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(server.received(0).size(), 57u);  // the client hello only
}

TEST_F(QeSocketTest, ASilentServerTimesOutAfterTenSeconds) {
  MediaServer server({.fault = MediaServer::Fault::silence});
  auto session = open(server.port());
  ASSERT_TRUE(server.waitConnections(1));
  while (server.received(0).size() < 57) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Real time passes too: the margin covers a loaded machine.
  expectTimeOut(std::chrono::milliseconds(8000), std::chrono::milliseconds(2001),
                "[e]socket read timeout");
}

TEST_F(QeSocketTest, HandshakeFailuresAndServerClosesEndTheConnection) {
  {
    MediaServer server({.fault = MediaServer::Fault::badHello});
    auto session = open(server.port());
    ASSERT_TRUE(events_.wait("network", 2u, kClosed));
    EXPECT_EQ(events_.count("network"), 1u);
  }
  {
    EventRecorder events;
    MediaServer server({.fault = MediaServer::Fault::closeAfterHandshake});
    auto session = ServerSession::create("127.0.0.1", server.port());
    session->setCallback(&events);
    session->start();
    ASSERT_TRUE(events.wait("network", 1u, 200u));
    ASSERT_TRUE(events.wait("network", 2u, kClosed));
    EXPECT_TRUE(log_.has("[i]socket close (%u", kClosed));
    // Logged after the close is reported.
    EXPECT_TRUE(log_.waitCount("[e]socket read fail: %d (%s)", 1));
    EXPECT_EQ(log_.count("[e]socket read fail: %d (%s)"), 1u);
  }
  {
    // An AES key of 20 bytes cannot be used.
    EventRecorder events;
    MediaServer server({.aesKeyBytes = 20});
    auto session = ServerSession::create("127.0.0.1", server.port());
    session->setCallback(&events);
    session->start();
    ASSERT_TRUE(events.wait("network", 2u, kClosed));
    EXPECT_EQ(events.count("network"), 1u);
  }
}

TEST_F(QeSocketTest, ConnectFailuresAndTheFifteenSecondTimeOut) {
  {
    // A port nobody listens on.
    uint16_t closedPort = 0;
    ::close(testing::listenOnLoopback(1, closedPort));
    auto session = open(closedPort);
    ASSERT_TRUE(events_.wait("network", 4u, kConnectFailed));
  }
  {
    // A listener whose queue is full drops further connects unanswered.
    EventRecorder events;
    UnansweredListener listener;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto session = ServerSession::create("127.0.0.1", listener.port);
    session->setCallback(&events);
    session->start();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(events.count("network"), 0u);
    QeClock::advance(std::chrono::seconds(15));
    EXPECT_TRUE(events.wait("network", 4u, kTimedOut));
    EXPECT_TRUE(log_.waitCount("[e]socket connect timeout", 1));
    // The connect it cancels is not reported as well.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(events.count("network"), 1u);
    session->stop();
  }
}

TEST_F(QeSocketTest, EstablishedConnectionsTickTheHeartBeatEveryTenSeconds) {
  MediaServer server;
  auto session = open(server.port());
  ASSERT_TRUE(events_.wait("network", 1u, 200u));
  QeClock::advance(std::chrono::milliseconds(8000));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(events_.count("heartbeat"), 0u);
  QeClock::advance(std::chrono::milliseconds(2000));
  ASSERT_TRUE(events_.wait("heartbeat"));
  // The socket thread sets its next tick after reporting this one; on a busy machine give it
  // that moment, and the tick time to arrive, before judging.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  QeClock::advance(std::chrono::seconds(10));
  for (int i = 0; i < 2000 && events_.count("heartbeat") < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(events_.count("heartbeat"), 2u);
}

TEST_F(QeSocketTest, AWriteTheServerDoesNotTakeTimesOutAfterThirtySeconds) {
  MediaServer server({.fault = MediaServer::Fault::deafAfterHandshake});
  auto session = open(server.port());
  ASSERT_TRUE(events_.wait("network", 1u, 200u));
  // Bytes that do not compress, far more than the socket buffers hold.
  Bytes out = packet(2, 60000);
  uint32_t seed = 1;
  for (size_t i = 24; i < out.size(); ++i)
    out[i] = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(session->send(out));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  expectTimeOut(std::chrono::seconds(29), std::chrono::seconds(2), "[e]socket write timeout");
  // The write the close cut short.
  EXPECT_TRUE(events_.wait("error", kWriteCancelled));
}

// A numeric IPv6 host is connected to over IPv6; the client hello goes out.
TEST_F(QeSocketTest, AnIpv6HostIsReachedOverIpv6) {
  const int listener = ::socket(AF_INET6, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in6 addr{};
  addr.sin6_family = AF_INET6;
  addr.sin6_addr = in6addr_loopback;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  // The accept and the reads give up rather than hang when nothing comes.
  const timeval wait{5, 0};
  ::setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  socklen_t length = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length);
  auto session = ServerSession::create("::1", ntohs(addr.sin6_port));
  session->setCallback(&events_);
  session->start();
  const int peer = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  uint8_t hello[57];
  size_t got = 0;
  while (got < sizeof hello) {
    const ssize_t r = ::recv(peer, hello + got, sizeof hello - got, 0);
    ASSERT_GT(r, 0);
    got += size_t(r);
  }
  EXPECT_EQ(events_.count("network"), 0u);
  session->stop();
  ::close(peer);
  ::close(listener);
}

TEST_F(QeSocketTest, SessionsConnectToTheAddressGivenLast) {
  MediaServer first, second;
  EventRecorder a, b;
  auto one = ServerSession::create("127.0.0.1", first.port());
  auto two = ServerSession::create("127.0.0.1", second.port());
  one->setCallback(&a);
  two->setCallback(&b);
  one->start();
  two->start();
  ASSERT_TRUE(a.wait("network", 1u, 200u));
  ASSERT_TRUE(b.wait("network", 1u, 200u));
  EXPECT_EQ(first.connections(), 0u);
  EXPECT_EQ(second.connections(), 2u);
}

TEST_F(QeSocketTest, StopEndsEverythingWithoutCallbacks) {
  MediaServer server;
  auto session = open(server.port());
  ASSERT_TRUE(events_.wait("network", 1u, 200u));
  session->setCallback(nullptr);
  session->stop();
  const size_t seen = events_.events().size();
  server.sendPacket(0, packet(2, 1));
  server.closeConnection(0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(events_.events().size(), seen);
  EXPECT_EQ(log_.count("[i]socket thread %p ended"), 1u);
  EXPECT_EQ(log_.count("[i]relay thread %p ended"), 1u);
  EXPECT_EQ(log_.count("[i]starting socket thread: %p..., %I64x"), 1u);
}

// Stops with the connect or the handshake still under way.
TEST_F(QeSocketTest, AStopBeforeTheConnectionIsUpEndsItQuietly) {
  {
    MediaServer server({.fault = MediaServer::Fault::silence});
    EventRecorder events;
    auto session = ServerSession::create("127.0.0.1", server.port());
    session->setCallback(&events);
    session->start();
    ASSERT_TRUE(server.waitConnections(1));
    const auto before = std::chrono::steady_clock::now();
    session->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    QeClock::advance(std::chrono::seconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(events.events().size(), 0u);
  }
  {
    // A listener whose queue is full leaves the connect pending.
    UnansweredListener listener;
    EventRecorder events;
    auto session = ServerSession::create("127.0.0.1", listener.port);
    session->setCallback(&events);
    session->start();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    session->stop();
    QeClock::advance(std::chrono::seconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(events.events().size(), 0u);
    session.reset();
  }
  EXPECT_EQ(log_.count("[i]socket thread %p ended"), 2u);
}

// Holds the socket thread inside the first notify until released.
class HangingRecorder : public EventRecorder {
 public:
  void onAsyncNotify(const uint8_t* data, uint32_t length) override {
    EventRecorder::onAsyncNotify(data, length);
    std::unique_lock lock(mutex_);
    held_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
  }
  bool waitHeld() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return held_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false, released_ = false;
};

TEST_F(QeSocketTest, AStopGivesUpOnAHangingSocketThreadAfterFiveSeconds) {
  MediaServer server;
  HangingRecorder events;
  auto session = ServerSession::create("127.0.0.1", server.port());
  session->setCallback(&events);
  session->start();
  ASSERT_TRUE(events.wait("network", 1u, 200u));
  server.sendPacket(0, packet(2, 1));
  ASSERT_TRUE(events.waitHeld());
  const auto before = std::chrono::steady_clock::now();
  session->stop();
  const auto took = std::chrono::steady_clock::now() - before;
  EXPECT_GE(took, std::chrono::milliseconds(4900));
  EXPECT_LT(took, std::chrono::milliseconds(7000));
  EXPECT_EQ(log_.count("[i]socket thread %p ended"), 1u);
  // The thread, once free, makes no further call.
  const size_t seen = events.events().size();
  events.release();
  server.sendPacket(0, packet(2, 2));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(events.events().size(), seen);
  session.reset();
}

}  // namespace
}  // namespace qemedia::net
