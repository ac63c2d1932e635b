/*
 * Feeds scripted interface lists and route-probe results into BasicNetworkManager and checks the
 * networks it builds, the signals it sends, their order and its log lines. The fixture's tests run
 * on no rtc thread, so each one sets the entries and the probe result and then calls
 * UpdateNetworksOnce itself. The threaded tests let the manager post its own updates, move time
 * with a virtual clock and touch the manager through Invoke. The last two tests work on real
 * interfaces, one of them in a private network namespace.
 */
#include "livenet/rtc_base/network.h"

#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "livenet/test_tools/log_capture.h"
#include "livenet/test_tools/scripted_networks.h"
#include "platform/rtcbase/tests/wait_for.h"
#include "platform/rtcbase/virtual_clock.h"

namespace rtc {
namespace {

using livenet_test::LogCapture;

// Both flags are needed for an entry to be kept: eth8 below has IFF_UP alone and gets no network.
constexpr unsigned kUp = IFF_UP | IFF_RUNNING;

// EXPECT_TRUE and not ASSERT_TRUE, because ASSERT can only be used in functions that return void.
// A text that does not parse fails the test but still hands back an address.
IPAddress ip(const std::string& text) {
  IPAddress out;
  EXPECT_TRUE(IPFromString(text, &out)) << text;
  return out;
}

// Takes 0 to 32 bits. Zero is a case of its own because shifting a 32-bit value by 32 is
// undefined. For 24 bits, ~0u << 8 gives 0xFFFFFF00, which is 255.255.255.0.
IPAddress v4Mask(int bits) { return IPAddress(bits == 0 ? 0u : ~0u << (32 - bits)); }

IPAddress v6Mask(int bits) {
  in6_addr mask{};
  for (int i = 0; i < 16; ++i) {
    // How many of this byte's bits belong to the prefix: with 64 bits, bytes 0 to 7 get 8 and the
    // others are clamped to 0.
    const int keep = std::clamp(bits - i * 8, 0, 8);
    // The cast keeps the low byte of the shifted value: keep 8 gives 0xFF, keep 0 gives 0x00, and
    // keep 3 gives 0x1FE0, which is cut to 0xE0.
    mask.s6_addr[i] = static_cast<uint8_t>(0xFF00 >> keep);
  }
  return IPAddress(mask);
}

// The interface index keeps its default here, so a test that depends on handles has to set it on
// the returned entry.
InterfaceEntry v4(const std::string& name, const std::string& address, int bits,
                  unsigned flags = kUp) {
  InterfaceEntry entry;
  entry.name = name;
  entry.flags = flags;
  entry.family = AF_INET;
  entry.address = ip(address);
  entry.mask = v4Mask(bits);
  return entry;
}

InterfaceEntry v6(const std::string& name, const std::string& address, int bits,
                  int ipv6_flags = IPV6_ADDRESS_FLAG_NONE) {
  InterfaceEntry entry;
  entry.name = name;
  entry.flags = kUp;
  entry.family = AF_INET6;
  entry.address = ip(address);
  entry.mask = v6Mask(bits);
  entry.ipv6_flags = ipv6_flags;
  entry.scope_id = 3;
  return entry;
}

using livenet_test::ScriptedInterfaces;
using livenet_test::ScriptedProbe;

// All three signals write to one vector, so a test can check the order between different signals
// as well as their number.
struct Listener : sigslot::has_slots {
  void OnChanged() { events.push_back("networks"); }
  void OnFailed() { events.push_back("failed"); }
  void OnConnectivity(const IPAddress& address, uint16_t id) {
    events.push_back("connectivity " + address.ToString() + " " + std::to_string(id));
  }
  std::vector<std::string> events;
};

class NetworkManagerTest : public ::testing::Test {
 protected:
  NetworkManagerTest() {
    auto source = std::make_unique<ScriptedInterfaces>();
    auto probe = std::make_unique<ScriptedProbe>();
    // The raw pointers have to be taken before the unique_ptrs are moved into the manager on the
    // lines below.
    interfaces = source.get();
    route = probe.get();
    manager = std::make_unique<BasicNetworkManager>(std::move(source), std::move(probe));
    manager->SignalNetworksChanged.connect(&listener, &Listener::OnChanged);
    manager->SignalNetworkQueryListFailed.connect(&listener, &Listener::OnFailed);
    manager->SignalNetworkConnectivityChanged.connect(&listener, &Listener::OnConnectivity);
    // Not on a thread of ours: nothing is posted, updates are run by hand.
    manager->StartUpdating();
  }
  // The last field is the error number: 0 goes with PROBE_OK, while the failure tests put an errno
  // value there.
  void probeReturns(const std::string& address) {
    route->next = {DefaultRouteProbe::PROBE_OK, ip(address), 0};
  }
  NetworkList networks() {
    NetworkList list;
    manager->GetNetworks(&list);
    return list;
  }
  // Searches the current list only. A network whose interface has gone gives nullptr here, even
  // though the manager still keeps its object.
  Network* byName(const std::string& name) {
    NetworkList list;
    manager->GetNetworks(&list);
    for (Network* network : list) {
      if (network->name() == name) return network;
    }
    return nullptr;
  }

  // Borrowed: the manager owns the source and the probe, so both pointers are good only as long as
  // it lives.
  ScriptedInterfaces* interfaces;
  ScriptedProbe* route;
  std::unique_ptr<BasicNetworkManager> manager;
  // Declared after the manager and so destroyed before it; has_slots drops its connections then,
  // and the manager is left with no slot to call.
  Listener listener;
};

TEST_F(NetworkManagerTest, OneWifiInterface) {
  IPAddress address;
  // No update has run yet, so there is no answer. After the first one the call succeeds for both
  // families.
  EXPECT_FALSE(manager->GetDefaultLocalAddress(AF_INET, &address));
  interfaces->entries = {v4("en0", "192.168.1.20", 24)};
  probeReturns("192.168.1.20");
  manager->UpdateNetworksOnce();
  // Connectivity is told before the list. Its id, 1, is that of the network holding the address
  // the probe returned.
  EXPECT_EQ(listener.events,
            (std::vector<std::string>{"connectivity 192.168.1.20 1", "networks"}));
  ASSERT_EQ(networks().size(), 1u);
  const Network* en0 = networks()[0];
  EXPECT_EQ(en0->ToString(), "Net[en0:192.168.1.0/24:Wifi:id=1:IP=192.168.1.20]");
  EXPECT_EQ(en0->key(), "en0%192.168.1.0/24");
  EXPECT_EQ(en0->preference(), 127);
  EXPECT_EQ(en0->GetNetworkCost(), 10);
  EXPECT_EQ(en0->default_local_address_provider(), manager.get());
  ASSERT_TRUE(manager->GetDefaultLocalAddress(AF_INET, &address));
  EXPECT_EQ(address.ToString(), "192.168.1.20");
  // There is no IPv6 address, yet the call succeeds and gives the wildcard, so a true result does
  // not mean that a real address was found.
  ASSERT_TRUE(manager->GetDefaultLocalAddress(AF_INET6, &address));
  EXPECT_EQ(address.ToString(), "::");

  // The same again changes nothing and tells nobody.
  manager->UpdateNetworksOnce();
  EXPECT_EQ(listener.events.size(), 2u);
  // Compares pointers: an unchanged interface keeps its Network object instead of getting an equal
  // new one.
  EXPECT_EQ(networks()[0], en0);
}

TEST_F(NetworkManagerTest, TypesCostsAndIgnoredInterfaces) {
  // The kept table below holds the near misses: bridge1 and ap2 get a network while bridge0,
  // bridge100, ap1 and ap10 do not, so the stem of a name is not enough to rule it out.
  const char* ignored[] = {"vmnet8", "vnic0", "vboxnet0", "bridge0", "bridge100",
                           "awdl0",  "llw0",  "ap1",      "ap10",    "p2p0"};
  uint32_t host = 1;
  for (const char* name : ignored) {
    interfaces->entries.push_back(v4(name, "10.0.0." + std::to_string(host++), 24));
  }
  // lo0 is listed without the loopback flag, so its name has to rule it out. eth5 is the reverse
  // case, with a wired name and the flag set.
  interfaces->entries.push_back(v4("lo0", "10.1.0.1", 8));
  interfaces->entries.push_back(v4("eth5", "10.2.0.1", 16, kUp | IFF_LOOPBACK));
  interfaces->entries.push_back(v4("eth7", "0.1.2.3", 8));
  interfaces->entries.push_back(v4("eth8", "10.3.0.1", 16, IFF_UP));  // not running
  InterfaceEntry noMask = v4("eth9", "10.4.0.1", 16);
  // v4() has filled in a mask, but has_mask decides: without it the entry is dropped.
  noMask.has_mask = false;
  interfaces->entries.push_back(noMask);
  // The expected type is a plain number, which pins the enum's values too. ethx has no digit after
  // its stem and so counts as unknown, unlike eth0. The tunnels cost 51, one more than the 50 of
  // an unknown type.
  struct Kept {
    const char* name;
    int type;
    int cost;
  } kept[] = {{"bridge1", 0, 50}, {"ap2", 0, 50},       {"eth0", 1, 0},     {"en1", 2, 10},
              {"utun3", 8, 51},   {"pdp_ip0", 4, 900}, {"ethx", 0, 50},    {"wlan0", 2, 10},
              {"tun0", 8, 51},    {"v4-wlan1", 2, 10}};
  host = 1;
  for (const auto& k : kept) {
    interfaces->entries.push_back(v4(k.name, "172.16." + std::to_string(host++) + ".9", 24));
  }
  probeReturns("172.16.3.9");
  manager->UpdateNetworksOnce();

  // Equal sizes prove that every ignored entry is absent, with no need to look each one up.
  EXPECT_EQ(networks().size(), std::size(kept));
  for (const auto& k : kept) {
    const Network* network = byName(k.name);
    ASSERT_NE(network, nullptr) << k.name;
    EXPECT_EQ(network->type(), k.type) << k.name;
    EXPECT_EQ(network->GetNetworkCost(), k.cost) << k.name;
  }
  EXPECT_NE(byName("utun3")->ToString().find(":VPN/Unknown:"), std::string::npos);
  // Unknown type sorts first, preferences run down from 127.
  EXPECT_EQ(networks()[0]->type(), 0);
  EXPECT_EQ(networks()[0]->preference(), 127);
  // Each network gets one less than the one before it, so ten networks run from 127 down to 127 -
  // 10 + 1 = 118.
  EXPECT_EQ(networks().back()->preference(), 127 - static_cast<int>(std::size(kept)) + 1);
  EXPECT_EQ(manager->default_network_id(), byName("eth0")->id());
}

TEST_F(NetworkManagerTest, IPv6AddressesAddNoNetwork) {
  // en2 has only an IPv6 address and so gets no network at all. en0 gets one from its IPv4
  // address, and its three IPv6 addresses are not added to it.
  interfaces->entries = {
      v6("en2", "2001:db8::1", 64),
      v4("en0", "192.168.1.20", 24),
      v6("en0", "fe80::1", 64),
      v6("en0", "2001:db8:1:0:211:22ff:fe33:4455", 64),
      v6("en0", "2001:db8:2::5", 64, IPV6_ADDRESS_FLAG_DEPRECATED),
  };
  manager->UpdateNetworksOnce();
  ASSERT_EQ(networks().size(), 1u);
  EXPECT_EQ(networks()[0]->name(), "en0");
  EXPECT_EQ(networks()[0]->GetIPs().size(), 1u);
}

TEST(NetworkTest, BestAddressOfAnIPv6Network) {
  Network network("en0", "en0", ip("2001:db8::"), 64, ADAPTER_TYPE_WIFI);
  EXPECT_TRUE(network.GetBestAddress().IsNil());
  // A deprecated address ranks below even a unique-local one: with these two held, fd00::1 is the
  // best.
  network.AddIP(InterfaceAddress(ip("2001:db8::1"), IPV6_ADDRESS_FLAG_DEPRECATED));
  network.AddIP(InterfaceAddress(ip("fd00::1")));
  EXPECT_EQ(network.GetBestAddress().ToString(), "fd00::1");  // the unique-local fallback
  network.AddIP(InterfaceAddress(ip("2001:db8::2")));
  // Added after the plain 2001:db8::2 and still chosen over it, so being temporary counts for more
  // than the order of adding.
  network.AddIP(InterfaceAddress(ip("2001:db8::3"), IPV6_ADDRESS_FLAG_TEMPORARY));
  network.AddIP(InterfaceAddress(ip("2001:db8::4")));
  EXPECT_EQ(network.GetBestAddress().ToString(), "2001:db8::3");  // the first temporary one

  Network four("eth0", "eth0 wired port", ip("10.0.0.0"), 8, ADAPTER_TYPE_ETHERNET);
  four.AddIP(ip("10.0.0.7"));
  four.AddIP(ip("10.0.0.8"));
  // An IPv4 network gives its first address. The id is 0 because no manager has numbered this
  // network, and the description given above is not printed.
  EXPECT_EQ(four.ToString(), "Net[eth0:10.0.0.0/8:Ethernet:id=0:IP=10.0.0.7]");
}

TEST_F(NetworkManagerTest, SeveralAddressesFallBackToTheAnyNetworks) {
  LogCapture logs;
  // A second address on one interface replaces the whole list with two wildcard networks, IPv4
  // first and then IPv6. Both have id 0.
  interfaces->entries = {v4("en0", "192.168.1.20", 24), v4("en0", "10.0.0.2", 8)};
  manager->UpdateNetworksOnce();
  NetworkList list = networks();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(logs.has(LS_WARNING, "there is multi ip interface, fallback to wildcard network"));
  EXPECT_EQ(list[0]->GetBestAddress().ToString(), "0.0.0.0");
  EXPECT_EQ(list[1]->GetBestAddress().ToString(), "::");
  for (const Network* any : list) {
    EXPECT_EQ(any->id(), 0);
    EXPECT_EQ(any->type(), ADAPTER_TYPE_ANY);
    EXPECT_EQ(any->GetNetworkCost(), 999);
    EXPECT_EQ(any->name(), "any");
  }

  // Two addresses in one prefix do the same.
  interfaces->entries = {v4("en0", "192.168.1.20", 24), v4("en0", "192.168.1.21", 24)};
  manager->UpdateNetworksOnce();
  EXPECT_EQ(networks()[0]->name(), "any");
}

TEST_F(NetworkManagerTest, ANetworkThatComesBackIsTheSameObject) {
  LogCapture logs;
  interfaces->entries = {v4("en0", "192.168.1.20", 24), v4("eth0", "10.0.0.2", 8)};
  manager->UpdateNetworksOnce();
  Network* eth0 = byName("eth0");
  ASSERT_NE(eth0, nullptr);
  const uint16_t id = eth0->id();
  // This log text has one field more than ToString, with the interface's description after its
  // name; here the two are the same.
  EXPECT_TRUE(logs.has(LS_WARNING,
                       "NIC changed:[Net[en0:en0:192.168.1.0/24:Wifi:id=1:IP=192.168.1.20],active?1]"
                       "[Net[eth0:eth0:10.0.0.0/8:Ethernet:id=2:IP=10.0.0.2],active?1]"));

  interfaces->entries = {v4("en0", "192.168.1.20", 24)};
  // Counted from here because the first update has already sent its signals. Losing eth0 must add
  // exactly one event.
  const size_t before = listener.events.size();
  manager->UpdateNetworksOnce();
  EXPECT_EQ(listener.events.size(), before + 1);
  EXPECT_EQ(byName("eth0"), nullptr);
  // eth0 has left the list, but the pointer may still be read: the manager keeps the object and
  // marks it inactive, ready for the interface's return.
  EXPECT_FALSE(eth0->active());

  interfaces->entries = {v4("en0", "192.168.1.20", 24), v4("eth0", "10.0.0.2", 8)};
  manager->UpdateNetworksOnce();
  EXPECT_EQ(listener.events.size(), before + 2);
  EXPECT_EQ(byName("eth0"), eth0);
  EXPECT_EQ(eth0->id(), id);
  EXPECT_TRUE(eth0->active());
}

TEST_F(NetworkManagerTest, IdsRunTo4094ThenStartAgain) {
  LogCapture logs;
  for (int i = 0; i < 4095; ++i) {
    // Dividing by 256 keeps each octet in range: the last, i = 4094, is 10.15.254.1. The 32-bit
    // mask gives each interface a prefix of its own.
    interfaces->entries.push_back(
        v4("eth" + std::to_string(i), "10." + std::to_string(i / 256) + "." +
                                          std::to_string(i % 256) + ".1",
           32));
  }
  manager->UpdateNetworksOnce();
  std::map<uint16_t, int> ids;
  for (const Network* network : networks()) ++ids[network->id()];
  // 4095 networks share 4094 ids: the last one starts again at 1, so id 1 is held twice. 0 is not
  // handed out.
  EXPECT_EQ(ids.size(), 4094u);
  EXPECT_EQ(ids[1], 2);
  EXPECT_EQ(ids.rbegin()->first, 4094);
  EXPECT_TRUE(logs.has(LS_ERROR, "Too many network interfaces to handle!"));
}

TEST_F(NetworkManagerTest, FailuresOfTheListAndOfTheProbe) {
  LogCapture logs;
  interfaces->fail = true;
  manager->UpdateNetworksOnce();
  // A failed read sends only the failure signal, and it does not count as the first update: the
  // next good read still tells, even with an empty list.
  EXPECT_EQ(listener.events, std::vector<std::string>{"failed"});
  EXPECT_TRUE(logs.has(LS_ERROR, "getifaddrs failed to gather interface data: -1"));

  // Nothing usable: the first update still tells.
  interfaces->fail = false;
  // ENETUNREACH is treated as plain lack of a network and is not logged, unlike EACCES further
  // down.
  route->next = {DefaultRouteProbe::PROBE_CONNECT_FAILED, IPAddress(), ENETUNREACH};
  manager->UpdateNetworksOnce();
  EXPECT_EQ(listener.events,
            (std::vector<std::string>{"failed", "connectivity 0.0.0.0 0", "networks"}));
  EXPECT_TRUE(networks().empty());
  EXPECT_FALSE(logs.has(LS_INFO, "DNS failed with"));
  IPAddress address;
  ASSERT_TRUE(manager->GetDefaultLocalAddress(AF_INET, &address));
  EXPECT_EQ(address.ToString(), "0.0.0.0");

  // A working probe, then a failing one: both are changes.
  interfaces->entries = {v4("eth0", "10.0.0.2", 8)};
  probeReturns("10.0.0.2");
  manager->UpdateNetworksOnce();
  EXPECT_EQ(manager->default_network_id(), 1);
  route->next = {DefaultRouteProbe::PROBE_CONNECT_FAILED, IPAddress(), EACCES};
  manager->UpdateNetworksOnce();
  EXPECT_TRUE(logs.has(LS_INFO, "Connect to ipv4 DNS failed with 13"));
  // The interfaces are the same as in the update before, so the changed probe result alone brings
  // both signals, connectivity first.
  EXPECT_EQ(listener.events.back(), "networks");
  EXPECT_EQ(listener.events[listener.events.size() - 2], "connectivity 0.0.0.0 0");
  route->next = {DefaultRouteProbe::PROBE_SOCKET_FAILED, IPAddress(), EMFILE};
  manager->UpdateNetworksOnce();
  EXPECT_TRUE(logs.has(LS_ERROR, "Socket creation failed"));
  EXPECT_EQ(manager->default_network_id(), 0);
}

TEST(NetworkManagerThreadTest, UpdatesEveryTwoSecondsWhileStarted) {
  VirtualClock clock;
  auto thread = Thread::Create();
  ASSERT_TRUE(thread->Start());
  auto source = std::make_unique<ScriptedInterfaces>();
  ScriptedInterfaces* interfaces = source.get();
  interfaces->entries = {v4("eth0", "10.0.0.2", 8)};
  std::unique_ptr<BasicNetworkManager> manager;
  Listener listener;
  // The manager is made, started and later destroyed inside Invoke, because its updates are posted
  // to the thread it is started on.
  thread->Invoke([&] {
    manager = std::make_unique<BasicNetworkManager>(std::move(source),
                                                    std::make_unique<ScriptedProbe>());
    manager->SignalNetworksChanged.connect(&listener, &Listener::OnChanged);
    // A second user before the first update: that update tells both.
    manager->StartUpdating();
    manager->StartUpdating();
  });
  // Lets the posted work run without moving the time, so the first update comes with no delay.
  ASSERT_TRUE(clock.Settle());
  thread->Invoke([&] {
    EXPECT_EQ(interfaces->reads, 1);
    EXPECT_EQ(listener.events, std::vector<std::string>{"networks"});
  });
  // 1999 ms brings no read and one more does, which pins the period to exactly 2000 ms.
  clock.RunFor(std::chrono::milliseconds(1999));
  thread->Invoke([&] { EXPECT_EQ(interfaces->reads, 1); });
  clock.RunFor(std::chrono::milliseconds(1));
  thread->Invoke([&] { EXPECT_EQ(interfaces->reads, 2); });

  // A user after the first update gets a notification of its own.
  thread->Invoke([&] { manager->StartUpdating(); });
  ASSERT_TRUE(clock.Settle());
  thread->Invoke([&] { EXPECT_EQ(listener.events.size(), 2u); });

  // Updates stop with the last user.
  thread->Invoke([&] {
    // Four stops for three starts: the extra one leaves the count at 0 instead of taking it below.
    manager->StopUpdating();
    manager->StopUpdating();
    manager->StopUpdating();
    manager->StopUpdating();
    EXPECT_EQ(manager->start_count(), 0);
  });
  // Five periods long, so an update that was still scheduled would show in the number of reads.
  // That number also shows that the third start only notified and read nothing.
  clock.RunFor(std::chrono::milliseconds(10000));
  thread->Invoke([&] {
    EXPECT_EQ(interfaces->reads, 2);
    manager.reset();
  });
  thread->Stop();
}

struct HandleListener : sigslot::has_slots {
  void OnHandle(const Network* network) { moved.push_back(network->name()); }
  std::vector<std::string> moved;
};

// A monitor's notice updates the list at once, outside the 2 s cycle (the clock stands
// still); a network that comes back on a new interface says so, and its ports follow.
TEST(NetworkManagerThreadTest, AMonitorsNoticeUpdatesAtOnceAndANetworkOnANewInterfaceSaysSo) {
  VirtualClock clock;
  auto thread = Thread::Create();
  ASSERT_TRUE(thread->Start());
  auto source = std::make_unique<ScriptedInterfaces>();
  auto monitor = std::make_unique<livenet_test::ScriptedMonitor>();
  ScriptedInterfaces* interfaces = source.get();
  livenet_test::ScriptedMonitor* notices = monitor.get();
  InterfaceEntry eth = v4("eth7", "127.0.0.2", 8);
  eth.index = 7;
  InterfaceEntry wlan = v4("wlan7", "127.0.0.3", 8);
  wlan.index = 9;
  interfaces->entries = {eth, wlan};
  std::unique_ptr<BasicNetworkManager> manager;
  Listener listener;
  HandleListener handles;
  thread->Invoke([&] {
    manager = std::make_unique<BasicNetworkManager>(
        std::move(source), std::make_unique<ScriptedProbe>(), std::move(monitor));
    manager->SignalNetworksChanged.connect(&listener, &Listener::OnChanged);
    manager->StartUpdating();
    EXPECT_EQ(notices->starts, 1);
  });
  ASSERT_TRUE(clock.Settle());
  thread->Invoke([&] {
    EXPECT_EQ(interfaces->reads, 1);
    NetworkList list;
    manager->GetNetworks(&list);
    ASSERT_EQ(list.size(), 2u);
    // The handle signal belongs to each Network, so it can be connected only once the first update
    // has made the objects.
    for (Network* network : list) {
      network->SignalHandleChanged.connect(&handles, &HandleListener::OnHandle);
    }
    // eth7 comes back on interface 8; a notice of nothing new changes nothing.
    interfaces->entries[0].index = 8;
    // Both notices come within one task, before the thread can run what they post, so they are
    // merged into one read.
    notices->SignalNetworksChanged();
    notices->SignalNetworksChanged();
  });
  ASSERT_TRUE(clock.Settle());
  thread->Invoke([&] {
    EXPECT_EQ(interfaces->reads, 2) << "one update for the burst, at once";
    EXPECT_EQ(handles.moved, std::vector<std::string>{"eth7"});
    // The first list and the move to a new index make two events: a changed handle alone counts as
    // a change of the list.
    EXPECT_EQ(listener.events.size(), 2u);
    notices->SignalNetworksChanged();
  });
  ASSERT_TRUE(clock.Settle());
  thread->Invoke([&] {
    EXPECT_EQ(interfaces->reads, 3);
    EXPECT_EQ(handles.moved.size(), 1u);
    EXPECT_EQ(listener.events.size(), 2u);
  });
  // The 2 s cycle runs as before.
  clock.RunFor(std::chrono::milliseconds(2000));
  thread->Invoke([&] {
    // Just one more read in 2000 ms: the notices neither started a second cycle nor moved the
    // existing one.
    EXPECT_EQ(interfaces->reads, 4);
    manager->StopUpdating();
    EXPECT_EQ(notices->stops, 1);
    // Stopped, a notice reads nothing.
    notices->SignalNetworksChanged();
  });
  ASSERT_TRUE(clock.Settle());
  thread->Invoke([&] {
    EXPECT_EQ(interfaces->reads, 4);
    manager.reset();
  });
  thread->Stop();
}

TEST_F(NetworkManagerTest, BindsASocketToTheNetworkOfItsAddressThroughTheMonitor) {
  interfaces->entries = {v4("eth0", "10.0.0.2", 8), v4("wlan0", "192.168.1.20", 24)};
  manager->UpdateNetworksOnce();
  // With no monitor there is nothing to bind through, even though the address belongs to a known
  // network.
  EXPECT_EQ(manager->BindSocketToNetwork(3, ip("10.0.0.2")), NetworkBindingResult::NOT_IMPLEMENTED);

  auto source = std::make_unique<ScriptedInterfaces>();
  source->entries = interfaces->entries;
  auto monitor = std::make_unique<livenet_test::ScriptedMonitor>();
  livenet_test::ScriptedMonitor* binder = monitor.get();
  BasicNetworkManager monitored(std::move(source), std::make_unique<ScriptedProbe>(),
                                std::move(monitor));
  monitored.StartUpdating();
  monitored.UpdateNetworksOnce();
  EXPECT_EQ(monitored.BindSocketToNetwork(3, ip("192.168.1.20")), NetworkBindingResult::SUCCESS);
  binder->result = NetworkBindingResult::FAILURE;
  EXPECT_EQ(monitored.BindSocketToNetwork(3, ip("10.0.0.2")), NetworkBindingResult::FAILURE);
  EXPECT_EQ(monitored.BindSocketToNetwork(3, ip("10.9.9.9")),
            NetworkBindingResult::ADDRESS_NOT_FOUND);
  // The failed bind did reach the monitor, while the unknown address was turned away before it.
  EXPECT_EQ(binder->bound, (std::vector<std::string>{"wlan0", "eth0"}));
}

// The system's monitor on a network namespace of the test's own: a veth pair is made,
// replaced (new interface indices under the same names) while the clock stands still, and the
// manager notices through the monitor alone. Runs where a private namespace may be made
// (root), and says why it is skipped elsewhere.
TEST(NetworkMonitorSystemTest, InterfacesReplacedInAPrivateNamespaceAreNoticedAtOnce) {
  const char* const kMakePair =
      "ip link add lv0 type veth peer name lv1 && ip addr add 10.77.0.1/24 dev lv0 && "
      "ip addr add 10.77.0.2/24 dev lv1 && ip link set lv0 up && ip link set lv1 up";
  std::string skip;
  // Namespaces belong to threads: this one moves, the threads it starts live there too, and
  // the rest of the process keeps the machine's networks.
  std::thread([&] {
    if (unshare(CLONE_NEWNET) != 0) {
      skip = std::string("no private network namespace (") + std::strerror(errno) +
             "): needs root";
      return;
    }
    // A new namespace starts with its loopback down. The shell is started from this thread and so
    // works in the same namespace.
    if (std::system((std::string("ip link set lo up && ") + kMakePair).c_str()) != 0) {
      skip = "the ip tool could not make a veth pair";
      return;
    }
    VirtualClock clock;
    auto thread = Thread::CreateWithSocketServer();
    // ASSERT leaves only this lambda. The failure is recorded, and the test goes on to the skip
    // check with an empty reason.
    ASSERT_TRUE(thread->Start());
    std::unique_ptr<BasicNetworkManager> manager;
    HandleListener handles;
    std::map<std::string, int> first_handles;
    thread->Invoke([&] {
      // Given no source, the manager reads the system's own interfaces, as lv0 and lv1 turning up
      // below shows.
      manager = std::make_unique<BasicNetworkManager>(nullptr, nullptr, CreateNetworkMonitor());
      manager->StartUpdating();
    });
    ASSERT_TRUE(clock.Settle());
    thread->Invoke([&] {
      NetworkList list;
      manager->GetNetworks(&list);
      for (Network* network : list) {
        first_handles[network->name()] = network->handle();
        network->SignalHandleChanged.connect(&handles, &HandleListener::OnHandle);
      }
      // Only the two ends of the pair: loopback is up as well but gets no network.
      ASSERT_EQ(first_handles.size(), 2u);
      EXPECT_EQ(first_handles["lv0"], static_cast<int>(if_nametoindex("lv0")));

      // The binder: a socket goes to the interface that holds its address.
      const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      EXPECT_EQ(manager->BindSocketToNetwork(fd, ip("10.77.0.1")), NetworkBindingResult::SUCCESS);
      char device[IF_NAMESIZE] = {};
      // Goes in as the size of the buffer; getsockopt puts the length of the name in its place.
      socklen_t length = sizeof device;
      EXPECT_EQ(getsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, device, &length), 0);
      EXPECT_STREQ(device, "lv0");
      EXPECT_EQ(manager->BindSocketToNetwork(fd, ip("10.99.0.1")),
                NetworkBindingResult::ADDRESS_NOT_FOUND);
      ::close(fd);
    });
    // Deleting one end of a veth pair removes the other too, so both names come back with new
    // indices.
    ASSERT_EQ(std::system((std::string("ip link del lv0 && ") + kMakePair).c_str()), 0);
    // The 2 s update cannot run on a clock that stands still: only the monitor's notices do.
    EXPECT_TRUE(testing::WaitFor([&] {
      // Copied out on the manager's thread, where the listener writes, and asked for again until
      // both ends have moved.
      size_t moved = 0;
      thread->Invoke([&] { moved = handles.moved.size(); });
      return moved >= 2;
    }));
    thread->Invoke([&] {
      // The order in which the two ends are noticed is not fixed, so the names are sorted before
      // they are compared.
      std::sort(handles.moved.begin(), handles.moved.end());
      EXPECT_EQ(handles.moved, (std::vector<std::string>{"lv0", "lv1"}));
      NetworkList list;
      manager->GetNetworks(&list);
      for (const Network* network : list) {
        EXPECT_NE(network->handle(), first_handles[network->name()]) << network->name();
        EXPECT_EQ(network->handle(), static_cast<int>(if_nametoindex(network->name().c_str())));
      }
      manager.reset();
    });
    thread->Stop();
  }).join();
  // GTEST_SKIP returns from the function it stands in, so it has to be in the test's own body. The
  // reason is therefore carried out of the thread in a string.
  if (!skip.empty()) GTEST_SKIP() << skip;
}

TEST(NetworkManagerSystemTest, ReadsThisMachine) {
  // The raw list holds at least the loopback interface, as the system names it.
  std::vector<InterfaceEntry> entries;
  // Starts at -1, so the 0 checked below must have been written by Read.
  int result = -1;
  ASSERT_TRUE(CreateSystemInterfaceListSource()->Read(&entries, &result));
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const InterfaceEntry& e) {
    return (e.flags & IFF_LOOPBACK) && e.address.ToString() == "127.0.0.1" &&
           e.mask.ToString() == "255.0.0.0";
  }));
  const auto probe = CreateSystemDefaultRouteProbe()->Probe();
  // A machine with no route may fail to connect, and that is accepted; only failing to make the
  // socket is an error.
  EXPECT_NE(probe.status, DefaultRouteProbe::PROBE_SOCKET_FAILED);
  if (probe.status == DefaultRouteProbe::PROBE_OK) EXPECT_EQ(probe.local.family(), AF_INET);

  LogCapture logs;
  BasicNetworkManager manager;
  manager.StartUpdating();
  manager.UpdateNetworksOnce();
  EXPECT_FALSE(logs.has(LS_ERROR, "getifaddrs failed"));
  NetworkList list;
  manager.GetNetworks(&list);
  for (const Network* network : list) {
    EXPECT_NE(network->type(), ADAPTER_TYPE_LOOPBACK);
    EXPECT_EQ(network->GetBestAddress().family(), AF_INET) << network->ToString();
  }
  manager.DumpNetworks();
  EXPECT_TRUE(logs.has(LS_INFO, "NetworkManager detected " + std::to_string(list.size()) +
                                    " networks:"));
}

}  // namespace
}  // namespace rtc
