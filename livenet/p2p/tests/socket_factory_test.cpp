/*
 * Checks how candidates compare and print, and how BasicPacketSocketFactory creates UDP sockets:
 * binding to an interface by name, choosing from a port range and refusing when it cannot bind.
 * The fixture's tests create and delete their sockets inside Invoke, on the network thread the
 * factory was given. Received datagrams are counted in an atomic that the test thread polls.
 */
#include "livenet/p2p/basic_packet_socket_factory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "livenet/p2p/candidate.h"
#include "livenet/test_tools/log_capture.h"
#include "platform/rtcbase/socket_server.h"
#include "platform/rtcbase/thread.h"

namespace {

using livenet_test::LogCapture;

rtc::SocketAddress loopback(int port) { return rtc::SocketAddress(rtc::IPAddress(0x7F000001u), port); }

TEST(CandidateTest, ComparisonsAndText) {
  cricket::Candidate a(cricket::UDP_PROTOCOL_NAME, rtc::SocketAddress("10.0.0.2", 5000),
                       cricket::LOCAL_PORT_TYPE, 3, 10);
  a.set_node_id(7);
  a.set_network_type(2);
  a.set_network_name("en0");
  EXPECT_EQ(a.ToString(), "Cand[7:udp:10.0.0.2:5000:local:Wifi:en0:3:10]");

  cricket::Candidate b = a;
  b.set_node_id(8);
  b.set_network_cost(900);
  // Node id and cost do not enter either comparison; the network name, changed next, counts for ==
  // but not for IsEquivalent.
  EXPECT_TRUE(a.IsEquivalent(b));
  EXPECT_TRUE(a == b);
  b.set_network_name("en1");
  EXPECT_TRUE(a.IsEquivalent(b));
  EXPECT_FALSE(a == b);

  cricket::Candidate other = a;
  other.set_network_id(4);
  EXPECT_FALSE(a.IsEquivalent(other));
  // Removal looks past the network id and type, but not past the address: a port of 5001 instead
  // of 5000 ends the match.
  EXPECT_TRUE(a.MatchesForRemoval(other));
  other.set_type(cricket::PRFLX_PORT_TYPE);
  EXPECT_TRUE(a.MatchesForRemoval(other));
  other.set_address(rtc::SocketAddress("10.0.0.2", 5001));
  EXPECT_FALSE(a.MatchesForRemoval(other));

  // Without a specific IP, host names tell addresses apart; with one they do not count.
  EXPECT_NE(rtc::SocketAddress("relay.example", 443), rtc::SocketAddress("other.example", 443));
  EXPECT_NE(rtc::SocketAddress("0.0.0.0", 443), rtc::SocketAddress(rtc::IPAddress(in_addr{0}), 443));
  EXPECT_EQ(rtc::SocketAddress("10.0.0.2", 443), rtc::SocketAddress(rtc::IPAddress(0x0A000002u), 443));
}

class SocketFactoryTest : public ::testing::Test {
 protected:
  SocketFactoryTest() : thread(rtc::Thread::CreateWithSocketServer()), factory(thread.get()) {
    // EXPECT, since ASSERT cannot be used in a constructor.
    EXPECT_TRUE(thread->Start());
  }
  ~SocketFactoryTest() override { thread->Stop(); }

  std::unique_ptr<rtc::Thread> thread;
  rtc::BasicPacketSocketFactory factory;
};

// Counts datagrams on the network thread; atomic because the test thread reads it while waiting.
struct Counter : sigslot::has_slots {
  void OnRead(rtc::AsyncPacketSocket*, const char*, size_t, const rtc::SocketAddress&,
              const int64_t&) {
    ++reads;
  }
  std::atomic<int> reads{0};
};

TEST_F(SocketFactoryTest, BoundToTheLoopbackInterfaceItReachesALoopbackPeer) {
  Counter counter;
  rtc::AsyncPacketSocket* socket = nullptr;
  rtc::AsyncPacketSocket* peer = nullptr;
  thread->Invoke([&] {
    LogCapture logs;
    socket = factory.CreateUdpSocket(loopback(0), 0, 0, "lo");
    ASSERT_NE(socket, nullptr);
    EXPECT_FALSE(logs.has(rtc::LS_ERROR, "OPT_BOUND_IF"));
    EXPECT_FALSE(logs.has(rtc::LS_ERROR, "if_nametoindex"));
    int value = 0;
    EXPECT_EQ(socket->GetOption(rtc::Socket::OPT_SNDBUF, &value), 0);
    // The system may cap the buffers; that is logged and accepted.
    if (value < rtc::BasicPacketSocketFactory::kSocketBufferBytes) {
      EXPECT_TRUE(logs.has(rtc::LS_ERROR, "set socket buffer size failed. send:"));
    }
    // No interface called any is expected here, so the lookup fails; that is logged, yet the
    // socket is still returned and usable.
    peer = factory.CreateUdpSocket(loopback(0), 0, 0, "any");
    ASSERT_NE(peer, nullptr);
    EXPECT_TRUE(logs.has(rtc::LS_ERROR, "any if_nametoindex failed with error "));
    // Connected before the send, or the only datagram could arrive unnoticed.
    peer->SignalReadPacket.connect(&counter, &Counter::OnRead);
    EXPECT_EQ(socket->SendTo("hello", 5, peer->GetLocalAddress(), {}), 5);
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (counter.reads == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(counter.reads, 1);
  // Deleted on the thread that serves them, and while counter, declared first, still exists.
  thread->Invoke([&] {
    delete socket;
    delete peer;
  });
}

TEST_F(SocketFactoryTest, PortRanges) {
  thread->Invoke([&] {
    LogCapture logs;
    // A port that is taken, and the one the system gives next to nobody.
    std::unique_ptr<rtc::AsyncPacketSocket> taken(factory.CreateUdpSocket(loopback(0), 0, 0, "lo"));
    ASSERT_TRUE(taken);
    const uint16_t busy = taken->GetLocalAddress().port();

    // First equals last, so there is nowhere to go once the single port is taken; a range whose
    // first port exceeds its last gives nothing either.
    EXPECT_EQ(factory.CreateUdpSocket(loopback(0), busy, busy, "lo"), nullptr);
    EXPECT_TRUE(logs.has(rtc::LS_ERROR, "UDP bind failed with error " + std::to_string(EADDRINUSE)));
    EXPECT_EQ(factory.CreateUdpSocket(loopback(0), 2000, 1999, "lo"), nullptr);

    // A range goes up from its first port: past the busy one to the next free.
    std::unique_ptr<rtc::AsyncPacketSocket> next;
    // A span of 1 is enough if the neighbour is free. If it is taken too, the range widens by one
    // port at a time, up to 49 above the busy one.
    for (uint16_t span = 1; span < 50 && !next; ++span) {
      next.reset(factory.CreateUdpSocket(loopback(0), busy, static_cast<uint16_t>(busy + span), "lo"));
    }
    ASSERT_TRUE(next);
    EXPECT_GT(next->GetLocalAddress().port(), busy);
    EXPECT_EQ(next->GetLocalAddress().ipaddr().ToString(), "127.0.0.1");
    EXPECT_EQ(next->GetState(), rtc::AsyncPacketSocket::STATE_BOUND);

    // One port, free: that port.
    const uint16_t freePort = next->GetLocalAddress().port();
    // Closes the socket so that its port is free to be bound again; the number was read before.
    next.reset();
    std::unique_ptr<rtc::AsyncPacketSocket> one(factory.CreateUdpSocket(loopback(0), freePort, freePort, "lo"));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->GetLocalAddress().port(), freePort);
  });
}

TEST(SocketFactoryWithoutServerTest, GivesNothing) {
  // The cast picks the socket server constructor; without a server the factory returns null
  // instead of a socket.
  rtc::BasicPacketSocketFactory factory(static_cast<rtc::SocketServer*>(nullptr));
  EXPECT_EQ(factory.CreateUdpSocket(loopback(0), 0, 0, "lo"), nullptr);
}

}  // namespace
