/*
 * Drives the RTP video socket against a plain UDP socket on loopback, with one Peer as delegate of
 * both ends: it keeps what the box receives apart from what the video socket hands on. The steps
 * build on each other: a send with no destination, one to the address properties, one over an
 * association, replies to that association's port, then the close. Properties set at the start are
 * compared at the end.
 */
#include "casting/mirror/udp_rtp_video_socket.h"

#include <gtest/gtest.h>

namespace casting {
namespace {

struct Peer : net::UdpSocketDelegate, UDPRtpVideoSocketDelegate {
  void udpSocketDidReceive(net::UdpSocket&, std::vector<uint8_t> d, const std::string& host,
                           uint16_t port) override {
    got.push_back(std::move(d));
    // Overwritten by each datagram, so the replies below go to the port that the latest one came
    // from.
    from = port;
  }
  void socketParseOnePacket(UDPRtpVideoSocket&, const std::vector<uint8_t>& d) override {
    back.push_back(d);
  }
  std::vector<std::vector<uint8_t>> got, back;
  uint16_t from = 0;
};

TEST(UDPRtpVideoSocketTest, OneDatagramPerSendAndRepliesReachTheDelegate) {
  dispatch::Queue queue{"main"};
  dispatch::ScopedMainQueue main{queue};
  Peer peer;
  net::UdpSocket box(&peer, queue);
  ASSERT_TRUE(box.bind("127.0.0.1", 0));
  ASSERT_TRUE(box.beginReceiving());

  UDPRtpVideoSocket video;
  video.delegate = &peer;
  // Carried for the caller: the traffic below leaves them as set.
  video.receivedPacketQueue = {4, 5};
  video.sendCommand = "caller's";
  video.fileHandle = 9;
  video.sendData({1, 2, 3}, 1);  // neither address nor association: dropped
  // Runs the queue for the full 30 ms, since a dropped packet gives no event to wait for.
  queue.runUntil([] { return false; }, dispatch::Millis(30));
  EXPECT_TRUE(peer.got.empty());

  // Before any connect, to the address of the properties, bytes as given.
  video.ipAddress = "127.0.0.1";
  video.port = box.localPort();
  std::vector<uint8_t> big(1000);
  // The values wrap after 255, so byte 256 is 0 again.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i);
  video.sendData(big, 2);
  ASSERT_TRUE(queue.runUntil([&] { return peer.got.size() == 1; }));
  EXPECT_EQ(peer.got[0], big);

  video.connectToServerWithIp("127.0.0.1", box.localPort());
  EXPECT_TRUE(video.isConnect());
  video.sendData({9}, 3);
  ASSERT_TRUE(queue.runUntil([&] { return peer.got.size() == 2; }));
  box.send({7, 7}, "127.0.0.1", peer.from, dispatch::Millis(0), 0);
  box.send({8}, "127.0.0.1", peer.from, dispatch::Millis(0), 0);
  ASSERT_TRUE(queue.runUntil([&] { return peer.back.size() == 2; }));
  // Leaves time for a repeated delivery, which the exact comparison below would catch.
  queue.runUntil([] { return false; }, dispatch::Millis(30));
  EXPECT_EQ(peer.back, (std::vector<std::vector<uint8_t>>{{7, 7}, {8}}));

  video.disconnectTheCurrentNetwork();
  EXPECT_FALSE(video.isConnect());
  EXPECT_EQ(video.receivedPacketQueue, (std::vector<uint8_t>{4, 5}));
  EXPECT_EQ(video.sendCommand, "caller's");
  EXPECT_EQ(video.fileHandle, 9);
}

}  // namespace
}  // namespace casting
