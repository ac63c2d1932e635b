// The mirror's video and audio sockets on loopback, against plain listeners.
#include <gtest/gtest.h>

#include <thread>

#include "casting/mirror/tolm_audio_socket.h"
#include "casting/mirror/tolm_video_socket.h"

namespace casting {
namespace {

// Stands in for the box's end of a TCP stream and counts bytes without keeping them. It is the
// delegate of both the listening socket and the accepted one, so a single object sees the whole
// exchange. A later accept replaces the earlier connection, while the count carries on.
struct Listener : net::TcpSocketDelegate {
  explicit Listener(dispatch::Queue& q) : server(this, q) {}
  void socketDidAccept(net::TcpSocket&, std::unique_ptr<net::TcpSocket> s) override {
    accepted = std::move(s);
    accepted->setDelegate(this);
    // Each read asks for one delivery, so socketDidRead has to ask again; otherwise the count
    // would stop after the first chunk.
    accepted->readData(net::TcpSocket::kNoTimeout, 0);
  }
  void socketDidRead(net::TcpSocket& s, net::Bytes data, long) override {
    received += data.size();
    s.readData(net::TcpSocket::kNoTimeout, 0);
  }
  net::TcpSocket server;
  std::unique_ptr<net::TcpSocket> accepted;
  size_t received = 0;
};

// The counters only grow, so a test recognises a second connection by waiting for connected to
// reach 2.
struct VideoEvents : MVTolmVideoSocketDelegate {
  void tolmVideoSocketConnectSucceedToHost(MVTolmVideoSocket&, const std::string&,
                                           uint16_t) override {
    ++connected;
  }
  void tolmVideoSocketDisconnect(MVTolmVideoSocket&) override { ++disconnected; }
  void tolmVideoSocketOnError(MVTolmVideoSocket&, const LinkError& e) override {
    errors.push_back(e);
  }
  int connected = 0, disconnected = 0;
  std::vector<LinkError> errors;
};

// Keeps every datagram as its own entry, so tests can check packet boundaries and order as well as
// the bytes.
struct Datagrams : net::UdpSocketDelegate {
  void udpSocketDidReceive(net::UdpSocket&, std::vector<uint8_t> d, const std::string&,
                           uint16_t) override {
    received.push_back(std::move(d));
  }
  std::vector<std::vector<uint8_t>> received;
};

class MediaSocketsTest : public ::testing::Test {
 protected:
  dispatch::Queue queue_{"main"};
  // Declared after queue_ so that it is destroyed first. The media sockets are constructed without
  // a queue, and the tests see their callbacks by running this one.
  dispatch::ScopedMainQueue main_{queue_};
};

TEST_F(MediaSocketsTest, VideoWritesAreCountedUntilTheyComplete) {
  Listener box(queue_);
  ASSERT_TRUE(box.server.acceptOn("127.0.0.1", 0));
  VideoEvents events;
  MVTolmVideoSocket video(&events);
  video.sendData(std::vector<uint8_t>(1000), 1000);  // not connected: dropped
  EXPECT_EQ(video.cacheByteNumber(), 0);
  EXPECT_EQ(video.cacheByteLength(), 0);
  video.connectToServerWithIp("127.0.0.1", box.server.localPort());
  ASSERT_TRUE(queue_.runUntil([&] { return events.connected == 1; }));
  // Nothing runs the queue between these sends and the checks below, so no completion can lower
  // the counters yet: 10 writes of 1000 bytes stand at 10 and 10000.
  for (int i = 0; i < 10; ++i) video.sendData(std::vector<uint8_t>(1000, 1), 1000);
  // Queued, none written yet: the depth the frame-rate control reads.
  EXPECT_EQ(video.cacheByteNumber(), 10);
  EXPECT_EQ(video.cacheByteLength(), 10000);
  ASSERT_TRUE(queue_.runUntil([&] { return box.received == 10000; }));
  // The box may have all the bytes before the sender's last completion has been handled, so the
  // counter gets a wait of its own.
  EXPECT_TRUE(queue_.runUntil([&] { return video.cacheByteNumber() == 0; }));
  EXPECT_EQ(video.cacheByteLength(), 0);
  video.disconnectSocket();
  ASSERT_TRUE(queue_.runUntil([&] { return events.disconnected == 1; }));
  EXPECT_FALSE(video.isConnect());
}

TEST_F(MediaSocketsTest, ConnectingAgainMovesTheVideoToTheNewPortWithFreshCounters) {
  Listener boxA(queue_), boxB(queue_);
  ASSERT_TRUE(boxA.server.acceptOn("127.0.0.1", 0));
  ASSERT_TRUE(boxB.server.acceptOn("127.0.0.1", 0));
  VideoEvents events;
  MVTolmVideoSocket video(&events);
  video.connectToServerWithIp("127.0.0.1", boxA.server.localPort());
  ASSERT_TRUE(queue_.runUntil([&] { return events.connected == 1; }));
  video.sendData(std::vector<uint8_t>(300, 1), 300);
  EXPECT_EQ(video.cacheByteNumber(), 1);
  // There is no disconnect first, and the 300-byte write is still pending. The counters are read
  // before the queue runs again, so the connect call itself has to clear them.
  video.connectToServerWithIp("127.0.0.1", boxB.server.localPort());
  EXPECT_EQ(video.cacheByteNumber(), 0);
  EXPECT_EQ(video.cacheByteLength(), 0);
  ASSERT_TRUE(queue_.runUntil([&] { return events.connected == 2; }));
  // The condition is never true, so this simply runs the queue for 50 ms. Late callbacks from the
  // first connection get their chance to arrive, and they must not mark the new one as closed.
  queue_.runUntil([] { return false; }, dispatch::Millis(50));
  EXPECT_TRUE(video.isConnect());
  // Frames written from the encoder's thread reach the new box whole.
  std::thread encoder([&] {
    for (int i = 0; i < 20; ++i) video.sendData(std::vector<uint8_t>(500, 2), 500);
  });
  // The queue stands still until the thread has finished, so all 20 sends are made before this
  // test handles any completion.
  encoder.join();
  // The total has to match exactly: 20 × 500 = 10000. Were the 300 bytes meant for the first box
  // to arrive here too, the count would end at 10300.
  ASSERT_TRUE(queue_.runUntil([&] { return boxB.received == 10000; }));
  EXPECT_TRUE(queue_.runUntil([&] { return video.cacheByteNumber() == 0; }));
  EXPECT_EQ(video.cacheByteLength(), 0);
}

TEST_F(MediaSocketsTest, AVideoConnectRefusedAtOnceIsError2301) {
  VideoEvents events;
  MVTolmVideoSocket video(&events);
  video.connectToServerWithIp("not-an-address", 7000);
  // The queue is never run in this test, so the error has to be reported from within the connect
  // call.
  ASSERT_EQ(events.errors.size(), 1u);
  EXPECT_EQ(events.errors[0], connectionError(-2301, "connect tolm initiate connect failed!"));
  // A port of 65536 is 0 in its low 16 bits, which no connect takes.
  video.connectToServerWithIp("127.0.0.1", 65536);
  EXPECT_EQ(events.errors.size(), 2u);
}

TEST_F(MediaSocketsTest, AMediaPortIsTakenAsItsLow16Bits) {
  Listener box(queue_);
  ASSERT_TRUE(box.server.acceptOn("127.0.0.1", 0));
  VideoEvents events;
  MVTolmVideoSocket video(&events);
  // With a local port of 40000, for example, this passes 105536, whose low 16 bits are 40000
  // again.
  video.connectToServerWithIp("127.0.0.1", int64_t{box.server.localPort()} + 65536);
  ASSERT_TRUE(queue_.runUntil([&] { return events.connected == 1; }));
  EXPECT_TRUE(events.errors.empty());
  video.disconnectSocket();
  ASSERT_TRUE(queue_.runUntil([&] { return events.disconnected == 1; }));

  Datagrams got;
  net::UdpSocket udp(&got, queue_);
  ASSERT_TRUE(udp.bind("127.0.0.1", 0));
  ASSERT_TRUE(udp.beginReceiving());
  MVTolmAudioSocket audio;
  audio.connectToServerWithIp("127.0.0.1", int64_t{udp.localPort()} + 3 * 65536);
  EXPECT_TRUE(audio.isConnect());
  // The port is reported as it was given, not as reduced for the connection: 40000 would read back
  // as 236608 here.
  EXPECT_EQ(audio.port(), int64_t{udp.localPort()} + 3 * 65536);
  audio.sendData({7, 7}, 2);
  ASSERT_TRUE(queue_.runUntil([&] { return !got.received.empty(); }));
  EXPECT_EQ(got.received[0], (std::vector<uint8_t>{7, 7}));
}

TEST_F(MediaSocketsTest, AudioDatagramsReachTheBoxPortAndStopAfterDisconnect) {
  Datagrams got;
  net::UdpSocket box(&got, queue_);
  ASSERT_TRUE(box.bind("127.0.0.1", 0));
  ASSERT_TRUE(box.beginReceiving());
  MVTolmAudioSocket audio;
  audio.sendData({9}, 1);  // nowhere to go yet: dropped
  // Runs whatever the early send may have queued while there is still no address, so that it
  // cannot slip out after the connect.
  queue_.drain();
  audio.connectToServerWithIp("127.0.0.1", box.localPort());
  EXPECT_TRUE(audio.isConnect());
  EXPECT_EQ(audio.port(), box.localPort());
  audio.sendData({1, 2, 3}, 3);
  audio.sendData({4}, 1);
  // Waiting for at least two lets a surplus datagram reach the exact count below. The first entry
  // being {1, 2, 3} also shows that the early {9} was not held back and sent later.
  ASSERT_TRUE(queue_.runUntil([&] { return got.received.size() >= 2; }));
  EXPECT_EQ(got.received.size(), 2u);
  EXPECT_EQ(got.received[0], (std::vector<uint8_t>{1, 2, 3}));
  audio.disconnectSocket();
  EXPECT_FALSE(audio.isConnect());
}

TEST_F(MediaSocketsTest, AudioKeepsReachingTheBoxAcrossACloseAndANewAssociation) {
  Datagrams first, second;
  net::UdpSocket boxA(&first, queue_), boxB(&second, queue_);
  ASSERT_TRUE(boxA.bind("127.0.0.1", 0));
  ASSERT_TRUE(boxB.bind("127.0.0.1", 0));
  ASSERT_TRUE(boxA.beginReceiving());
  ASSERT_TRUE(boxB.beginReceiving());
  MVTolmAudioSocket audio;
  audio.connectToServerWithIp("127.0.0.1", boxA.localPort());
  ASSERT_TRUE(audio.isConnect());
  // Connecting again while associated closes first, then associates anew.
  audio.connectToServerWithIp("127.0.0.1", boxB.localPort());
  EXPECT_TRUE(audio.isConnect());
  audio.sendData({5, 6}, 2);
  ASSERT_TRUE(queue_.runUntil([&] { return !second.received.empty(); }));
  EXPECT_EQ(second.received[0], (std::vector<uint8_t>{5, 6}));

  // After a close the address is still known: the next packet goes there
  // explicitly and the association is asked for again.
  audio.disconnectSocket();
  EXPECT_FALSE(audio.isConnect());
  audio.sendData({8}, 1);
  ASSERT_TRUE(queue_.runUntil([&] { return second.received.size() == 2; }));
  EXPECT_EQ(second.received[1], (std::vector<uint8_t>{8}));
  // No connect call was made since the close; sending alone brought the association back.
  EXPECT_TRUE(audio.isConnect());
  audio.sendData({9}, 1);
  ASSERT_TRUE(queue_.runUntil([&] { return second.received.size() == 3; }));
  // Checked last, after all the traffic, so a packet sent to the earlier address at any stage had
  // time to show up.
  EXPECT_TRUE(first.received.empty());
}

}  // namespace
}  // namespace casting
