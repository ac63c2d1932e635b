/*
 * Tests TCP sockets over real loopback connections, with their time-outs on a virtual clock. A
 * Recorder stands behind each end and stores what its callbacks report; the tests make a call, run
 * the queue until a recorded value changes and then check the rest. Network work takes place on
 * another thread, so a result is awaited with runUntil rather than expected right after the call.
 */
#include "platform/net/tcp_socket.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/net/tests/inherited_sockets.h"

namespace net {
namespace {

using std::chrono_literals::operator""ms;

// Serves as the delegate of clients and listeners alike. An accepted socket starts with its
// listener's delegate, so the server's Recorder also gets the reads and the disconnect of the
// accepted end.
struct Recorder : TcpSocketDelegate {
  void socketDidConnect(TcpSocket&, const std::string& h, uint16_t p) override {
    connected = true;
    host = h;
    port = p;
  }
  void socketDidDisconnect(TcpSocket&, std::error_code ec) override {
    ++disconnects;
    error = ec;
  }
  void socketDidRead(TcpSocket& s, Bytes data, long tag) override {
    // Appends, because TCP keeps no message boundaries and one write may arrive in several reads.
    received.append(data.begin(), data.end());
    lastReadTag = tag;
    if (echo) {
      s.writeData(std::move(data), TcpSocket::kNoTimeout, 7);
      // A read request yields one callback, so the echo has to ask again. This open read is also
      // what lets the server notice that the peer has left.
      s.readData(TcpSocket::kNoTimeout, tag);
    }
  }
  void socketDidWrite(TcpSocket&, long tag) override { writtenTags.push_back(tag); }
  void socketDidAccept(TcpSocket&, std::unique_ptr<TcpSocket> s) override {
    // The socket is owned by whoever takes the pointer; were it not kept here, the new connection
    // would be destroyed on return.
    accepted = std::move(s);
    accepted->readData(TcpSocket::kNoTimeout, 3);
  }
  bool connected = false;
  std::string host;
  uint16_t port = 0;
  int disconnects = 0;
  std::error_code error;
  std::string received;
  long lastReadTag = -1;
  std::vector<long> writtenTags;
  bool echo = false;
  std::unique_ptr<TcpSocket> accepted;
};

class TcpSocketTest : public ::testing::Test {
 protected:
  // `sock` connected to `listener` on loopback; the accepted end is server.accepted.
  void connectOnLoopback(TcpSocket& listener, TcpSocket& sock, Recorder& server,
                         Recorder& client) {
    // Port 0 lets the system choose a free port, so parallel test runs do not collide; localPort()
    // then tells the client where to connect.
    ASSERT_TRUE(listener.acceptOn("127.0.0.1", 0));
    ASSERT_TRUE(sock.connect("127.0.0.1", listener.localPort(), 10000ms));
    // Waits for both ends, since the client's connect and the server's accept are reported
    // separately and in no fixed order.
    ASSERT_TRUE(queue_.runUntil([&] { return client.connected && server.accepted; }));
  }

  // Declared before the queue, which holds a pointer to it and so has to be destroyed first.
  dispatch::VirtualClock clock_;
  dispatch::Queue queue_{"test", &clock_};
};

// The client writes "ping" with tag 42; the accepted socket reads it with tag 3 and writes it back
// with tag 7; the client's read returns it with tag 5. Tags belong to one end and do not travel
// with the data, so each Recorder sees just its own.
TEST_F(TcpSocketTest, EchoOverLoopbackWithTags) {
  Recorder server, client;
  server.echo = true;
  TcpSocket listener(&server, queue_);
  ASSERT_TRUE(listener.acceptOn("127.0.0.1", 0));
  ASSERT_NE(listener.localPort(), 0);
  TcpSocket sock(&client, queue_);
  ASSERT_TRUE(sock.connect("127.0.0.1", listener.localPort(), 10000ms));
  ASSERT_TRUE(queue_.runUntil([&] { return client.connected; }));
  EXPECT_TRUE(sock.isConnected());
  EXPECT_EQ(client.host, "127.0.0.1");
  sock.readData(TcpSocket::kNoTimeout, 5);
  sock.writeData(Bytes{'p', 'i', 'n', 'g'}, 15000ms, 42);
  ASSERT_TRUE(queue_.runUntil([&] { return client.received == "ping"; }));
  EXPECT_EQ(client.lastReadTag, 5);
  EXPECT_EQ(client.writtenTags, std::vector<long>{42});
  EXPECT_EQ(server.received, "ping");
  EXPECT_EQ(server.lastReadTag, 3);

  sock.disconnect();
  // The state changes within the call, while the callback arrives through the queue later.
  EXPECT_FALSE(sock.isConnected());
  ASSERT_TRUE(queue_.runUntil([&] { return client.disconnects == 1; }));
  EXPECT_FALSE(client.error);
  // The peer sees the end of the connection once its read fails.
  ASSERT_TRUE(queue_.runUntil([&] { return server.disconnects == 1; }));
}

// A peer that admits one sender address sees the address the socket left from.
TEST_F(TcpSocketTest, AConnectionLeavesFromTheChosenLocalAddress) {
  Recorder server, client;
  TcpSocket listener(&server, queue_);
  TcpSocket sock(&client, queue_);
  // A host name is refused and must leave the setting unchanged; the numeric address after it is
  // the one that counts.
  EXPECT_FALSE(sock.setLocalAddress("box.local"));
  ASSERT_TRUE(sock.setLocalAddress("127.0.0.23"));
  connectOnLoopback(listener, sock, server, client);
  EXPECT_EQ(server.accepted->connectedHost(), "127.0.0.23");
}

TEST_F(TcpSocketTest, AProgramStartedMeanwhileHoldsNoneOfTheSockets) {
  Recorder server, client;
  TcpSocket listener(&server, queue_);
  TcpSocket sock(&client, queue_);
  ASSERT_NO_FATAL_FAILURE(connectOnLoopback(listener, sock, server, client));
  // A lower bound, because the process may hold other sockets. It also shows that the counting
  // works, without which the zero below would prove nothing.
  ASSERT_GE(testing::socketsOf(getpid()), 3) << "a listening, a connected and an accepted socket";
  EXPECT_EQ(testing::socketsInheritedByAProgram(), 0);
}

TEST_F(TcpSocketTest, RefusedConnectionEndsInDisconnect) {
  uint16_t port;
  {
    Recorder unused;
    TcpSocket l(&unused, queue_);
    ASSERT_TRUE(l.acceptOn("127.0.0.1", 0));
    // Taken from a listener that ends with this scope, which gives a port that was free a moment
    // ago and that nobody listens on now.
    port = l.localPort();
  }
  queue_.drain();
  Recorder client;
  TcpSocket sock(&client, queue_);
  // The call succeeds although the port refuses: it tells just that connecting has started, and
  // the refusal follows as a disconnect with an error.
  ASSERT_TRUE(sock.connect("127.0.0.1", port, 10000ms));
  ASSERT_TRUE(queue_.runUntil([&] { return client.disconnects == 1; }));
  EXPECT_FALSE(client.connected);
  EXPECT_TRUE(client.error);
}

TEST_F(TcpSocketTest, RefusesNonNumericAddressesAndSecondConnects) {
  Recorder client;
  TcpSocket sock(&client, queue_);
  EXPECT_FALSE(sock.connect("box.local", 7000, 10000ms));
  // Port 0 is meaningful for listening but is no destination, so connect() refuses it. Neither
  // refusal uses the socket up: the valid connect further down succeeds.
  EXPECT_FALSE(sock.connect("127.0.0.1", 0, 10000ms));
  Recorder server;
  TcpSocket listener(&server, queue_);
  ASSERT_TRUE(listener.acceptOn("127.0.0.1", 0));
  ASSERT_TRUE(sock.connect("127.0.0.1", listener.localPort(), 10000ms));
  // The queue has not run since the first connect, so the connected callback is still to come, and
  // a second attempt is refused already at this stage.
  EXPECT_FALSE(sock.connect("127.0.0.1", listener.localPort(), 10000ms));
}

TEST_F(TcpSocketTest, TheEndOfAReplacedConnectionIsNotTakenForTheEndOfTheNewOne) {
  Recorder server, client;
  TcpSocket listener(&server, queue_);
  TcpSocket sock(&client, queue_);
  ASSERT_NO_FATAL_FAILURE(connectOnLoopback(listener, sock, server, client));
  // Closed and connected again before the close is delivered: the old
  // connection's end must not reach the delegate after the new one is up.
  sock.disconnect();
  // Both marks of the first connection are cleared, so that the wait below can be met by the
  // second one alone.
  client.connected = false;
  server.accepted.reset();
  ASSERT_TRUE(sock.connect("127.0.0.1", listener.localPort(), 10000ms));
  ASSERT_TRUE(queue_.runUntil([&] { return client.connected && server.accepted; }));
  // Gives a late callback of the old connection its chance to arrive before the count is checked.
  queue_.drain();
  EXPECT_EQ(client.disconnects, 0);
  EXPECT_TRUE(sock.isConnected());

  // The new connection's own end is still told.
  sock.disconnect();
  ASSERT_TRUE(queue_.runUntil([&] { return client.disconnects == 1; }));
  EXPECT_FALSE(sock.isConnected());
}

TEST_F(TcpSocketTest, ReadTimeOutOnTheQueueClockEndsTheConnection) {
  Recorder server, client;
  TcpSocket listener(&server, queue_);
  TcpSocket sock(&client, queue_);
  ASSERT_NO_FATAL_FAILURE(connectOnLoopback(listener, sock, server, client));
  sock.readData(2000ms, 1);
  queue_.advance(1999ms);
  // The condition is never true, so the queue runs for the whole 20 ms and a time-out that fired
  // too early would show up in the count.
  queue_.runUntil([] { return false; }, 20ms);
  EXPECT_EQ(client.disconnects, 0);
  // 1999 ms and 1 ms make up the 2000 ms of the read's time-out.
  queue_.advance(1ms);
  ASSERT_TRUE(queue_.runUntil([&] { return client.disconnects == 1; }));
  EXPECT_EQ(client.error, std::make_error_code(std::errc::timed_out));
}

}  // namespace
}  // namespace net
