#include "casting/mirror/mirror_video_socket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace casting {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

const std::string kDescription =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
    "<key>width</key><integer>1280</integer><key>scale</key><integer>1.0</integer>"
    "</dict></plist>";

std::string plistReply(const std::string& type = "text/x-apple-plist+xml",
                       const std::string& body = kDescription) {
  return "HTTP/1.1 200 OK\r\nContent-Type: " + type +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

struct Described : MirrorVideoSocketDelegate {
  void canSendVideoDataMirrorVideoSocket(MirrorVideoSocket&,
                                         const std::optional<defaults::Value>& dic) override {
    got.push_back(dic);
  }
  void disconnect() override { ++disconnects; }
  std::vector<std::optional<defaults::Value>> got;
  int disconnects = 0;
};

TEST(MirrorVideoSocketTest, StreamDescriptions) {
  const auto dic = MirrorVideoSocket::streamDescription(bytes(plistReply()));
  ASSERT_TRUE(dic);
  EXPECT_EQ(dic->find("width")->intValue(), 1280);
  ASSERT_TRUE(dic->find("scale")->isReal());
  EXPECT_EQ(dic->find("scale")->realValue(), 1.0);
  const std::string none[] = {
      plistReply("Text/X-Apple-Plist+XML"),
      plistReply("text/x-apple-plist+xml", "<plist version=\"1.0\"><array/></plist>"),
      plistReply("text/x-apple-plist+xml", "not a list"),
      "HTTP/1.1 200 OK\r\nContent-Type: text/x-apple-plist+xml\r\n",
      "HTTP/1.1 200 OK\r\n\r\n",
  };
  for (const auto& reply : none) EXPECT_FALSE(MirrorVideoSocket::streamDescription(bytes(reply)));
}

TEST(MirrorVideoSocketTest, RepliesAreReassembledAndRoutedByTheLastRequest) {
  MirrorVideoSocket socket;
  Described d;
  socket.delegate = &d;
  socket.getStreamXml();  // not connected: only the command is set
  EXPECT_EQ(socket.sendCommand(), "stream.xml");
  const std::string reply = plistReply();
  // Garbage ahead, then the head in two pieces and the body: parsed once, at the end.
  socket.takeApartForPacketFromData(bytes("\x01junk" + reply.substr(0, 10)));
  socket.takeApartForPacketFromData(bytes(reply.substr(10, 40)));
  EXPECT_TRUE(d.got.empty());
  socket.takeApartForPacketFromData(bytes(reply.substr(50)));
  ASSERT_EQ(d.got.size(), 1u);
  EXPECT_TRUE(d.got[0]);
  EXPECT_EQ(socket.sendCommand(), "stream");  // the stream was announced
  EXPECT_EQ(socket.buffered(), 0u);

  // Two replies in one read, and one without a length: each as soon as it is whole.
  socket.getStreamXml();
  socket.takeApartForPacketFromData(
      bytes(plistReply("text/plain", "x") + "HTTP/1.1 200 OK\r\n\r\nHTTP/1.1 2"));
  ASSERT_EQ(d.got.size(), 2u);
  EXPECT_FALSE(d.got[1]);             // another type: announced all the same, without a description
  EXPECT_EQ(socket.buffered(), 10u);  // the start of the next message waits
  // A long announced body: the reply waits for it, however long, and is kept whole meanwhile.
  const std::string longHead = "00 OK\r\nContent-Length: 99999999\r\n\r\n";
  socket.takeApartForPacketFromData(bytes(longHead));
  EXPECT_EQ(socket.buffered(), 10u + longHead.size());
  EXPECT_EQ(d.got.size(), 2u);
}

// The length is the number after the colon and its blanks, however many
// blanks and digits there are.
TEST(MirrorVideoSocketTest, ALengthAfterManyBlanksIsReadWhole) {
  MirrorVideoSocket socket;
  Described d;
  socket.delegate = &d;
  socket.getStreamXml();
  const std::string head =
      "HTTP/1.1 200 OK\r\nContent-Type: text/x-apple-plist+xml\r\nContent-Length:" +
      std::string(12, ' ') + std::to_string(kDescription.size()) + "\r\n\r\n";
  socket.takeApartForPacketFromData(bytes(head));
  EXPECT_TRUE(d.got.empty());  // the body is waited for
  socket.takeApartForPacketFromData(bytes(kDescription));
  ASSERT_EQ(d.got.size(), 1u);
  ASSERT_TRUE(d.got[0]);
  EXPECT_EQ(d.got[0]->find("width")->intValue(), 1280);
  // Twenty digits: more than a size holds, so the reply waits.
  socket.getStreamXml();
  const std::string huge = "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nx";
  socket.takeApartForPacketFromData(bytes(huge));
  EXPECT_EQ(d.got.size(), 1u);
  EXPECT_EQ(socket.buffered(), huge.size());
}

struct Box : net::TcpSocketDelegate, net::UdpSocketDelegate {
  explicit Box(dispatch::Queue& q) : server(this, q), udp(this, q) {}
  void socketDidAccept(net::TcpSocket&, std::unique_ptr<net::TcpSocket> s) override {
    peer = std::move(s);
    peer->setDelegate(this);
    peer->readData(net::TcpSocket::kNoTimeout, 0);
  }
  void socketDidRead(net::TcpSocket& s, net::Bytes data, long) override {
    received.append(data.begin(), data.end());
    receivedCount = received.size();
    s.readData(net::TcpSocket::kNoTimeout, 0);
    if (answering) s.writeData(bytes("HTTP/1.1 200 OK\r\n\r\n"), net::TcpSocket::kNoTimeout, 0);
  }
  void udpSocketDidReceive(net::UdpSocket&, std::vector<uint8_t> d, const std::string& host,
                           uint16_t port) override {
    if (answering) udp.send(d, host, port, dispatch::Millis(0), 0);
    datagrams.push_back(std::move(d));
    ++datagramCount;
  }
  net::TcpSocket server;
  net::UdpSocket udp;
  std::unique_ptr<net::TcpSocket> peer;
  std::string received;
  std::vector<Bytes> datagrams;
  std::atomic<size_t> receivedCount{0};
  std::atomic<size_t> datagramCount{0};
  // Answers every read and every datagram, as a box that keeps talking does.
  bool answering = false;
};

Bytes counter(uint32_t i) {
  return {static_cast<uint8_t>(i >> 24), static_cast<uint8_t>(i >> 16),
          static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
}

// A box listening on loopback, on a main queue of the test's own.
class MirrorSocketsOverLoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(box.server.acceptOn("127.0.0.1", 0));
    ASSERT_TRUE(box.udp.bind("127.0.0.1", 0));
    ASSERT_TRUE(box.udp.beginReceiving());
  }
  // Connects `socket` to the box and waits for its stream.xml request.
  void connect(MirrorVideoSocket& socket) {
    socket.connectToServerWithIp("127.0.0.1", box.server.localPort());
    ASSERT_TRUE(queue.runUntil([&] { return box.peer && box.received.size() >= kGet.size(); }));
  }
  // The stream description, then the stream request it brings.
  void describe(Described& d) {
    box.received.clear();
    box.peer->writeData(bytes(plistReply()), net::TcpSocket::kNoTimeout, 0);
    ASSERT_TRUE(queue.runUntil([&] { return d.got.size() == 1; }));
  }

  const std::string kGet =
      "GET /stream.xml HTTP/1.1\r\nX-Apple-Device-ID: 0xbe7d26c2db92\r\n"
      "X-Apple-Device-Name: dsafds\r\nX-Apple-ProtocolVersion: 0\r\n"
      "X-Apple-Client-Name: velacord\r\nContent-Length: 0\r\n"
      "User-Agent: VelacordMirror/1.1\r\nVelacordpc: Velacordpc/1.0\r\nNuvox: ovanta\r\n\r\n";
  const std::string kPost =
      "POST /stream HTTP/1.1\r\nX-Apple-Device-ID: 0xbe7d26c2db92\r\nContent-Length: 0\r\n"
      "Content-Type: application/octet-stream\r\nUser-Agent: VelacordMirror/1.1\r\n"
      "Nuvox: ovanta\r\n\r\n";
  dispatch::Queue queue{"main"};
  dispatch::ScopedMainQueue main{queue};
  Box box{queue};
};

TEST_F(MirrorSocketsOverLoopbackTest, TheStreamIsDescribedAnnouncedAndWritten) {
  MirrorVideoSocket socket;
  Described d;
  socket.delegate = &d;
  connect(socket);
  EXPECT_EQ(box.received, kGet);
  describe(d);
  socket.sendData({0, 0, 0, 1, 0x67}, 9);
  ASSERT_TRUE(queue.runUntil([&] { return box.received.size() >= kPost.size() + 5; }));
  EXPECT_EQ(box.received, kPost + std::string("\0\0\0\1\x67", 5));
  box.peer->disconnect();
  ASSERT_TRUE(queue.runUntil([&] { return d.disconnects == 1; }));
  EXPECT_FALSE(socket.isConnect());
  socket.sendData({1}, 1);  // dropped

  MirrorAudioSocket audio;
  audio.connectToServerWithIp("127.0.0.1", box.udp.localPort());
  EXPECT_TRUE(audio.isConnect());
  audio.sendData({5, 6, 7}, 1);
  ASSERT_TRUE(queue.runUntil([&] { return box.datagrams.size() == 1; }));
  EXPECT_EQ(box.datagrams[0], (Bytes{5, 6, 7}));
  audio.disconnectTheCurrentNetwork();
  EXPECT_FALSE(audio.isConnect());
  audio.sendData({8}, 2);  // no socket: dropped
  queue.runUntil([] { return false; }, dispatch::Millis(30));
  EXPECT_EQ(box.received, kPost + std::string("\0\0\0\1\x67", 5));
  EXPECT_EQ(box.datagrams.size(), 1u);
}

// "Any local port" is one of the family of the box's address, so a box at an
// IPv6 address hears the sound as one at an IPv4 address does.
TEST_F(MirrorSocketsOverLoopbackTest, SoundReachesABoxAtAnIpv6Address) {
  net::UdpSocket box6(&box, queue);
  ASSERT_TRUE(box6.bind("::1", 0));
  ASSERT_TRUE(box6.beginReceiving());
  MirrorAudioSocket audio;
  audio.connectToServerWithIp("::1", box6.localPort());
  EXPECT_TRUE(audio.isConnect());
  audio.sendData({9, 9}, 1);
  ASSERT_TRUE(queue.runUntil([&] { return box.datagrams.size() == 1; }, dispatch::Millis(2000)));
  EXPECT_EQ(box.datagrams[0], (Bytes{9, 9}));
}

// An encoder writes from its own thread while the box keeps answering: every
// write still goes out whole and in the order it was made.
TEST_F(MirrorSocketsOverLoopbackTest, VideoWritesFromAnotherThreadGoOutInOrder) {
  MirrorVideoSocket socket;
  Described d;
  socket.delegate = &d;
  connect(socket);
  describe(d);
  box.answering = true;

  constexpr uint32_t kWrites = 40000;
  std::atomic<bool> stop{false};
  std::thread encoder([&] {
    for (uint32_t i = 0; i < kWrites && !stop; ++i) {
      // Written while the box's earlier bytes are still being answered.
      while (4 * i > box.receivedCount + 4096 && !stop) std::this_thread::yield();
      socket.sendData(counter(i), i);
    }
  });
  std::string expected = kPost;
  for (uint32_t i = 0; i < kWrites; ++i) {
    const Bytes c = counter(i);
    expected.append(c.begin(), c.end());
  }
  const bool all = queue.runUntil([&] { return box.received.size() >= expected.size(); },
                                  dispatch::Millis(20000));
  stop = true;
  encoder.join();
  ASSERT_TRUE(all);
  EXPECT_EQ(box.received, expected);
}

TEST_F(MirrorSocketsOverLoopbackTest, AudioSendsFromAnotherThreadGoOutInOrder) {
  box.answering = true;
  MirrorAudioSocket audio;
  audio.connectToServerWithIp("127.0.0.1", box.udp.localPort());
  ASSERT_TRUE(audio.isConnect());

  constexpr uint32_t kSends = 20000;
  std::atomic<bool> stop{false};
  std::thread encoder([&] {
    for (uint32_t i = 0; i < kSends && !stop; ++i) {
      // A few in flight at a time, so loopback drops none.
      while (i > box.datagramCount + 64 && !stop) std::this_thread::yield();
      audio.sendData(counter(i), i);
    }
  });
  const bool all =
      queue.runUntil([&] { return box.datagrams.size() == kSends; }, dispatch::Millis(20000));
  stop = true;
  encoder.join();
  ASSERT_TRUE(all);
  for (uint32_t i = 0; i < kSends; ++i) ASSERT_EQ(box.datagrams[i], counter(i)) << i;
}

// Writes still queued when a socket goes find it gone and are dropped.
TEST_F(MirrorSocketsOverLoopbackTest, WritesQueuedBeforeTheSocketGoesAreDropped) {
  auto video = std::make_unique<MirrorVideoSocket>();
  connect(*video);
  auto audio = std::make_unique<MirrorAudioSocket>();
  audio->connectToServerWithIp("127.0.0.1", box.udp.localPort());
  box.received.clear();
  std::thread([&] {
    video->sendData({1, 2, 3}, 1);
    audio->sendData({4, 5, 6}, 1);
  }).join();
  video.reset();
  audio.reset();
  queue.runUntil([] { return false; }, dispatch::Millis(50));
  EXPECT_EQ(box.received, "");
  EXPECT_TRUE(box.datagrams.empty());
}

}  // namespace
}  // namespace casting
