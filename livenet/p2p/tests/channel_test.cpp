// Port allocation on scripted networks (recording sockets, virtual clock), and the transport
// channel over real loopback sockets with a test relay node.
#include "livenet/p2p/p2p_transport_channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "livenet/core/packet/frames/session_frame.h"
#include "livenet/p2p/basic_packet_socket_factory.h"
#include "livenet/p2p/basic_port_allocator.h"
#include "livenet/test_tools/log_capture.h"
#include "livenet/test_tools/recording_socket.h"
#include "livenet/test_tools/relay_node.h"
#include "platform/rtcbase/virtual_clock.h"

namespace {

using cricket::BasicPortAllocatorSession;
using livenet_test::LogCapture;

// Networks set by the test; a change is told on the network thread.
class ScriptedNetworks : public rtc::NetworkManagerBase {
 public:
  void StartUpdating() override {
    ++starts;
    thread = rtc::Thread::Current();
    thread->Post([this] { SignalNetworksChanged(); });
  }
  void StopUpdating() override { --starts; }
  EnumerationPermission enumeration_permission() const override { return permission; }
  // On the network thread.
  void Set(std::vector<std::unique_ptr<rtc::Network>> networks) {
    rtc::NetworkList list;
    for (auto& network : networks) list.push_back(network.release());
    MergeNetworkList(std::move(list));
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
  ip.s6_addr[5] = static_cast<uint8_t>(index);
  ip.s6_addr[15] = 1;
  const rtc::IPAddress address(ip);
  auto network = std::make_unique<rtc::Network>(name, name, rtc::TruncateIP(address, 64), 64,
                                                rtc::ADAPTER_TYPE_ETHERNET);
  network->AddIP(address);
  return network;
}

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

class AllocatorTest : public ::testing::Test {
 protected:
  AllocatorTest() : thread(rtc::Thread::Create()), allocator(&networks, &factory) {
    allocator.set_flags(cricket::kFlagDisableTcp | cricket::kFlagSkipLinkLocalNetworks);
    EXPECT_TRUE(thread->Start());
  }
  ~AllocatorTest() override {
    thread->Invoke([&] { session.reset(); });
    thread->Stop();
  }
  void start(std::vector<std::unique_ptr<rtc::Network>> list, uint32_t extra_flags = 0) {
    thread->Invoke([&] {
      networks.Set(std::move(list));
      allocator.set_flags(allocator.flags() | extra_flags);
      auto made = allocator.CreateSession();
      session.reset(static_cast<BasicPortAllocatorSession*>(made.release()));
      session->SignalPortReady.connect(&listener, &SessionListener::OnReady);
      session->SignalPortsPruned.connect(&listener, &SessionListener::OnPruned);
      session->SignalCandidatesRemoved.connect(&listener, &SessionListener::OnRemoved);
      session->SignalCandidatesAllocationDone.connect(&listener, &SessionListener::OnDone);
      session->StartGettingPorts();
    });
    clock.Settle();
  }
  std::vector<std::string> portNetworks() {
    std::vector<std::string> names;
    thread->Invoke([&] {
      for (cricket::Port* port : session->ReadyPorts()) names.push_back(port->Network()->name());
    });
    return names;
  }

  rtc::VirtualClock clock;
  std::unique_ptr<rtc::Thread> thread;
  ScriptedNetworks networks;
  livenet_test::RecordingFactory factory;
  cricket::BasicPortAllocator allocator;
  std::unique_ptr<BasicPortAllocatorSession> session;
  SessionListener listener;
};

TEST_F(AllocatorTest, OnePortPerUsableNetwork) {
  struct Case {
    const char* name;
    uint32_t flags;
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
         n.push_back(Net6("v6a", 1));
         n.push_back(Net("eth0", 0x0A000002u, 24, rtc::ADAPTER_TYPE_ETHERNET));
         return n;
       },
       {"eth0"}},
      {"five IPv6 networks at most", cricket::kFlagEnableIpv6,
       [] {
         std::vector<std::unique_ptr<rtc::Network>> n;
         for (int i = 0; i < 7; ++i) n.push_back(Net6("v6" + std::to_string(i), i));
         n.push_back(Net("eth0", 0x0A000002u, 24, rtc::ADAPTER_TYPE_ETHERNET));
         return n;
       },
       {"v60", "v61", "v62", "v63", "v64", "eth0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    thread->Invoke([&] { session.reset(); });
    listener.ready.clear();
    listener.done = 0;
    allocator.set_flags(cricket::kFlagDisableTcp | cricket::kFlagSkipLinkLocalNetworks);
    start(c.networks(), c.flags);
    std::vector<std::string> names = portNetworks();
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = c.ports;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_GE(listener.done, 1);
  }
}

TEST_F(AllocatorTest, BlockedEnumerationUsesTheAnyAddressNetworks) {
  networks.permission = rtc::NetworkManager::ENUMERATION_BLOCKED;
  std::vector<std::unique_ptr<rtc::Network>> list;
  list.push_back(Net("eth0", 0x0A000002u, 24, rtc::ADAPTER_TYPE_ETHERNET));
  start(std::move(list));
  bool anyOnly = false;
  thread->Invoke([&] { anyOnly = (session->flags() & cricket::kFlagAnyAddressOnly) != 0; });
  EXPECT_TRUE(anyOnly);
  const std::vector<std::string> names = portNetworks();
  ASSERT_EQ(names.size(), 1u);  // the IPv4 any network; IPv6 needs its flag
  EXPECT_NE(names[0], "eth0");
}

TEST_F(AllocatorTest, FailedPortRetriesEverySecondAndStopsWhenItsNetworkGoes) {
  LogCapture logs;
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
  clock.RunFor(std::chrono::milliseconds(999));
  EXPECT_EQ(factory.requests, 1);
  clock.RunFor(std::chrono::milliseconds(1));
  EXPECT_EQ(factory.requests, 2);
  clock.RunFor(std::chrono::milliseconds(1000));
  EXPECT_EQ(factory.requests, 3);
  EXPECT_EQ(portNetworks(), std::vector<std::string>{"eth0"});
  EXPECT_EQ(listener.ready.size(), 1u);

  // The same networks again: nothing new, done again.
  const int done = listener.done;
  thread->Invoke([&] { networks.SignalNetworksChanged(); });
  clock.Settle();
  EXPECT_EQ(factory.requests, 3);
  EXPECT_GT(listener.done, done);

  // The network goes: its port is pruned and its candidate withdrawn.
  thread->Invoke([&] { networks.Set({}); });
  clock.Settle();
  EXPECT_EQ(listener.pruned.size(), 1u);
  EXPECT_EQ(listener.removed, 1u);
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "Prune 1 ports because their networks were gone"));
}

TEST_F(AllocatorTest, ARetryOfAVanishedNetworkDoesNotRun) {
  factory.fail_next = 1;
  std::vector<std::unique_ptr<rtc::Network>> list;
  list.push_back(Net("eth0", 0x0A000002u, 24, rtc::ADAPTER_TYPE_ETHERNET));
  start(std::move(list));
  thread->Invoke([&] { networks.Set({}); });
  clock.RunFor(std::chrono::milliseconds(3000));
  EXPECT_EQ(factory.requests, 1);
}

}  // namespace
