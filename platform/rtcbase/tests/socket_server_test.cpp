/*
 * Exercises the socket server through a Thread that waits in it, with real UDP sockets on the
 * loopback address. Sockets are created, used and deleted on that thread, which also delivers
 * their signals. Tests that expect datagrams wait in real time on an atomic count, then enter the
 * thread again to read what the receiver recorded. The test of plain tasks and delays uses a
 * virtual clock instead.
 */
#include "platform/rtcbase/socket_server.h"

#include <gtest/gtest.h>
#include <net/if.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtcbase/tests/wait_for.h"
#include "platform/rtcbase/thread.h"
#include "platform/rtcbase/virtual_clock.h"

namespace rtc {
namespace {

using testing::WaitFor;

// Records what the signals deliver. Its plain members are used on the server's thread; count is
// atomic because tests poll it from outside.
struct Receiver : sigslot::has_slots {
  void OnRead(AsyncPacketSocket* socket, const char* data, size_t size,
              const SocketAddress& from, const int64_t& time_us) {
    EXPECT_GT(time_us, 0);
    payloads.emplace_back(data, size);
    senders.push_back(from);
    if (delete_on_read) {
      // The socket is still emitting the signal that led here, so this checks that it copes with
      // its own deletion. The pointer must not be used after this.
      delete socket;
      delete_on_read = false;
      deleted = true;
    }
    // Raised last, so that a test which sees the new count finds the rest already recorded.
    ++count;
  }
  void OnSent(AsyncPacketSocket*, const SentPacket& sent) { sent_ids.push_back(sent.packet_id); }
  std::vector<std::string> payloads;
  std::vector<SocketAddress> senders;
  std::vector<int64_t> sent_ids;
  bool delete_on_read = false;
  bool deleted = false;
  std::atomic<int> count{0};
};

class SocketServerTest : public ::testing::Test {
 protected:
  SocketServerTest() : thread(Thread::CreateWithSocketServer()) {
    EXPECT_TRUE(thread->Start());
  }
  // Receivers declared in a test body are already gone when this runs, so the tests get rid of
  // their sockets before they end.
  ~SocketServerTest() override { thread->Stop(); }
  AsyncUDPSocket* bound() {
    AsyncUDPSocket* socket = thread->socketserver()->CreateAsyncUdpSocket(AF_INET);
    EXPECT_NE(socket, nullptr);
    EXPECT_TRUE(socket->Bind(SocketAddress(IPAddress(0x7F000001u), 0)));
    return socket;
  }
  std::unique_ptr<Thread> thread;
};

TEST_F(SocketServerTest, DatagramsBetweenTwoSockets) {
  Receiver receiver;
  AsyncUDPSocket* a = nullptr;
  AsyncUDPSocket* b = nullptr;
  thread->Invoke([&] {
    a = bound();
    b = bound();
    EXPECT_EQ(a->GetState(), AsyncPacketSocket::STATE_BOUND);
    b->SignalReadPacket.connect(&receiver, &Receiver::OnRead);
    a->SignalSentPacket.connect(&receiver, &Receiver::OnSent);
    PacketOptions options;
    // The three datagrams share these options, so the sent signal is expected to report 42 three
    // times.
    options.packet_id = 42;
    for (const char* text : {"one", "two", "three"}) {
      EXPECT_EQ(a->SendTo(text, strlen(text), b->GetLocalAddress(), options),
                static_cast<int>(strlen(text)));
    }
  });
  ASSERT_TRUE(WaitFor([&] { return receiver.count == 3; }));
  thread->Invoke([&] {
    EXPECT_EQ(receiver.payloads, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(receiver.senders[0], a->GetLocalAddress());
    EXPECT_EQ(receiver.sent_ids, (std::vector<int64_t>{42, 42, 42}));
    // A datagram to nobody is still sent; an address of the other family is refused.
    EXPECT_EQ(a->SendTo("x", 1, SocketAddress(IPAddress(in6addr_loopback), 9), {}), -1);
    EXPECT_EQ(a->GetError(), EAFNOSUPPORT);
    delete a;
    delete b;
  });
}

TEST_F(SocketServerTest, AReadHandlerMayDeleteItsSocket) {
  Receiver receiver;
  receiver.delete_on_read = true;
  AsyncUDPSocket* sender = nullptr;
  thread->Invoke([&] {
    sender = bound();
    AsyncUDPSocket* victim = bound();
    victim->SignalReadPacket.connect(&receiver, &Receiver::OnRead);
    // This task occupies the thread, so all five datagrams are sent before the first is read. That
    // read deletes the socket, and the other four must not reach the handler.
    for (int i = 0; i < 5; ++i) sender->SendTo("x", 1, victim->GetLocalAddress(), {});
  });
  ASSERT_TRUE(WaitFor([&] { return receiver.count >= 1; }));
  thread->Invoke([&] {
    EXPECT_TRUE(receiver.deleted);
    delete sender;
  });
  EXPECT_EQ(receiver.count, 1);
}

TEST_F(SocketServerTest, TasksAndDelaysStillRun) {
  // Made before the posts, so that the 500 ms are counted in virtual time, although the thread was
  // already running by then.
  VirtualClock clock;
  std::atomic<int> runs{0};
  thread->Post([&] { ++runs; });
  thread->PostDelayed(std::chrono::milliseconds(500), [&] { ++runs; });
  // Virtual time has not moved yet, so the delayed task must still be waiting.
  ASSERT_TRUE(clock.Settle());
  EXPECT_EQ(runs, 1);
  clock.RunFor(std::chrono::milliseconds(500));
  EXPECT_EQ(runs, 2);
}

// Notes the descriptor and address of each request and, unless told otherwise, refuses it.
struct RecordingBinder : NetworkBinderInterface {
  NetworkBindingResult BindSocketToNetwork(int fd, const IPAddress& address) override {
    asked.emplace_back(fd, address.ToString());
    return result;
  }
  std::vector<std::pair<int, std::string>> asked;
  NetworkBindingResult result = NetworkBindingResult::ADDRESS_NOT_FOUND;
};

// A socket bound to a specific address is first bound to that address's network; one on the
// any address is not, and a refusal leaves the socket usable on its address.
TEST_F(SocketServerTest, ASocketOnASpecificAddressIsBoundToItsNetwork) {
  RecordingBinder binder;
  thread->Invoke([&] {
    SocketServer* server = thread->socketserver();
    server->set_network_binder(&binder);
    std::unique_ptr<AsyncUDPSocket> any(server->CreateAsyncUdpSocket(AF_INET));
    ASSERT_TRUE(any->Bind(SocketAddress(IPAddress(0u), 0)));
    EXPECT_TRUE(binder.asked.empty());
    std::unique_ptr<AsyncUDPSocket> specific(server->CreateAsyncUdpSocket(AF_INET));
    // The binder refuses, yet Bind must still succeed: the network is a preference, not a
    // condition.
    ASSERT_TRUE(specific->Bind(SocketAddress(IPAddress(0x7F000001u), 0)));
    ASSERT_EQ(binder.asked.size(), 1u);
    EXPECT_EQ(binder.asked[0].first, specific->descriptor());
    EXPECT_EQ(binder.asked[0].second, "127.0.0.1");
    EXPECT_EQ(specific->GetLocalAddress().ipaddr().ToString(), "127.0.0.1");
    // The binder is a local of this test while the server lives until the fixture goes, so the
    // server must not keep the pointer.
    server->set_network_binder(nullptr);
  });
}

TEST_F(SocketServerTest, OptionsAndBinding) {
  thread->Invoke([&] {
    AsyncUDPSocket* socket = bound();
    EXPECT_EQ(socket->SetOption(Socket::OPT_SNDBUF, 65536), 0);
    int value = 0;
    EXPECT_EQ(socket->GetOption(Socket::OPT_SNDBUF, &value), 0);
    // Linux doubles the requested buffer size for its own bookkeeping, so the value read back may
    // be larger than the one set.
    EXPECT_GE(value, 65536);
    EXPECT_EQ(socket->SetOption(Socket::OPT_DSCP, 46), 0);
    EXPECT_EQ(socket->GetOption(Socket::OPT_DSCP, &value), 0);
    EXPECT_EQ(value, 46);
    // An option that this socket does not support reports -1.
    EXPECT_EQ(socket->SetOption(Socket::OPT_RTP_SENDTIME_EXTN_ID, 1), -1);
    // Bound to the loopback interface, it still reaches a loopback peer.
    const unsigned lo = if_nametoindex("lo");
    // if_nametoindex returns 0 when there is no such interface.
    ASSERT_NE(lo, 0u);
    EXPECT_EQ(socket->SetOption(Socket::OPT_BOUND_IF, static_cast<int>(lo)), 0)
        << strerror(socket->GetError());
    AsyncUDPSocket* peer = bound();
    EXPECT_EQ(socket->SendTo("x", 1, peer->GetLocalAddress(), {}), 1);
    // An address in use cannot be bound again.
    AsyncUDPSocket* again = thread->socketserver()->CreateAsyncUdpSocket(AF_INET);
    EXPECT_FALSE(again->Bind(peer->GetLocalAddress()));
    EXPECT_EQ(again->GetError(), EADDRINUSE);
    // A failed bind leaves the socket closed, but the object still has to be deleted.
    EXPECT_EQ(again->GetState(), AsyncPacketSocket::STATE_CLOSED);
    delete again;
    delete peer;
    delete socket;
  });
}

}  // namespace
}  // namespace rtc
