// Port allocation on scripted networks (recording sockets, virtual clock), and the transport
// channel over real loopback sockets with a test relay node.
#include "livenet/p2p/p2p_transport_channel.h"

#include <gtest/gtest.h>
#include <net/if.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "livenet/core/packet/frames/session_frame.h"
#include "livenet/core/packet/packet.h"
#include "livenet/p2p/basic_packet_socket_factory.h"
#include "livenet/p2p/basic_port_allocator.h"
#include "livenet/p2p/udp_port.h"
#include "livenet/test_tools/log_capture.h"
#include "livenet/test_tools/recording_socket.h"
#include "livenet/test_tools/relay_node.h"
#include "livenet/test_tools/scripted_networks.h"
#include "livenet/test_tools/transport_stack.h"
#include "platform/rtcbase/repeating_task.h"
#include "platform/rtcbase/virtual_clock.h"

#include <openssl/sha.h>
#include <map>
#include <mutex>

namespace {

using cricket::BasicPortAllocatorSession;
using livenet_test::LogCapture;

// Networks set by the test; a change is told on the network thread.
class ScriptedNetworks : public rtc::NetworkManagerBase {
 public:
  // The first notice is posted, so it arrives after StartUpdating has returned and the caller has
  // finished its own setup. The thread is noted from the call itself, as the manager is built on
  // the test's thread but started from the network thread.
  void StartUpdating() override {
    ++starts;
    thread = rtc::Thread::Current();
    thread->Post([this] { SignalNetworksChanged(); });
  }
  void StopUpdating() override { --starts; }
  EnumerationPermission enumeration_permission() const override { return permission; }
  // On the network thread.
  void Set(std::vector<std::unique_ptr<rtc::Network>> networks) {
    // The list holds raw pointers, so ownership leaves the unique_ptrs here and passes on with the
    // merge. The argument is empty of networks afterwards.
    rtc::NetworkList list;
    for (auto& network : networks) list.push_back(network.release());
    MergeNetworkList(std::move(list));
    // Raised in place and without asking whether the merge changed something, so listeners have
    // reacted by the time Set returns. An empty list is how the tests take every network away.
    SignalNetworksChanged();
  }
  rtc::Thread* thread = nullptr;
  int starts = 0;
  EnumerationPermission permission = ENUMERATION_ALLOWED;
};

std::unique_ptr<rtc::Network> Net(const std::string& name, uint32_t ip, int prefix,
                                  rtc::AdapterType type) {
  const rtc::IPAddress address(ip);
  auto network = std::make_unique<rtc::Network>(name, name, rtc::TruncateIP(address, prefix),
                                                prefix, type);
  network->AddIP(address);
  return network;
}

std::unique_ptr<rtc::Network> Net6(const std::string& name, int index) {
  in6_addr ip{};
  ip.s6_addr[0] = 0x20;
  ip.s6_addr[1] = 0x01;
  ip.s6_addr[2] = 0x0d;
  ip.s6_addr[3] = 0xb8;
  // The index goes into the third 16-bit group, inside the /64 prefix: index 1 gives 2001:db8:1::1
  // on 2001:db8:1::/64. Different indexes thus make different networks, not several addresses of
  // one.
  ip.s6_addr[5] = static_cast<uint8_t>(index);
  ip.s6_addr[15] = 1;
  const rtc::IPAddress address(ip);
  auto network = std::make_unique<rtc::Network>(name, name, rtc::TruncateIP(address, 64), 64,
                                                rtc::ADAPTER_TYPE_ETHERNET);
  network->AddIP(address);
  return network;
}

// Records what a session signals. The slots run on the network thread without a lock, so tests
// read the fields after the clock has settled. The stored port pointers are counted and not
// followed, because a port may delete itself after it was recorded.
struct SessionListener : sigslot::has_slots {
  void OnReady(cricket::PortAllocatorSession*, cricket::Port* port) { ready.push_back(port); }
  void OnPruned(cricket::PortAllocatorSession*, const std::vector<cricket::Port*>& ports) {
    pruned.insert(pruned.end(), ports.begin(), ports.end());
  }
  void OnRemoved(cricket::PortAllocatorSession*, const std::vector<cricket::Candidate>& c) {
    removed += c.size();
  }
  void OnDone(cricket::PortAllocatorSession*) { ++done; }
  std::vector<cricket::Port*> ready;
  std::vector<cricket::Port*> pruned;
  size_t removed = 0;
  int done = 0;
};

// Runs a real allocator and session over scripted networks and recording sockets. The session
// lives on the network thread, so it is created, queried and destroyed through Invoke, while the
// test body drives time through the virtual clock.
class AllocatorTest : public ::testing::Test {
 protected:
  AllocatorTest() : thread(rtc::Thread::Create()), allocator(&networks, &factory) {
    allocator.set_flags(cricket::kFlagDisableTcp | cricket::kFlagSkipLinkLocalNetworks);
    EXPECT_TRUE(thread->Start());
  }
  ~AllocatorTest() override {
    // The session goes on the thread it worked on, which must still be running for that. Left to
    // the member destructors, it would be destroyed on the test's thread after the stop.
    thread->Invoke([&] { session.reset(); });
    thread->Stop();
  }
  // Sets the networks, creates a session and starts it, all in one Invoke, so that no queued
  // message runs in between. The extra flags are added to the allocator's and stay there for later
  // sessions.
  void start(std::vector<std::unique_ptr<rtc::Network>> list, uint32_t extra_flags = 0) {
    thread->Invoke([&] {
      // Done before the session exists, so this change notice can't start an allocation in it.
      networks.Set(std::move(list));
      allocator.set_flags(allocator.flags() | extra_flags);
      auto made = allocator.CreateSession();
      // The allocator returns the base type. The cast relies on BasicPortAllocator making this
      // subclass, and release() passes the ownership on to the fixture.
      session.reset(static_cast<BasicPortAllocatorSession*>(made.release()));
      // The slots are connected before the start, so that an event raised during StartGettingPorts
      // is not lost.
      session->SignalPortReady.connect(&listener, &SessionListener::OnReady);
      session->SignalPortsPruned.connect(&listener, &SessionListener::OnPruned);
      session->SignalCandidatesRemoved.connect(&listener, &SessionListener::OnRemoved);
      session->SignalCandidatesAllocationDone.connect(&listener, &SessionListener::OnDone);
      session->StartGettingPorts();
    });
    // Lets the posted allocation steps run. Retry timers stay pending, as the tests move time on
    // with RunFor.
    clock.Settle();
  }
  // Copies the names on the network thread, so no port pointer leaves it. The order is that of
  // ReadyPorts, which is why callers with several ports sort the result.
  std::vector<std::string> portNetworks() {
    std::vector<std::string> names;
    thread->Invoke([&] {
      for (cricket::Port* port : session->ReadyPorts()) names.push_back(port->Network()->name());
    });
    return names;
  }

  // Declared first, so it is in place before the thread is created and is destroyed after it. The
  // factory and the networks likewise precede the allocator that points to them.
  rtc::VirtualClock clock;
  std::unique_ptr<rtc::Thread> thread;
  ScriptedNetworks networks;
  livenet_test::RecordingFactory factory;
  cricket::BasicPortAllocator allocator;
  std::unique_ptr<BasicPortAllocatorSession> session;
  SessionListener listener;
};

// Runs a table of network sets through a fresh session each and compares the names of the ports
// that come out. Every case has an ordinary eth0 beside the networks under test, so an allocator
// that made no ports at all would fail too.
TEST_F(AllocatorTest, OnePortPerUsableNetwork) {
  struct Case {
    const char* name;
    uint32_t flags;
    // A function rather than a list: the table's entries are copied from an initializer list, and
    // a vector of unique_ptrs can't be copied.
    std::function<std::vector<std::unique_ptr<rtc::Network>>()> networks;
    std::vector<std::string> ports;
  };
  const std::vector<Case> cases = {
      {"loopback ignored", 0,
       [] {
         std::vector<std::unique_ptr<rtc::Network>> n;
         n.push_back(Net("lo", 0x7F000001u, 8, rtc::ADAPTER_TYPE_LOOPBACK));
         n.push_back(Net("eth0", 0x0A000002u, 24, rtc::ADAPTER_TYPE_ETHERNET));
         return n;
       },
       {"eth0"}},
      {"link-local skipped", 0,
       [] {
         std::vector<std::unique_ptr<rtc::Network>> n;
         n.push_back(Net("eth1", 0xA9FE0102u, 16, rtc::ADAPTER_TYPE_ETHERNET));
         n.push_back(Net("eth0", 0x0A000002u, 24, rtc::ADAPTER_TYPE_ETHERNET));
         return n;
       },
       {"eth0"}},
      {"costly dropped", cricket::kFlagDisableCostlyNetworks,
       [] {
         std::vector<std::unique_ptr<rtc::Network>> n;
         n.push_back(Net("pdp_ip0", 0x0B000002u, 24, rtc::ADAPTER_TYPE_CELLULAR));
         n.push_back(Net("eth0", 0x0A000002u, 24, rtc::ADAPTER_TYPE_ETHERNET));
         return n;
       },
       {"eth0"}},
      {"IPv6 needs its flag", 0,
       [] {
         std::vector<std::unique_ptr<rtc::Network>> n;
         // The address is global, not link-local, so the absent kFlagEnableIpv6 is what keeps this
         // network out.
         n.push_back(Net6("v6a", 1));
         n.push_back(Net("eth0", 0x0A000002u, 24, rtc::ADAPTER_TYPE_ETHERNET));
         return n;
       },
       {"eth0"}},
      {"five IPv6 networks at most", cricket::kFlagEnableIpv6,
       [] {
         std::vector<std::unique_ptr<rtc::Network>> n;
         // Seven networks against the default limit of five: v60 to v64 are kept, v65 and v66
         // dropped. eth0 comes last in the list and still gets its port, so IPv4 doesn't count
         // towards the limit.
         for (int i = 0; i < 7; ++i) n.push_back(Net6("v6" + std::to_string(i), i));
         n.push_back(Net("eth0", 0x0A000002u, 24, rtc::ADAPTER_TYPE_ETHERNET));
         return n;
       },
       {"v60", "v61", "v62", "v63", "v64", "eth0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous session has to go before start() sets new networks, or it would hear the change
    // and allocate ports for them as well.
    thread->Invoke([&] { session.reset(); });
    listener.ready.clear();
    listener.done = 0;
    // start() adds flags and removes none, so without this the costly-networks flag of one case
    // would still hold in the next.
    allocator.set_flags(cricket::kFlagDisableTcp | cricket::kFlagSkipLinkLocalNetworks);
    start(c.networks(), c.flags);
    std::vector<std::string> names = portNetworks();
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = c.ports;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    // At least once, because a session may announce completion again after a further change of
    // networks.
    EXPECT_GE(listener.done, 1);
  }
}

// When the system refuses to list interfaces, the session falls back to a network bound to the any
// address. eth0 is in the manager's list, yet it must not get a port.
TEST_F(AllocatorTest, BlockedEnumerationUsesTheAnyAddressNetworks) {
  networks.permission = rtc::NetworkManager::ENUMERATION_BLOCKED;
  std::vector<std::unique_ptr<rtc::Network>> list;
  list.push_back(Net("eth0", 0x0A000002u, 24, rtc::ADAPTER_TYPE_ETHERNET));
  start(std::move(list));
  bool anyOnly = false;
  // Read from the session, not the allocator: the session sets this flag for itself when it finds
  // enumeration blocked.
  thread->Invoke([&] { anyOnly = (session->flags() & cricket::kFlagAnyAddressOnly) != 0; });
  EXPECT_TRUE(anyOnly);
  const std::vector<std::string> names = portNetworks();
  ASSERT_EQ(names.size(), 1u);  // the IPv4 any network; IPv6 needs its flag
  EXPECT_NE(names[0], "eth0");
}

// Follows one port through two failures and a success. Request 1 fails at the start, request 2
// fails at 1000 ms and request 3 succeeds at 2000 ms. Afterwards an unchanged list and then an
// empty one are announced.
TEST_F(AllocatorTest, FailedPortRetriesEverySecondAndStopsWhenItsNetworkGoes) {
  LogCapture logs;
  // Covers the first request and the first retry, so the second retry is the one that gets a
  // socket.
  factory.fail_next = 2;
  std::vector<std::unique_ptr<rtc::Network>> list;
  list.push_back(Net("eth0", 0x0A000002u, 24, rtc::ADAPTER_TYPE_ETHERNET));
  start(std::move(list));
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, ": Allocation Phase=Udp failed. Try again later."));
  EXPECT_TRUE(portNetworks().empty());
  // A networks-changed while retrying makes no second sequence.
  thread->Invoke([&] { networks.SignalNetworksChanged(); });
  clock.Settle();
  EXPECT_TRUE(logs.has(rtc::LS_WARNING, ": Allocation Phase=Udp is retrying, no need to create new one"));
  // 999 ms and then one more pin the retry to exactly 1000 ms after the failure. They also show
  // that the change notice above neither restarted the timer nor added a request.
  clock.RunFor(std::chrono::milliseconds(999));
  EXPECT_EQ(factory.requests, 1);
  clock.RunFor(std::chrono::milliseconds(1));
  EXPECT_EQ(factory.requests, 2);
  clock.RunFor(std::chrono::milliseconds(1000));
  EXPECT_EQ(factory.requests, 3);
  EXPECT_EQ(portNetworks(), std::vector<std::string>{"eth0"});
  // The two failed attempts announced no port; the listener heard of the working one alone.
  EXPECT_EQ(listener.ready.size(), 1u);

  // The same networks again: nothing new, done again.
  const int done = listener.done;
  // The signal is raised without touching the list, so the session sees eth0 served already and
  // has nothing to open.
  thread->Invoke([&] { networks.SignalNetworksChanged(); });
  clock.Settle();
  EXPECT_EQ(factory.requests, 3);
  EXPECT_GT(listener.done, done);

  // The network goes: its port is pruned and its candidate withdrawn.
  thread->Invoke([&] { networks.Set({}); });
  clock.Settle();
  EXPECT_EQ(listener.pruned.size(), 1u);
  // This counts candidates, not ports; the two are equal because a UDP port has a single local
  // candidate.
  EXPECT_EQ(listener.removed, 1u);
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "Prune 1 ports because their networks were gone"));
}

// The network disappears while its first retry is pending. Three seconds would leave room for
// three retries, and the request count must still be 1 at the end.
TEST_F(AllocatorTest, ARetryOfAVanishedNetworkDoesNotRun) {
  factory.fail_next = 1;
  std::vector<std::unique_ptr<rtc::Network>> list;
  list.push_back(Net("eth0", 0x0A000002u, 24, rtc::ADAPTER_TYPE_ETHERNET));
  start(std::move(list));
  thread->Invoke([&] { networks.Set({}); });
  clock.RunFor(std::chrono::milliseconds(3000));
  EXPECT_EQ(factory.requests, 1);
}

// A channel over scripted networks and recording sockets, on the virtual clock.
class ChannelUnitTest : public ::testing::Test {
 protected:
  // The networks are listed with the costliest first, so a channel that merely kept the manager's
  // order would fail the test on network ids. The send buffer option is set before gathering
  // starts, when there is no port to take it yet.
  ChannelUnitTest() : thread(rtc::Thread::Create()), allocator(&networks, &factory) {
    EXPECT_TRUE(thread->Start());
    thread->Invoke([&] {
      std::vector<std::unique_ptr<rtc::Network>> list;
      list.push_back(Net("pdp_ip0", 0x0B000002u, 24, rtc::ADAPTER_TYPE_CELLULAR));
      list.push_back(Net("wlan0", 0x0C000002u, 24, rtc::ADAPTER_TYPE_WIFI));
      list.push_back(Net("eth0", 0x0A000002u, 24, rtc::ADAPTER_TYPE_ETHERNET));
      networks.Set(std::move(list));
      channel = std::make_unique<cricket::P2PTransportChannel>(&allocator);
      channel->SetOption(rtc::Socket::OPT_SNDBUF, 524288);
      channel->MaybeStartGathering(cricket::kFlagDisableTcp);
    });
    clock.Settle();
  }
  ~ChannelUnitTest() override {
    // The channel is destroyed on the network thread before that thread stops, as the allocator
    // fixture does with its session.
    thread->Invoke([&] { channel.reset(); });
    thread->Stop();
  }
  // Looks a network id up by name among the active ports. The result is 0 if no such port exists,
  // so a test that needs the id should check it first.
  uint16_t idOf(const std::string& name) {
    uint16_t id = 0;
    thread->Invoke([&] {
      for (cricket::Port* port : channel->active_ports()) {
        if (port->Network()->name() == name) id = port->Network()->id();
      }
    });
    return id;
  }
  // A relay's candidate at port 9000 of `ip`, with its node id already set, so FindConnection
  // knows it without a packet from the relay. Network id and cost are 0, since these belong to the
  // local side.
  cricket::Candidate relayAt(uint32_t ip, uint64_t node) {
    cricket::Candidate c(cricket::UDP_PROTOCOL_NAME, rtc::SocketAddress(rtc::IPAddress(ip), 9000),
                         cricket::LOCAL_PORT_TYPE, 0, 0);
    c.set_node_id(node);
    return c;
  }

  rtc::VirtualClock clock;
  std::unique_ptr<rtc::Thread> thread;
  ScriptedNetworks networks;
  livenet_test::RecordingFactory factory;
  cricket::BasicPortAllocator allocator;
  std::unique_ptr<cricket::P2PTransportChannel> channel;
};

TEST_F(ChannelUnitTest, NetworkIdsByCostAndTheFirstConnectionWins) {
  const uint16_t eth = idOf("eth0");
  const uint16_t wifi = idOf("wlan0");
  const uint16_t cell = idOf("pdp_ip0");
  // 0 means the name was not found, and the comparisons below would then say nothing.
  ASSERT_TRUE(eth && wifi && cell);
  thread->Invoke([&] {
    EXPECT_EQ(channel->GetNetworkIDs(), (std::vector<uint16_t>{eth, wifi, cell}));
    // Two addresses of relay 777 on one network: the first connection serves.
    channel->AddRemoteCandidate(relayAt(0x0A000101u, 777), eth);
    channel->AddRemoteCandidate(relayAt(0x0A000102u, 777), eth);
    cricket::Connection* first = channel->FindConnection(eth, 777);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->remote_candidate().address().ipaddr().ToString(), "10.0.1.1");
    EXPECT_EQ(channel->FindConnection(wifi, 777), nullptr);
    // Relay 777 is known on eth0 but not on wlan0, so there is no connection to send through. The
    // channel doesn't switch to another network by itself.
    EXPECT_EQ(channel->SendPacket(new zkrtn::AddressReqFrame(), wifi, 777), -1);
    channel->RemoveRemoteCandidate(relayAt(0x0A000101u, 777), eth);
    // Destroying only posts: until it runs the first one still serves.
    EXPECT_EQ(channel->FindConnection(eth, 777), first);
  });
  // Runs the posted destruction. The connection then leaves its port's map and the second address
  // takes over.
  clock.Settle();
  thread->Invoke([&] {
    cricket::Connection* second = channel->FindConnection(eth, 777);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->remote_candidate().address().ipaddr().ToString(), "10.0.1.2");
    EXPECT_EQ(channel->remote_candidates().size(), 1u);
  });
}

// Adds a candidate, adds it again unchanged, then adds it with another type. Address and node stay
// the same, so there must be one connection and one remote candidate at the end.
TEST_F(ChannelUnitTest, ARemoteCandidateTwiceAndAChangedOne) {
  LogCapture logs;
  const uint16_t eth = idOf("eth0");
  thread->Invoke([&] {
    channel->AddRemoteCandidate(relayAt(0x0A000101u, 777), eth);
    channel->AddRemoteCandidate(relayAt(0x0A000101u, 777), eth);
    cricket::Candidate changed = relayAt(0x0A000101u, 777);
    // The type differs while the address does not, which makes this a change to a known candidate
    // rather than a new one.
    changed.set_type("prflx");
    channel->AddRemoteCandidate(changed, eth);
    cricket::IceTransportStats stats;
    channel->GetStats(&stats);
    EXPECT_EQ(stats.connection_infos.size(), 1u);
    EXPECT_EQ(channel->remote_candidates().size(), 1u);
  });
  // The plain repetition is passed over without this message; the changed type, checked next, is
  // the one that gets logged.
  EXPECT_EQ(logs.count("Duplicate candidate: "), 0u);
  EXPECT_TRUE(logs.has(rtc::LS_VERBOSE, "Attempt to change a remote candidate. Existing remote candidate: "));
}

// Raises the close signal by hand in three situations: on a live port, on a pruned port that still
// has a connection, and on pruned ports without one. The first gets a new socket; the others must
// not.
TEST_F(ChannelUnitTest, AClosedSocketIsResetRetriedOrRefused) {
  LogCapture logs;
  const uint16_t eth = idOf("eth0");
  cricket::Port* port = nullptr;
  rtc::AsyncPacketSocket* socket = nullptr;
  thread->Invoke([&] {
    for (cricket::Port* p : channel->active_ports()) {
      if (p->Network()->id() == eth) port = p;
    }
    socket = static_cast<cricket::UDPPort*>(port)->socket();
    // Makes the first replacement fail as well, so the port has to use its one-second retry.
    factory.fail_next = 1;
    socket->SignalClose(socket, ECONNRESET);
  });
  clock.Settle();
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, ": reset socket failed. Try again later."));
  clock.RunFor(std::chrono::milliseconds(1000));
  EXPECT_TRUE(logs.has(rtc::LS_INFO, ": UDP socket recreate success"));
  thread->Invoke([&] { EXPECT_NE(static_cast<cricket::UDPPort*>(port)->socket(), socket); });

  // Every network goes: the ports are pruned; one with a connection stays until that goes and
  // keeps its closed socket, the others are destroyed before their reset runs.
  thread->Invoke([&] {
    channel->AddRemoteCandidate(relayAt(0x0A000101u, 777), eth);
    // The sockets are collected before the networks go, because pruning takes the ports out of
    // active_ports().
    std::vector<rtc::AsyncPacketSocket*> sockets;
    for (cricket::Port* p : channel->active_ports()) {
      sockets.push_back(static_cast<cricket::UDPPort*>(p)->socket());
    }
    networks.Set({});
    // Runs in the same Invoke as the pruning. The deletion of the idle ports is only posted at
    // this point, so the sockets still exist and the resets are queued behind it.
    for (rtc::AsyncPacketSocket* s : sockets) s->SignalClose(s, ECONNRESET);
  });
  clock.Settle();
  // Three ports lose their network. eth0's has a connection and reports being pruned; those of
  // wlan0 and pdp_ip0 are idle and already destroyed when their reset comes up.
  EXPECT_EQ(logs.count("Removed port: "), 3u);
  EXPECT_EQ(logs.count("do not reset socket as port is pruned."), 1u);
  EXPECT_EQ(logs.count("do not reset socket as port is destroyed."), 2u);
  thread->Invoke([&] {
    EXPECT_TRUE(channel->active_ports().empty());
    EXPECT_EQ(channel->pruned_ports().size(), 1u);
    // The core answers the removed candidates: the pruned port's connections go, then the port.
    channel->RemoveAllRemoteCandidates(eth);
    channel->RemoveAllRemoteCandidates(999);  // no pruned port there
    EXPECT_TRUE(channel->remote_candidates().empty());
  });
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, " has been destroyed when remove all candidates"));
  // The port's own idle delay. Its last connection has just gone, and the check 1000 ms later
  // finds it pruned and empty, so it deletes itself and leaves pruned_ports().
  clock.RunFor(std::chrono::milliseconds(1000));
  thread->Invoke([&] { EXPECT_TRUE(channel->pruned_ports().empty()); });
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "Destroy all connections on network "));
}

TEST_F(ChannelUnitTest, OptionsReachReadyPortsOnceAndTheQualityOfAnEmptyMapIsZero) {
  const uint16_t eth = idOf("eth0");
  // Lists the send buffer values a port's socket received, in order. A repeated or missing call
  // shows up, which reading the current value would not reveal.
  const auto sndbufs = [](cricket::Port* port) {
    auto* socket = static_cast<livenet_test::RecordingSocket*>(
        static_cast<cricket::UDPPort*>(port)->socket());
    std::vector<int> values;
    for (const auto& [option, value] : socket->options) {
      if (option == rtc::Socket::OPT_SNDBUF) values.push_back(value);
    }
    return values;
  };
  thread->Invoke([&] {
    // Stored before any port existed: every port got it when it became ready.
    ASSERT_EQ(channel->active_ports().size(), 3u);
    for (cricket::Port* port : channel->active_ports()) {
      // Exactly one entry: the stored option reached the port once, although it was set before
      // gathering.
      EXPECT_EQ(sndbufs(port), std::vector<int>{524288});
    }
    // The same value again reaches no port; a new one reaches the active ports.
    EXPECT_EQ(channel->SetOption(rtc::Socket::OPT_SNDBUF, 524288), 0);
    EXPECT_EQ(channel->SetOption(rtc::Socket::OPT_SNDBUF, 65536), 0);
    for (cricket::Port* port : channel->active_ports()) {
      // The repeated 524288 left no second entry, so the history goes straight from the old value
      // to the new one.
      EXPECT_EQ(sndbufs(port), (std::vector<int>{524288, 65536}));
    }
    channel->AddRemoteCandidate(relayAt(0x0A000101u, 777), eth);
    // Lives inside the lambda; has_slots disconnects it from the channel's signal when it goes out
    // of scope.
    struct Qualities : sigslot::has_slots {
      void On(cricket::P2PTransportChannel*, uint16_t, cricket::TransportQuality q) { seen.push_back(q); }
      std::vector<cricket::TransportQuality> seen;
    } qualities;
    channel->SignalTransportQuality.connect(&qualities, &Qualities::On);
    // Maps relay 777 to one open publishing session with id 5. Carrying a session is what makes
    // the connection selected, and the empty map two lines on takes that away.
    channel->SetZkrtnRelayNodeID(eth, {{777, {{5, zkrtn::STREAM_PUBLISH, zkrtn::SESSION_CONTROL_OPEN}}}});
    EXPECT_TRUE(channel->FindConnection(eth, 777)->selected());
    channel->SetZkrtnRelayNodeID(eth, {});
    EXPECT_FALSE(channel->FindConnection(eth, 777)->selected());
    EXPECT_EQ(channel->GetTransportQuality(eth), cricket::TRANSPORT_QUALITY_UNKNOWN);
    EXPECT_TRUE(qualities.seen.empty());  // it was 0 and stays 0
  });
}

// Two selected relays on one network, one answering every ping and one falling silent: the
// network is as bad as its worst selected connection, and better again once that one is
// deselected.
TEST_F(ChannelUnitTest, NetworkQualityIsTheWorstSelectedConnection) {
  const uint16_t eth = idOf("eth0");
  struct Qualities : sigslot::has_slots {
    void On(cricket::P2PTransportChannel*, uint16_t, cricket::TransportQuality q) { seen.push_back(q); }
    std::vector<cricket::TransportQuality> seen;
  } qualities;
  // Found once and kept: the networks don't change in this test, so the port stays alive
  // throughout.
  cricket::UDPPort* port = nullptr;
  thread->Invoke([&] {
    for (cricket::Port* p : channel->active_ports()) {
      if (p->Network()->id() == eth) port = static_cast<cricket::UDPPort*>(p);
    }
    channel->SignalTransportQuality.connect(&qualities, &Qualities::On);
    channel->AddRemoteCandidate(relayAt(0x0A000101u, 777), eth);
    channel->AddRemoteCandidate(relayAt(0x0A000102u, 778), eth);
    channel->SetZkrtnRelayNodeID(
        eth, {{777, {{1, zkrtn::STREAM_PUBLISH, zkrtn::SESSION_CONTROL_OPEN}}},
              {778, {{2, zkrtn::STREAM_PUBLISH, zkrtn::SESSION_CONTROL_OPEN}}}});
  });
  // Kept across the steps, so each recorded datagram is looked at once. Unanswered pings are
  // passed as well and don't get a late answer.
  size_t read = 0;
  // 150 steps of 100 ms make 15 s of virtual time. Relay 778 answers for the first 110 steps, 11
  // s, and is silent for the last 40.
  for (int step = 0; step < 150; ++step) {
    thread->Invoke([&] {
      auto* socket = static_cast<livenet_test::RecordingSocket*>(port->socket());
      for (; read < socket->sent.size(); ++read) {
        const rtc::SocketAddress to = socket->destinations[read];
        const bool silent = to.ipaddr() == rtc::IPAddress(0x0A000102u) && step >= 110;
        zkrtn::Packet ping(1500);
        // A parse result of 0 means the datagram was not a readable packet.
        if (silent || ping.parse(socket->sent[read].data(), socket->sent[read].size()) == 0) continue;
        for (const auto& frame : ping.frames) {
          if (frame->type != zkrtn::FRAME_RTT_REQ) continue;
          const uint64_t node = to.ipaddr() == rtc::IPAddress(0x0A000101u) ? 777 : 778;
          zkrtn::Packet answer(1500);
          answer.set_connection_id(node);
          // The packet number and the timestamp of the ping go back unchanged, so the connection
          // can match the answer to its ping and measure the round trip.
          answer.set_packet_number(ping.packet_number);
          std::unique_ptr<zkrtn::BaseFrame> ack = std::make_unique<zkrtn::RttAckFrame>();
          static_cast<zkrtn::RttAckFrame&>(*ack).timestamp =
              static_cast<const zkrtn::RttReqFrame&>(*frame).timestamp;
          answer.push_frame(ack);
          // Handed straight to the connection that sent the ping, past the socket, which just
          // records.
          port->GetConnection(to)->OnReadPacket(reinterpret_cast<const char*>(answer.data()),
                                                answer.length(), 0);
        }
      }
    });
    // Pings sent during this time are answered at the start of the next step, so their round trip
    // is at most 100 ms of virtual time.
    clock.RunFor(std::chrono::milliseconds(100));
  }
  thread->Invoke([&] {
    // Both connections are read before the network's value, to show that the DISCONNECTED below
    // comes from 778 while 777 is still fine.
    const cricket::TransportQuality good = channel->FindConnection(eth, 777)->transport_quality();
    const cricket::TransportQuality bad = channel->FindConnection(eth, 778)->transport_quality();
    EXPECT_EQ(good, cricket::TRANSPORT_QUALITY_GREAT);
    // Four silent seconds: three whole groups lost among the newest ten.
    EXPECT_EQ(bad, cricket::TRANSPORT_QUALITY_DISCONNECTED);
    EXPECT_EQ(channel->GetTransportQuality(eth), cricket::TRANSPORT_QUALITY_DISCONNECTED);
    ASSERT_FALSE(qualities.seen.empty());
    EXPECT_EQ(qualities.seen.back(), cricket::TRANSPORT_QUALITY_DISCONNECTED);
    // 778 carries nothing any more: deselected, so it no longer counts.
    channel->SetZkrtnRelayNodeID(eth, {{777, {{1, zkrtn::STREAM_PUBLISH, zkrtn::SESSION_CONTROL_OPEN}}}});
    // Changes within the same Invoke, so deselecting recomputes the quality at once instead of
    // waiting for the next ping.
    EXPECT_EQ(channel->GetTransportQuality(eth), cricket::TRANSPORT_QUALITY_GREAT);
    EXPECT_EQ(qualities.seen.back(), cricket::TRANSPORT_QUALITY_GREAT);
  });
}

// True as soon as `done` holds once: conditions over counters of other
// threads may hold for a moment only.
bool waitFor(const std::function<bool()>& done, int seconds = 20) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // The condition is tested before the deadline, so it runs at least once even with a limit of
  // zero seconds. It is called on the test's own thread, which is why conditions that touch a
  // channel go through Invoke.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Returns the 32 raw digest bytes, not hex text. They serve for comparison, so the tests need not
// keep received payloads.
std::string Sha256(const uint8_t* data, size_t size) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(data, size, digest);
  return std::string(reinterpret_cast<const char*>(digest), sizeof(digest));
}

// One client stack as the core builds it, with what it hears; the networks are scripted, the
// sockets real.
struct Stack : sigslot::has_slots {
  explicit Stack(uint64_t node_id,
                 std::unique_ptr<rtc::NetworkManager> networks = std::make_unique<ScriptedNetworks>(),
                 bool any_address_only = true)
      : node_id(node_id),
        stack(any_address_only, std::move(networks),
              [this](cricket::P2PTransportChannel* channel) {
                // Connected while the stack is being built, so that gathering can't finish
                // unheard. The slots may therefore run before the constructor of Stack has
                // returned.
                channel->SignalCandidatesAllocationDone.connect(this, &Stack::OnDone);
                channel->SignalCandidateGathered.connect(this, &Stack::OnCandidate);
                channel->SignalReadPacket.connect(this, &Stack::OnRead);
              }),
        thread(stack.thread()) {}
  void OnDone(cricket::P2PTransportChannel*, const std::vector<cricket::Candidate>& c) {
    // The slots run on the network thread while the test reads from its own, so both sides take
    // the mutex.
    std::lock_guard<std::mutex> lock(mutex);
    gathered = c;
    ++done;
  }
  void OnCandidate(cricket::P2PTransportChannel*, const cricket::Candidate& c) {
    std::lock_guard<std::mutex> lock(mutex);
    candidates.push_back(c);
  }
  void OnRead(cricket::P2PTransportChannel*, uint16_t, uint64_t session, uint64_t offset,
              const uint8_t* data, size_t size, int64_t) {
    std::lock_guard<std::mutex> lock(mutex);
    ++reads;
    last_session = session;
    // Keyed by stream offset. A frame delivered twice raises `reads` but adds no entry, so
    // comparing the two numbers reveals duplicates.
    digests[offset] = Sha256(data, size);
  }
  cricket::P2PTransportChannel* channel() const { return stack.channel(); }
  // The id of the first network, or 0 when there is none. It is also called from code already
  // running on the network thread, so it relies on a nested Invoke running in place.
  uint16_t network() {
    uint16_t id = 0;
    thread->Invoke([&] {
      const std::vector<uint16_t> ids = channel()->GetNetworkIDs();
      if (!ids.empty()) id = ids[0];
    });
    return id;
  }
  // The connection belongs to the network thread. Callers on the test's thread use the result as a
  // null check and look it up again inside Invoke before they follow it.
  cricket::Connection* connection(uint64_t relay) {
    cricket::Connection* found = nullptr;
    const uint16_t id = network();
    thread->Invoke([&] { found = channel()->FindConnection(id, relay); });
    return found;
  }

  uint64_t node_id;
  std::mutex mutex;
  std::vector<cricket::Candidate> gathered;
  std::vector<cricket::Candidate> candidates;
  std::map<uint64_t, std::string> digests;
  uint64_t last_session = 0;
  int done = 0;
  size_t reads = 0;
  // Last: it reports into the members above from its first moment.
  livenet_test::TransportStack stack;
  // Declared after `stack`, since members are initialized in order of declaration and this one
  // asks the finished stack for its thread.
  rtc::Thread* thread;
};

// Runs client stacks against a relay node on its own thread, over real loopback sockets. Time is
// real here, so the tests wait for conditions with waitFor instead of moving a clock.
class ChannelTest : public ::testing::Test {
 protected:
  ChannelTest() : thread(rtc::Thread::CreateWithSocketServer()) {
    EXPECT_TRUE(thread->Start());
    thread->Invoke([&] { relay = std::make_unique<livenet_test::RelayNode>(thread.get(), kRelay, 7); });
  }
  ~ChannelTest() override {
    // The clients go first, while the relay they talk to still exists. The relay is then destroyed
    // on its own thread, before that stops.
    a.reset();
    b.reset();
    thread->Invoke([&] { relay.reset(); });
    thread->Stop();
  }
  // Builds a client and brings it to the point where it knows the relay's address. It waits for
  // allocation to finish, because the network id needed below comes from a port that is ready.
  std::unique_ptr<Stack> gather(uint64_t node_id, std::unique_ptr<rtc::NetworkManager> networks =
                                                      std::make_unique<ScriptedNetworks>(),
                                bool any_address_only = true) {
    auto stack = std::make_unique<Stack>(node_id, std::move(networks), any_address_only);
    Stack* s = stack.get();
    EXPECT_TRUE(waitFor([s] {
      std::lock_guard<std::mutex> lock(s->mutex);
      return s->done > 0;
    }));
    const uint16_t id = stack->network();
    s->thread->Invoke([&] {
      // Set ahead of the candidate, so the connection made for the relay starts out with the
      // client's node id.
      s->channel()->SetZkrtnLocalNodeID(id, node_id);
      // Carries no node id, unlike the candidates of the unit tests: which relay answers at this
      // address is learned from its packets.
      cricket::Candidate candidate(cricket::UDP_PROTOCOL_NAME, relay->address(),
                                   cricket::LOCAL_PORT_TYPE, 0, 0);
      s->channel()->AddRemoteCandidate(candidate, id);
      s->channel()->AddRemoteCandidate(candidate, id);  // once is enough
    });
    return stack;
  }

  static constexpr uint64_t kRelay = 777;
  std::unique_ptr<rtc::Thread> thread;
  std::unique_ptr<livenet_test::RelayNode> relay;
  std::unique_ptr<Stack> a;
  std::unique_ptr<Stack> b;
};

// eth7 (127.0.0.2: loopback's range under another name) comes back on a new interface: the
// monitor tells the manager at once, the port replaces its socket, and the relay (127.0.0.1)
// hears the connection from the new one, which the manager bound to eth7 as the first.
TEST_F(ChannelTest, APortFollowsItsNetworkToANewInterface) {
  LogCapture logs;
  auto interfaces = std::make_unique<livenet_test::ScriptedInterfaces>();
  auto probe = std::make_unique<livenet_test::ScriptedProbe>();
  auto monitor = std::make_unique<livenet_test::ScriptedMonitor>();
  // Plain pointers are kept because the objects themselves move into the network manager. They
  // stay valid as long as `a` does, and are used on its network thread once it runs.
  livenet_test::ScriptedInterfaces* list = interfaces.get();
  livenet_test::ScriptedMonitor* notices = monitor.get();
  rtc::InterfaceEntry eth7;
  eth7.name = "eth7";
  eth7.index = 7;
  eth7.flags = IFF_UP | IFF_RUNNING;
  eth7.family = AF_INET;
  eth7.address = rtc::IPAddress(0x7F000002u);
  eth7.mask = rtc::IPAddress(0xFF000000u);
  list->entries = {eth7};
  // The probe names the same address as the default route, so that the manager sees eth7 as the
  // network in use.
  probe->next = {rtc::DefaultRouteProbe::PROBE_OK, rtc::IPAddress(0x7F000002u), 0};
  a = gather(42,
             std::make_unique<rtc::BasicNetworkManager>(std::move(interfaces), std::move(probe),
                                                        std::move(monitor)),
             false);
  // Looks the connection up anew on each call, because it may not exist yet or may still lack the
  // relay's node id; both count as not writable.
  const auto writable = [&] {
    bool up = false;
    a->thread->Invoke([&] {
      cricket::Connection* c = a->channel()->FindConnection(a->network(), kRelay);
      up = c && c->write_state() == cricket::Connection::STATE_WRITABLE;
    });
    return up;
  };
  ASSERT_TRUE(waitFor(writable));
  EXPECT_EQ(relay->client_count(), 1u);
  a->thread->Invoke([&] {
    EXPECT_EQ(notices->bound, std::vector<std::string>{"eth7"});
    // Name and address stay the same and the index goes from 7 to 8, so the port can keep its
    // network and has just the socket to replace.
    list->entries[0].index = 8;
    notices->SignalNetworksChanged();
  });
  ASSERT_TRUE(waitFor([&] { return logs.has(rtc::LS_INFO, ": UDP socket recreate success"); }));
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, ": UDP socket bound network handle changed."));
  // The relay now counts two clients, the old socket's address and the new one's, which proves
  // that packets really leave from the replacement.
  ASSERT_TRUE(waitFor([&] { return relay->client_count() == 2u; }));
  ASSERT_TRUE(waitFor(writable));
  a->thread->Invoke(
      [&] { EXPECT_EQ(notices->bound, (std::vector<std::string>{"eth7", "eth7"})); });
}

TEST_F(ChannelTest, GathersOnTheAnyAddressNetworkAndLearnsTheRelay) {
  LogCapture logs;
  a = gather(42);
  {
    std::lock_guard<std::mutex> lock(a->mutex);
    ASSERT_EQ(a->gathered.size(), 1u);
    EXPECT_TRUE(rtc::IPIsAny(a->gathered[0].address().ipaddr()));
  }
  // The relay's first packet names it.
  ASSERT_TRUE(waitFor([&] { return a->connection(kRelay) != nullptr; }));
  EXPECT_TRUE(logs.has(rtc::LS_INFO, ": update peer node id, connection id "));
  // Knowing the relay is not enough: the connection becomes writable after pings have been
  // answered, so this is a separate wait.
  ASSERT_TRUE(waitFor([&] {
    bool writable = false;
    a->thread->Invoke([&] {
      writable = a->channel()->FindConnection(a->network(), kRelay)->write_state() ==
                 cricket::Connection::STATE_WRITABLE;
    });
    return writable;
  }));
  // The outer address as the relay sees it, gathered as a learned candidate.
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard<std::mutex> lock(a->mutex);
    return std::any_of(a->candidates.begin(), a->candidates.end(),
                       [](const cricket::Candidate& c) { return c.type() == "prflx"; });
  }));
  // The relay's own pings are answered.
  ASSERT_TRUE(waitFor([&] { return relay->counters().ping_answers > 0; }));
  a->thread->Invoke([&] {
    const uint16_t id = a->network();
    EXPECT_EQ(a->channel()->GetPrflxCandidates(id).size(), 1u);
    // The socket is bound to the any address, but the relay sees packets coming from loopback, and
    // that outer address is what comes back.
    EXPECT_EQ(a->channel()->GetPrflxCandidates(id)[0].address().ipaddr().ToString(), "127.0.0.1");
    // One connection for the doubled candidate; none to another relay or network.
    cricket::IceTransportStats stats;
    EXPECT_TRUE(a->channel()->GetStats(&stats));
    EXPECT_EQ(stats.connection_infos.size(), 1u);
    // Relay 778 is unknown on this network, and id + 1 is a network without a port; both fail with
    // -1.
    EXPECT_EQ(a->channel()->SendPacket(new zkrtn::AddressReqFrame(), id, 778), -1);
    EXPECT_EQ(a->channel()->SendPacket(new zkrtn::AddressReqFrame(), id + 1, kRelay), -1);
    // An empty relay map unselects; with nothing selected the quality is 0.
    a->channel()->SetZkrtnRelayNodeID(id, {});
    EXPECT_FALSE(a->channel()->FindConnection(id, kRelay)->selected());
    EXPECT_EQ(a->channel()->GetTransportQuality(id), cricket::TRANSPORT_QUALITY_UNKNOWN);
  });
}

// A publishes on context 7, B subscribes; 10,000 frames of 1 to 1338 bytes go through the relay
// under 10 % loss, 30 ± 10 ms delay and the reordering that jitter makes.
TEST_F(ChannelTest, SessionFramesReachTheSubscriberThroughALossyRelay) {
  LogCapture logs;
  a = gather(42);
  b = gather(43);
  ASSERT_TRUE(waitFor([&] { return a->connection(kRelay) && b->connection(kRelay); }));
  // The context sits in the upper 32 bits and the lower ones tell the two sessions apart: context
  // 7 gives 30064771073 for the publisher and 30064771074 for the subscriber.
  const uint64_t published = (uint64_t{7} << 32) | 1;
  const uint64_t subscribed = (uint64_t{7} << 32) | 2;
  a->thread->Invoke([&] {
    a->channel()->SetZkrtnRelayNodeID(
        a->network(), {{kRelay, {{published, zkrtn::STREAM_PUBLISH, zkrtn::SESSION_CONTROL_OPEN}}}});
  });
  b->thread->Invoke([&] {
    b->channel()->SetZkrtnRelayNodeID(
        b->network(),
        {{kRelay, {{subscribed, zkrtn::STREAM_SUBSCRIBE, zkrtn::SESSION_CONTROL_OPEN}}}});
  });
  // One message from each client. Waiting for both keeps the session setup out of the lossy phase,
  // where frames sent early could be lost for another reason.
  ASSERT_TRUE(waitFor([&] { return logs.count("inband control: all synced!") >= 2; }));

  livenet_test::RelayNode::Impairment in;
  in.drop = 0.10;
  in.delay_ms = 30;
  in.jitter_ms = 10;
  // Just the first direction is impaired, so loss and delay are applied once to a frame on its way
  // through the relay.
  thread->Invoke([&] { relay->set_impairment(in, {}); });

  constexpr int kFrames = 10000;
  std::map<uint64_t, std::string> sent;
  std::vector<std::vector<uint8_t>> payloads(kFrames);
  uint64_t offset = 0;
  // The fixed seed repeats the same payloads on every run with the same library, so a failure can
  // be reproduced.
  std::mt19937 random(3);
  std::vector<uint64_t> offsets(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    payloads[i].resize(std::uniform_int_distribution<int>(1, 1338)(random));
    for (uint8_t& byte : payloads[i]) byte = static_cast<uint8_t>(random());
    // Offsets are running sums of the sizes: frames of 100 and 50 bytes start at 0 and 100, and
    // the next at 150. No frame is empty, so every offset is unique and can serve as the key.
    offsets[i] = offset;
    sent[offset] = Sha256(payloads[i].data(), payloads[i].size());
    offset += payloads[i].size();
  }
  // Atomic because the sender advances it on the network thread while the test's thread polls it.
  std::atomic<int> next{0};
  rtc::RepeatingTaskHandle sender;
  a->thread->Invoke([&] {
    sender = rtc::RepeatingTaskHandle::Start(a->thread, [&] {
      const uint16_t id = a->network();
      // Twenty frames every 10 ms spread the 10,000 over 500 rounds, about 5 s, rather than one
      // burst that could overrun the socket buffers.
      for (int k = 0; k < 20 && next < kFrames; ++k, ++next) {
        const auto& payload = payloads[next];
        auto frame = zkrtn::SessionFrame::init(zkrtn::FRAME_SESSION_UP, offsets[next], published,
                                               payload.data(), static_cast<uint16_t>(payload.size()));
        EXPECT_EQ(a->channel()->SendPacket(frame.release(), id, kRelay), 0);
      }
      // The returned value is the delay until the next round. The task would go on for good, doing
      // nothing once the frames are out.
      return rtc::TimeDelta(std::chrono::milliseconds(10));
    });
  });
  ASSERT_TRUE(waitFor([&] { return next == kFrames; }, 60));
  // Stopped on the thread it runs on, before the locals it captured by reference go out of scope.
  a->thread->Invoke([&] { sender.Stop(); });
  const auto& counters = relay->counters();
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard<std::mutex> lock(b->mutex);
    // Done, not in: the relay counts a frame in before it forwards it.
    return counters.session_frames_done + counters.session_frames_dropped_in == kFrames &&
           b->reads == counters.forwarded;
  }, 60));
  {
    std::lock_guard<std::mutex> lock(b->mutex);
    // The subscriber sees its own session id, not the publisher's: the relay passes frames on
    // under the id of the receiving side.
    EXPECT_EQ(b->last_session, subscribed);
    EXPECT_EQ(b->digests.size(), b->reads);
    for (const auto& [at, digest] : b->digests) {
      // The offsets arrive unchanged, so each received frame can be compared with the one sent at
      // that place, in whatever order they came.
      ASSERT_EQ(sent.count(at), 1u);
      EXPECT_EQ(sent[at], digest) << at;
    }
    // Ten percent loss leaves about 9000 of 10,000 frames; the bounds are 8500 and 9500. The lower
    // one catches extra loss, the upper one an impairment that was not applied.
    EXPECT_GT(b->reads, kFrames * 85 / 100);
    EXPECT_LT(b->reads, kFrames * 95 / 100);
  }
  // Selected: 90 ms pings, whose answers give the path's RTT and whose feedback the loss.
  ASSERT_TRUE(waitFor([&] {
    cricket::TransportQuality quality = cricket::TRANSPORT_QUALITY_UNKNOWN;
    int samples = 0;
    a->thread->Invoke([&] {
      quality = a->channel()->GetTransportQuality(a->network());
      samples = a->channel()->FindConnection(a->network(), kRelay)->send_lost().samples;
    });
    // Enough sampled pings for the loss to say something.
    return quality != cricket::TRANSPORT_QUALITY_UNKNOWN && samples >= 150;
  }, 60));
  a->thread->Invoke([&] {
    cricket::Connection* connection = a->channel()->FindConnection(a->network(), kRelay);
    // The relay delays one direction by 20 to 40 ms. The bounds leave room below for timer
    // rounding and above for a busy machine.
    EXPECT_GE(connection->rtt(), 15);
    EXPECT_LE(connection->rtt(), 60);
    // Wide bounds around 10 percent, since as few as 150 samples can stand behind the figure and
    // chance moves it by several points.
    EXPECT_GE(connection->send_lost().lost_percent, 3);
    EXPECT_LE(connection->send_lost().lost_percent, 25);
  });
}

}  // namespace
