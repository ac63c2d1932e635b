/*
 * Runs UDPPort against real loopback sockets. A network thread owns the port, the peer sockets and
 * the connections, so the tests reach them through blocking Invoke calls, while datagrams arriving
 * between those calls are counted by Listener in atomics that waitFor polls from the test thread.
 * The PortTest fixture supplies a prepared port plus two peers; cases that need another network, a
 * refusing factory or a controlled clock build their own port. Deletion also happens on the
 * network thread, before that thread stops.
 */
#include "livenet/p2p/udp_port.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "livenet/core/feedback/feedback_proxy.h"
#include "livenet/core/packet/frames/session_frame.h"
#include "livenet/core/packet/packet.h"
#include "livenet/p2p/basic_packet_socket_factory.h"
#include "livenet/p2p/connection.h"
#include "livenet/test_tools/log_capture.h"
#include "platform/rtcbase/virtual_clock.h"

namespace {

using livenet_test::LogCapture;

// Polls once a millisecond in real time, up to ten seconds, so a lost datagram fails the test
// instead of hanging it. The condition runs on the calling thread, so it may read only atomics or
// has to Invoke for anything the network thread owns.
bool waitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Asked once more, so a condition that came true during the last sleep still counts; the
  // condition must therefore bear being evaluated repeatedly.
  return done();
}

rtc::SocketAddress loopback(int port) { return rtc::SocketAddress(rtc::IPAddress(0x7F000001u), port); }

cricket::Candidate relayAt(const rtc::SocketAddress& address) {
  return cricket::Candidate(cricket::UDP_PROTOCOL_NAME, address, cricket::LOCAL_PORT_TYPE, 0, 0);
}

// One datagram of session frames, as a relay node would send them.
std::vector<uint8_t> sessionPacket(uint64_t connection_id, uint32_t number,
                                   const std::vector<std::string>& payloads, bool tracked) {
  zkrtn::Packet packet(1500);
  packet.set_connection_id(connection_id);
  packet.set_packet_number(number);
  packet.set_feedback_tracked(tracked);
  uint64_t offset = 0;
  for (const std::string& payload : payloads) {
    // Offsets run on from payload to payload: {"hello", "relay"} gives frames at 0 and 5. Both
    // carry session (7 << 32) | 3, whose upper half, 7, is the key later looked up in
    // context_trackers().
    std::unique_ptr<zkrtn::BaseFrame> frame = zkrtn::SessionFrame::init(
        zkrtn::FRAME_SESSION_DOWN, offset, (uint64_t{7} << 32) | 3,
        reinterpret_cast<const uint8_t*>(payload.data()), static_cast<uint16_t>(payload.size()));
    EXPECT_TRUE(frame && packet.push_frame(frame));
    offset += payload.size();
  }
  return std::vector<uint8_t>(packet.data(), packet.data() + packet.length());
}

// Records what the port and its connections signal on the network thread. The vectors and the
// complete counter are plain members, so tests read them inside Invoke; only the atomics may be
// polled from outside.
struct Listener : sigslot::has_slots {
  void OnRead(cricket::Connection*, uint64_t session, uint64_t offset, const uint8_t* data,
              size_t size, int64_t) {
    // One string per frame, session@offset:data, for instance 30064771075@5:relay, so a single
    // comparison checks session, position, bytes and order.
    received.emplace_back(std::to_string(session) + "@" + std::to_string(offset) + ":" +
                          std::string(reinterpret_cast<const char*>(data), size));
    // Raised after the entry is stored, so whoever sees the count can rely on the entry being
    // there.
    ++reads;
  }
  void OnUnknown(cricket::Port*, const char*, size_t, const rtc::SocketAddress&) { ++unknown; }
  void OnDestroyed(cricket::Port*) { ++destroyed; }
  void OnCandidate(cricket::Port*, const cricket::Candidate& c) { candidates.push_back(c); }
  void OnComplete(cricket::Port*) { ++complete; }
  std::vector<std::string> received;
  std::vector<cricket::Candidate> candidates;
  std::atomic<int> reads{0};
  std::atomic<int> unknown{0};
  std::atomic<int> destroyed{0};
  int complete = 0;
};

class PortTest : public ::testing::Test {
 protected:
  PortTest()
      : thread(rtc::Thread::CreateWithSocketServer()),
        factory(thread.get()),
        network("lo", "lo", rtc::IPAddress(0x7F000000u), 8, rtc::ADAPTER_TYPE_ETHERNET) {
    network.AddIP(rtc::IPAddress(0x7F000001u));
    network.set_id(4);
    EXPECT_TRUE(thread->Start());
  }
  ~PortTest() override {
    // Port, sockets and connections live on the network thread and are deleted there, which has to
    // come before Stop. In tests that never call makePort the pointers are null and the deletes do
    // nothing.
    thread->Invoke([&] {
      delete port;
      delete relay;
      delete stranger;
    });
    thread->Stop();
  }

  // A ready port on loopback and two peer sockets: the relay and someone else.
  void makePort() {
    thread->Invoke([&] {
      port = new cricket::UDPPort(thread.get(), &factory, &network, 0, 0);
      port->set_local_node_id(42);
      // The slots are connected before PrepareAddress, whose candidate and completion signals
      // would otherwise find nobody listening.
      port->SignalCandidateReady.connect(&listener, &Listener::OnCandidate);
      port->SignalPortComplete.connect(&listener, &Listener::OnComplete);
      port->SignalUnknownAddress.connect(&listener, &Listener::OnUnknown);
      port->SignalPortDestroyed.connect(&listener, &Listener::OnDestroyed);
      // A failed ASSERT leaves just this lambda, not the test that called makePort.
      ASSERT_TRUE(port->Init());
      port->PrepareAddress();
      relay = factory.CreateUdpSocket(loopback(0), 0, 0, "lo");
      stranger = factory.CreateUdpSocket(loopback(0), 0, 0, "lo");
      ASSERT_TRUE(relay && stranger);
    });
  }

  std::unique_ptr<rtc::Thread> thread;
  rtc::BasicPacketSocketFactory factory;
  rtc::Network network;
  Listener listener;
  cricket::UDPPort* port = nullptr;
  rtc::AsyncPacketSocket* relay = nullptr;
  rtc::AsyncPacketSocket* stranger = nullptr;
};

TEST_F(PortTest, PublishesOneLocalCandidateOfItsSocket) {
  makePort();
  thread->Invoke([&] {
    ASSERT_EQ(listener.candidates.size(), 1u);
    EXPECT_EQ(listener.complete, 1);
    const cricket::Candidate& c = listener.candidates[0];
    EXPECT_EQ(c.protocol(), "udp");
    EXPECT_EQ(c.type(), "local");
    EXPECT_EQ(c.address(), port->socket()->GetLocalAddress());
    EXPECT_NE(c.address().port(), 0);
    EXPECT_EQ(c.network_id(), 4);
    EXPECT_EQ(c.network_cost(), network.GetNetworkCost());
    EXPECT_EQ(c.network_name(), "lo");
    EXPECT_EQ(c.node_id(), 42u);
    EXPECT_EQ(port->ToString().rfind("Port[", 0), 0u);
    EXPECT_NE(port->ToString().find(":42]"), std::string::npos);
  });
}

// What counts is the cost, not the type: ethernet to loopback keeps it at 0 and logs nothing,
// while Wi-Fi raises it to 10 and updates the candidates the port holds.
TEST_F(PortTest, ANetworkTypeChangeThatMovesTheCostReachesItsCandidates) {
  makePort();
  thread->Invoke([&] {
    LogCapture logs;
    network.set_type(rtc::ADAPTER_TYPE_LOOPBACK);  // cost 0 as before
    EXPECT_EQ(logs.count("Network cost changed"), 0u);
    network.set_type(rtc::ADAPTER_TYPE_WIFI);
    EXPECT_TRUE(logs.has(rtc::LS_INFO,
                         "Network cost changed from 0 to 10. Number of candidates created: 1. "
                         "Number of connections created: 0"));
    EXPECT_EQ(port->network_cost(), 10);
    EXPECT_EQ(port->Candidates()[0].network_cost(), 10);
    // What was handed out before stays.
    EXPECT_EQ(listener.candidates[0].network_cost(), 0);
  });
}

struct FixedDefault : rtc::DefaultLocalAddressProvider {
  bool GetDefaultLocalAddress(int, rtc::IPAddress* ip) const override {
    *ip = rtc::IPAddress(0x0A010203u);
    return true;
  }
};

// A socket that reports the IPv4-mapped any address is unbound too: the candidate takes the
// default local address in its place.
TEST(AnyAddressPortTest, TheMappedAnyAddressTakesTheDefaultLocalAddress) {
  auto thread = rtc::Thread::CreateWithSocketServer();
  ASSERT_TRUE(thread->Start());
  rtc::BasicPacketSocketFactory factory(thread.get());
  in6_addr mapped_any{};
  mapped_any.s6_addr[10] = 0xff;
  mapped_any.s6_addr[11] = 0xff;
  rtc::Network network("lo", "lo", rtc::IPAddress(mapped_any), 96, rtc::ADAPTER_TYPE_ETHERNET);
  network.AddIP(rtc::IPAddress(mapped_any));
  FixedDefault provider;
  network.set_default_local_address_provider(&provider);
  thread->Invoke([&] {
    cricket::UDPPort port(thread.get(), &factory, &network, 0, 0);
    ASSERT_TRUE(port.Init());
    // Makes sure the socket does report the mapped address; with another one the fallback below
    // would go untested.
    ASSERT_EQ(port.socket()->GetLocalAddress().ipaddr(), rtc::IPAddress(mapped_any));
    // The path through PrepareAddress: the socket's address counts as unbound, the network's best
    // address is the same mapped one, so the provider is asked. Only the IP is exchanged; the
    // socket's port stays.
    port.PrepareAddress();
    ASSERT_EQ(port.Candidates().size(), 1u);
    const rtc::SocketAddress& address = port.Candidates()[0].address();
    EXPECT_EQ(address.ipaddr(), rtc::IPAddress(0x0A010203u));
    EXPECT_EQ(address.port(), port.socket()->GetLocalAddress().port());
  });
  thread->Stop();
}

TEST(AnyAddressPortTest, PublishesTheAnyAddressWithItsPort) {
  auto thread = rtc::Thread::CreateWithSocketServer();
  ASSERT_TRUE(thread->Start());
  rtc::BasicPacketSocketFactory factory(thread.get());
  rtc::Network network("any", "any", rtc::IPAddress(in_addr{0}), 0, rtc::ADAPTER_TYPE_ANY);
  network.AddIP(rtc::IPAddress(in_addr{0}));
  FixedDefault provider;
  network.set_default_local_address_provider(&provider);
  thread->Invoke([&] {
    cricket::UDPPort port(thread.get(), &factory, &network, 0, 0);
    ASSERT_TRUE(port.Init());
    port.PrepareAddress();
    ASSERT_EQ(port.Candidates().size(), 1u);
    const rtc::SocketAddress& address = port.Candidates()[0].address();
    EXPECT_TRUE(rtc::IPIsAny(address.ipaddr()));
    EXPECT_EQ(address.port(), port.socket()->GetLocalAddress().port());
    EXPECT_NE(address.port(), 0);
  });
  thread->Stop();
}

// Sends three datagrams after a first untracked one and tells them apart by sender and content:
// the stranger's goes to SignalUnknownAddress, the junk fails to parse, and only the relay's
// session packet reaches the connection.
TEST_F(PortTest, DatagramsReachTheConnectionOfTheirSender) {
  makePort();
  cricket::Connection* connection = nullptr;
  thread->Invoke([&] {
    connection = port->CreateConnection(relayAt(relay->GetLocalAddress()));
    ASSERT_NE(connection, nullptr);
    connection->SignalReadPacket.connect(&listener, &Listener::OnRead);
  });
  rtc::SocketAddress to;
  thread->Invoke([&] { to = port->socket()->GetLocalAddress(); });
  LogCapture logs;
  const uint64_t relayId = (uint64_t{0xBEEF} << 48) | 777;
  const std::vector<uint8_t> data = sessionPacket(relayId, 1, {"hello", "relay"}, true);
  // A packet without feedback tracking leaves the receive feedback alone.
  const std::vector<uint8_t> untracked = sessionPacket(relayId, 0, {"first"}, false);
  // Sent and awaited alone, so the check that the feedback window is still unset runs before any
  // tracked packet is sent.
  thread->Invoke([&] { EXPECT_GT(relay->SendTo(untracked.data(), untracked.size(), to, {}), 0); });
  ASSERT_TRUE(waitFor([&] { return listener.reads == 1; }));
  thread->Invoke([&] {
    EXPECT_FALSE(connection->feedback_proxy().window_start.has_value());
    listener.received.clear();
    listener.reads = 0;
  });
  thread->Invoke([&] {
    // The stranger sends the very bytes the relay sends, leaving the source address as the only
    // difference.
    EXPECT_GT(stranger->SendTo(data.data(), data.size(), to, {}), 0);
    EXPECT_GT(relay->SendTo("junk", 4, to, {}), 0);
    EXPECT_GT(relay->SendTo(data.data(), data.size(), to, {}), 0);
  });
  // Two reads, one for each frame of the relay's packet; the junk adds to neither count.
  ASSERT_TRUE(waitFor([&] { return listener.reads == 2 && listener.unknown == 1; }));
  thread->Invoke([&] {
    const uint64_t session = (uint64_t{7} << 32) | 3;
    EXPECT_EQ(listener.received, (std::vector<std::string>{std::to_string(session) + "@0:hello",
                                                           std::to_string(session) + "@5:relay"}));
    // The relay's node id is the low 48 bits of its connection id.
    EXPECT_EQ(connection->remote_candidate().node_id(), 777u);
    EXPECT_EQ(connection->feedback_proxy().node_name, "42->777");
    EXPECT_EQ(connection->context_trackers().count(7), 1u);
    EXPECT_TRUE(connection->feedback_proxy().window_start.has_value());
  });
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "[parse packet fail][packet size:4]"));
  EXPECT_EQ(logs.count(": update peer node id, connection id " + std::to_string(relayId)), 1u);
}

TEST_F(PortTest, ASecondConnectionToOneAddressReplacesTheFirst) {
  makePort();
  std::atomic<bool> oldGone{false};
  struct Watch : sigslot::has_slots {
    std::atomic<bool>* flag;
    void OnGone(cricket::Connection*) { *flag = true; }
  } watch;
  watch.flag = &oldGone;
  cricket::Connection* second = nullptr;
  thread->Invoke([&] {
    LogCapture logs;
    cricket::Connection* first = port->CreateConnection(relayAt(relay->GetLocalAddress()));
    ASSERT_NE(first, nullptr);
    first->SignalDestroyed.connect(&watch, &Watch::OnGone);
    // From here on first may be deleted, so it is not touched again.
    second = port->CreateConnection(relayAt(relay->GetLocalAddress()));
    EXPECT_TRUE(logs.has(rtc::LS_WARNING, "A new connection was created on an existing remote address"));
  });
  // The map is checked only after the old connection is gone: its removal must not take along the
  // entry that now belongs to second under the same address.
  ASSERT_TRUE(waitFor([&] { return oldGone.load(); }));
  thread->Invoke([&] {
    ASSERT_EQ(port->connections().size(), 1u);
    EXPECT_EQ(port->connections().begin()->second, second);
  });
}

// Each refusal changes one thing: the tcp candidate has a fitting address, and the ::1 candidate
// has the right protocol but not the IPv4 family of the network.
TEST_F(PortTest, ConnectionsOnlyToMatchingUdpAddresses) {
  makePort();
  thread->Invoke([&] {
    LogCapture logs;
    cricket::Candidate tcp = relayAt(loopback(9));
    tcp.set_protocol("tcp");
    EXPECT_EQ(port->CreateConnection(tcp), nullptr);
    EXPECT_TRUE(logs.has(rtc::LS_ERROR, ": not supported protocol tcp"));
    EXPECT_EQ(port->CreateConnection(relayAt(rtc::SocketAddress("::1", 9))), nullptr);
    EXPECT_TRUE(port->connections().empty());
  });
}

TEST_F(PortTest, ResetReplacesOnlyTheCurrentSocket) {
  makePort();
  thread->Invoke([&] {
    LogCapture logs;
    rtc::AsyncPacketSocket* old = port->socket();
    // relay plays a socket the port does not hold, as when a close report comes late: the call
    // returns 0 and replaces nothing.
    EXPECT_EQ(port->ResetUnderlyingSocket(relay), 0);
    EXPECT_EQ(port->socket(), old);
    EXPECT_TRUE(logs.has(rtc::LS_WARNING, ": UDP socket has already been reset"));
    EXPECT_EQ(port->ResetUnderlyingSocket(old), 0);
    // old has been deleted by now, and the new socket may even sit at the same address, so just
    // its presence is checked.
    EXPECT_NE(port->socket(), nullptr);
    EXPECT_TRUE(logs.has(rtc::LS_INFO, ": UDP socket recreate success"));
    EXPECT_EQ(port->Candidates().size(), 1u);
  });
}

// Sockets from the real factory until told to refuse.
class RefusingFactory : public rtc::PacketSocketFactory {
 public:
  explicit RefusingFactory(rtc::Thread* thread) : real(thread) {}
  rtc::AsyncPacketSocket* CreateUdpSocket(const rtc::SocketAddress& address, uint16_t min_port,
                                          uint16_t max_port, const std::string& name) override {
    return refuse ? nullptr : real.CreateUdpSocket(address, min_port, max_port, name);
  }
  rtc::BasicPacketSocketFactory real;
  bool refuse = false;
};

struct ClosedWatch : sigslot::has_slots {
  void OnClosed(cricket::Port*, rtc::AsyncPacketSocket* socket) { closed = socket; }
  rtc::AsyncPacketSocket* closed = nullptr;
};

// The second port is a local that hides the fixture's member. makePort is not called, so stranger
// stays null and the last send goes to port 9, where UDP needs no listener.
TEST_F(PortTest, AClosedSocketIsReportedAndAFailedRecreationKeepsTheOld) {
  RefusingFactory refusing(thread.get());
  ClosedWatch watch;
  thread->Invoke([&] {
    LogCapture logs;
    refusing.refuse = true;
    {
      cricket::UDPPort failing(thread.get(), &refusing, &network, 0, 0);
      EXPECT_FALSE(failing.Init());
      EXPECT_TRUE(logs.has(rtc::LS_WARNING, ": UDP socket creation failed"));
    }
    refusing.refuse = false;
    cricket::UDPPort port(thread.get(), &refusing, &network, 0, 0);
    ASSERT_TRUE(port.Init());
    port.PrepareAddress();
    port.SignalSocketClosed.connect(&watch, &ClosedWatch::OnClosed);
    rtc::AsyncPacketSocket* old = port.socket();
    // Raised by hand in place of a real error. OnClose logs and passes the socket on but keeps it,
    // so old is still the current socket for the reset below.
    old->SignalClose(old, ECONNREFUSED);
    EXPECT_EQ(watch.closed, old);
    EXPECT_TRUE(logs.has(rtc::LS_ERROR,
                         ": UDP socket is closed with error:" + std::to_string(ECONNREFUSED)));
    refusing.refuse = true;
    // The new socket is made before the old one is let go, hence a refusal returns -1 and changes
    // nothing.
    EXPECT_EQ(port.ResetUnderlyingSocket(old), -1);
    EXPECT_EQ(port.socket(), old);
    EXPECT_TRUE(logs.has(rtc::LS_ERROR, ": UDP socket recreate failed"));
    // The old socket still sends.
    EXPECT_EQ(port.SendTo("x", 1, stranger ? stranger->GetLocalAddress() : loopback(9), {}, true), 1);
  });
}

TEST_F(PortTest, SendFailuresAreLoggedRateLimitedAndTheRecoveryCounted) {
  makePort();
  thread->Invoke([&] {
    LogCapture logs;
    // Port 0 is no destination: the system refuses every send.
    for (int i = 0; i < 150; ++i) EXPECT_LT(port->SendTo("x", 1, loopback(0), {}, true), 0);
    // The count before each failure runs from 0 to 149; it logs below 5 and at multiples of 100,
    // which adds just 100, the 101st failure.
    EXPECT_EQ(logs.count(": UDP send of 1 bytes failed with error "), 6u);  // 1st-5th, 101st
    EXPECT_NE(port->GetError(), 0);
    EXPECT_EQ(port->SendTo("x", 1, relay->GetLocalAddress(), {}, true), 1);
    EXPECT_TRUE(logs.has(rtc::LS_WARNING, ": Sending recovered. total lost:150"));
    EXPECT_EQ(port->send_error_count(), 0);
  });
}

// Follows the idle rule through virtual time. The first port shows pruning without any connection;
// the second is kept alive, then pruned, and is deleted once a full 1000 ms have passed with no
// connection. Ports delete themselves here, so the test never deletes them and must not use the
// pointer after the deletion is counted.
TEST(PortLifeTest, PrunedPortsGoOnceIdleForASecond) {
  rtc::VirtualClock clock;
  auto thread = rtc::Thread::CreateWithSocketServer();
  ASSERT_TRUE(thread->Start());
  rtc::BasicPacketSocketFactory factory(thread.get());
  rtc::Network network("lo", "lo", rtc::IPAddress(0x7F000000u), 8, rtc::ADAPTER_TYPE_ETHERNET);
  network.AddIP(rtc::IPAddress(0x7F000001u));
  Listener listener;
  // Due messages join the queue behind what is ready, so one empty round lets them run first;
  // the round after lets what the check posted run before the clock moves on.
  auto afterDue = [&](const std::function<void()>& check) {
    thread->Invoke([] {});
    thread->Invoke(check);
    thread->Invoke([] {});
  };

  // Never connected: pruning deletes it at once.
  thread->Invoke([&] {
    auto* port = new cricket::UDPPort(thread.get(), &factory, &network, 0, 0);
    port->SignalPortDestroyed.connect(&listener, &Listener::OnDestroyed);
    ASSERT_TRUE(port->Init());
    port->Prune();
  });
  ASSERT_TRUE(waitFor([&] { return listener.destroyed == 1; }));

  // Kept alive, it outlives its last connection; pruned, it goes 1000 ms after that.
  cricket::UDPPort* port = nullptr;
  cricket::Connection* connection = nullptr;
  thread->Invoke([&] {
    port = new cricket::UDPPort(thread.get(), &factory, &network, 0, 0);
    port->SignalPortDestroyed.connect(&listener, &Listener::OnDestroyed);
    ASSERT_TRUE(port->Init());
    port->PrepareAddress();
    port->KeepAliveUntilPruned();
    connection = port->CreateConnection(relayAt(loopback(9)));
    ASSERT_NE(connection, nullptr);
    connection->Destroy();
  });
  ASSERT_TRUE(waitFor([&] {
    bool empty = false;
    thread->Invoke([&] { empty = port->connections().empty(); });
    return empty;
  }));
  // A full idle second passes, but the port has not been pruned and stays.
  clock.Advance(std::chrono::milliseconds(1000));
  afterDue([&] { EXPECT_EQ(listener.destroyed, 1); });

  thread->Invoke([&] {
    connection = port->CreateConnection(relayAt(loopback(9)));
    port->Prune();  // a connection keeps it
  });
  afterDue([&] {
    EXPECT_EQ(listener.destroyed, 1);
    // Time zero for what follows: the connection goes and the idle second starts.
    connection->Destroy();
  });
  // A connection made within the second keeps the port through the check.
  clock.Advance(std::chrono::milliseconds(500));
  afterDue([&] { connection = port->CreateConnection(relayAt(loopback(9))); });
  clock.Advance(std::chrono::milliseconds(500));
  // At 1000 ms the first check finds the connection made at 500. Destroying it restarts the
  // second, now due to end at 2000 ms.
  afterDue([&] {
    EXPECT_EQ(listener.destroyed, 1);
    connection->Destroy();
  });
  // A check before the second is over leaves it too.
  clock.Advance(std::chrono::milliseconds(500));
  // At 1500 ms the port has been idle for 500, so this extra check must leave it.
  afterDue([&] { port->Prune(); });
  afterDue([&] { EXPECT_EQ(listener.destroyed, 1); });
  clock.Advance(std::chrono::milliseconds(499));
  afterDue([&] { EXPECT_EQ(listener.destroyed, 1); });
  clock.Advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(waitFor([&] { return listener.destroyed == 2; }));
  thread->Stop();
}

}  // namespace
