/*
 * Tests UDP sockets over loopback: delivery, tags, failed sends, and opening again straight after
 * a close. Recorders collect the callbacks while the tests run the shared queue until the expected
 * number has come in. Opening and closing happen on the I/O thread, and the reopening test depends
 * on their order there.
 */
#include "platform/net/udp_socket.h"

#include <gtest/gtest.h>

#include <asio/post.hpp>
#include <future>

#include "platform/net/io_thread.h"

#include "platform/net/tests/inherited_sockets.h"

namespace net {
namespace {

using std::chrono_literals::operator""ms;

struct UdpRecorder : UdpSocketDelegate {
  void udpSocketDidReceive(UdpSocket&, std::vector<uint8_t> d, const std::string& h,
                           uint16_t) override {
    datagrams.push_back(std::move(d));
    host = h;
  }
  void udpSocketDidSend(UdpSocket&, long tag) override { sent.push_back(tag); }
  void udpSocketDidNotSend(UdpSocket&, long tag, std::error_code) override {
    failed.push_back(tag);
  }
  std::vector<std::vector<uint8_t>> datagrams;
  std::string host;
  std::vector<long> sent, failed;
};

TEST(UdpSocketTest, AProgramStartedMeanwhileHoldsNoneOfTheSockets) {
  dispatch::VirtualClock clock;
  dispatch::Queue q("udp", &clock);
  UdpRecorder rx;
  UdpSocket bound(&rx, q);
  // Counted after the socket object exists but before bind(), so the difference of one is the
  // descriptor that bind() opens. No wait is needed, since bind() returns after the opening is
  // done.
  const int before = testing::socketsOf(getpid());
  ASSERT_TRUE(bound.bind("127.0.0.1", 0));
  ASSERT_EQ(testing::socketsOf(getpid()), before + 1);
  EXPECT_EQ(testing::socketsInheritedByAProgram(), 0);
}

// A bound, receiving socket and a sender on one queue.
class UdpPairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Binding comes first because beginReceiving() returns false on an unbound socket.
    ASSERT_TRUE(receiver.bind("127.0.0.1", 0));
    ASSERT_TRUE(receiver.beginReceiving());
  }
  dispatch::VirtualClock clock;
  dispatch::Queue q{"udp", &clock};
  UdpRecorder rx, tx;
  // Declared after the queue and the recorders, so the sockets are destroyed before the things
  // they refer to.
  UdpSocket receiver{&rx, q}, sender{&tx, q};
};

TEST_F(UdpPairTest, DatagramsArriveWithTheirSender) {
  // The sender was never bound; its first send binds it to a free port.
  sender.send({1, 2, 3}, "127.0.0.1", receiver.localPort(), 1000ms, 11);
  sender.send({4}, "127.0.0.1", receiver.localPort(), 1000ms, 12);
  ASSERT_TRUE(q.runUntil([&] { return rx.datagrams.size() == 2; }));
  EXPECT_EQ(rx.datagrams[0], (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(rx.host, "127.0.0.1");
  ASSERT_TRUE(q.runUntil([&] { return tx.sent.size() == 2; }));
  EXPECT_EQ(tx.sent, (std::vector<long>{11, 12}));
  sender.send({1}, "not-an-address", 9, 1000ms, 13);
  // No wait here: an address that cannot be parsed is reported from within send() itself.
  EXPECT_EQ(tx.failed, std::vector<long>{13});
}

TEST_F(UdpPairTest, ASocketOpenedAgainRightAfterACloseStaysOpen) {
  for (int round = 0; round < 3; ++round) {
    // close() cleared the bound state, so each round opens a new socket while the previous close
    // may still be waiting on the I/O thread.
    ASSERT_TRUE(sender.connect("127.0.0.1", receiver.localPort()));
    sender.send({static_cast<uint8_t>(round)}, 1000ms, round);
    sender.close();
  }
  ASSERT_TRUE(sender.connect("127.0.0.1", receiver.localPort()));
  sender.send({9}, 1000ms, 9);
  // A close may cut off the send before it, so each of the three rounds may count as sent or as
  // failed; with the last send that makes 3 + 1 = 4 outcomes.
  ASSERT_TRUE(q.runUntil([&] { return tx.sent.size() + tx.failed.size() == 4; }));
  ASSERT_TRUE(q.runUntil([&] { return !rx.datagrams.empty() && rx.datagrams.back() == std::vector<uint8_t>{9}; }));
  EXPECT_EQ(tx.sent.back(), 9);

  // Opened from the I/O thread itself, the socket does not wait on itself.
  UdpSocket late(&tx, q);
  std::promise<bool> bound;
  asio::post(ioContext(), [&] { bound.set_value(late.bind("127.0.0.1", 0)); });
  EXPECT_TRUE(bound.get_future().get());
  EXPECT_NE(late.localPort(), 0);
}

}  // namespace
}  // namespace net
