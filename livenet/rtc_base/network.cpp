/*
 * Keeps a sorted list of the machine's IPv4 networks current by polling. Each update turns raw
 * interface entries into fresh Network objects, merges them by key into long-lived ones, then
 * probes the default local address and signals listeners if something changed. MergeNetworkList
 * takes ownership of the fresh objects, while callers of GetNetworks borrow pointers to objects
 * that the manager keeps until it is destroyed. Scheduled updates run as messages on the thread
 * that called StartUpdating, and no lock guards the state, so other calls belong on that thread
 * too.
 */
#include "livenet/rtc_base/network.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/rtcbase/logging.h"

namespace rtc {

namespace {

// Exclusive bound: the counter goes back to 1 on reaching it, so ids run from 1 to 4094 and 0
// stays free to mean no network.
constexpr uint16_t kMaxNetworkId = 4095;
constexpr int kHighestPreference = 127;
// The public resolver whose route the probe asks for.
constexpr uint32_t kPublicIPv4Resolver = 0x08080808;  // 8.8.8.8
constexpr uint16_t kDnsPort = 53;

// Unique local addresses are fc00::/7. The mask drops the lowest bit of the first byte, so both
// 0xFC and 0xFD match.
bool IsULA(const IPAddress& ip) {
  return ip.family() == AF_INET6 && (ip.ipv6_address().s6_addr[0] & 0xFE) == 0xFC;
}

// Type from the interface name: a known stem followed by nothing but decimal digits.
AdapterType TypeFromName(const std::string& name) {
  static const std::pair<const char*, AdapterType> kStems[] = {
      {"lo", ADAPTER_TYPE_LOOPBACK},  {"eth", ADAPTER_TYPE_ETHERNET},
      {"wlan", ADAPTER_TYPE_WIFI},    {"v4-wlan", ADAPTER_TYPE_WIFI},
      {"ipsec", ADAPTER_TYPE_VPN},    {"tun", ADAPTER_TYPE_VPN},
      {"utun", ADAPTER_TYPE_VPN},     {"tap", ADAPTER_TYPE_VPN},
      {"pdp_ip", ADAPTER_TYPE_CELLULAR}, {"en", ADAPTER_TYPE_WIFI},
  };
  // A stem that matches with other text behind it does not end the search. "eth0" gives Ethernet
  // and a bare "lo" gives loopback, because an empty rest counts as all digits, but "enp3s0" fails
  // after "en" and ends as unknown.
  for (const auto& [stem, type] : kStems) {
    const size_t n = strlen(stem);
    if (name.compare(0, n, stem) != 0) continue;
    if (std::all_of(name.begin() + static_cast<long>(n), name.end(),
                    [](char c) { return c >= '0' && c <= '9'; })) {
      return type;
    }
  }
  return ADAPTER_TYPE_UNKNOWN;
}

// The bits up to and including the lowest one bit of the mask.
int PrefixLength(const IPAddress& mask) {
  const auto bitsOf = [](uint32_t word) { return word == 0 ? 0 : 32 - __builtin_ctz(word); };
  if (mask.family() == AF_INET) return bitsOf(mask.v4AddressAsHostOrderInteger());
  const uint8_t* b = mask.ipv6_address().s6_addr;
  for (int word = 0; word < 4; ++word) {
    const uint32_t value = (uint32_t{b[word * 4]} << 24) | (uint32_t{b[word * 4 + 1]} << 16) |
                           (uint32_t{b[word * 4 + 2]} << 8) | b[word * 4 + 3];
    // The first word that is not all ones ends the prefix. For ffff:ffff:ffff:ffff:: words 0 and 1
    // are full and word 2 is zero, which gives 2 * 32 + 0 = 64.
    if (value != 0xFFFFFFFFu) return word * 32 + bitsOf(value);
  }
  return 128;
}

// Matches by leading text, so "vmnet8" is ignored through "vmnet", while "bridge1" is kept because
// it begins with neither "bridge0" nor "bridge100".
bool IsIgnoredName(const std::string& name) {
  static const char* const kIgnored[] = {"vmnet", "vnic", "vboxnet", "bridge0", "bridge100",
                                         "awdl0", "llw0",  "ap1",     "p2p0"};
  return std::any_of(std::begin(kIgnored), std::end(kIgnored), [&](const char* stem) {
    return name.compare(0, strlen(stem), stem) == 0;
  });
}

bool IsIgnoredNetwork(const Network& network) {
  if (network.type() == ADAPTER_TYPE_LOOPBACK) return true;
  if (network.GetIPs().empty()) return true;
  // This keeps IPv6 out of the list: a network with an IPv6 prefix has no IPv4 best address. It
  // also relies on the address having been added before the test, as CreateNetworks does.
  if (network.GetBestAddress().family() != AF_INET) return true;
  if (IsIgnoredName(network.name())) return true;
  if (network.prefix().family() == AF_INET &&
      (network.prefix().v4AddressAsHostOrderInteger() >> 24) == 0) {
    return true;
  }
  return false;
}

// Orders a new list so that networks of one key meet, those of one name and length by prefix.
bool CompareNetworks(const Network* a, const Network* b) {
  if (a->name() != b->name()) return a->name() < b->name();
  if (a->prefix_length() != b->prefix_length()) return a->prefix_length() < b->prefix_length();
  return a->prefix() < b->prefix();
}

// Decides the order from which preferences are dealt out: lower type value first, so Ethernet (1)
// comes before Wifi (2), then higher address precedence. The key settles ties. It is unique within
// the merged list, so the order does not change from one update to the next without cause.
bool SortNetworks(const Network* a, const Network* b) {
  if (a->type() != b->type()) return a->type() < b->type();
  const int pa = IPAddressPrecedence(a->GetBestAddress());
  const int pb = IPAddressPrecedence(b->GetBestAddress());
  if (pa != pb) return pa > pb;
  return a->key() < b->key();
}

// A VPN also shows what it runs over, as in "VPN/Unknown".
std::string TypeText(const Network& network) {
  std::string text = AdapterTypeToString(network.type());
  if (network.type() == ADAPTER_TYPE_VPN) {
    text += std::string("/") + AdapterTypeToString(network.underlying_type_for_vpn());
  }
  return text;
}

}  // namespace

std::string MakeNetworkKey(const std::string& name, const IPAddress& prefix, int prefix_length) {
  return name + "%" + prefix.ToString() + "/" + std::to_string(prefix_length);
}

bool IPIsUnbound(const IPAddress& ip) {
  if (IPIsAny(ip)) return true;
  if (ip.family() != AF_INET6) return false;
  static const uint8_t kMappedAny[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0, 0, 0, 0};
  return std::equal(std::begin(kMappedAny), std::end(kMappedAny), ip.ipv6_address().s6_addr);
}

Network::Network(const std::string& name, const std::string& description,
                 const IPAddress& prefix, int prefix_length, AdapterType type)
    : name_(name),
      description_(description),
      prefix_(prefix),
      prefix_length_(prefix_length),
      key_(MakeNetworkKey(name, prefix, prefix_length)),
      type_(type) {}

// The new list is stored in either case; the result tells only whether the content differs. Going
// from {A, B} to {B, A} returns false, though the front address, which GetBestAddress returns for
// IPv4, is now B.
bool Network::SetIPs(const std::vector<InterfaceAddress>& ips) {
  bool changed = ips.size() != ips_.size();
  for (const auto& ip : ips) {
    if (std::find(ips_.begin(), ips_.end(), ip) == ips_.end()) changed = true;
  }
  ips_ = ips;
  return changed;
}

// Returns a nil address when there are none, and the first one for an IPv4 prefix. For IPv6,
// deprecated addresses are passed over, a temporary address wins at once, otherwise the last other
// non-ULA address is taken, and a unique local one serves only when nothing else is left.
IPAddress Network::GetBestAddress() const {
  if (ips_.empty()) return IPAddress();
  if (prefix_.family() == AF_INET) return ips_.front();
  IPAddress choice;
  IPAddress fallback;
  for (const auto& ip : ips_) {
    if (ip.ipv6_flags() & IPV6_ADDRESS_FLAG_DEPRECATED) continue;
    if (IsULA(ip)) {
      fallback = ip;
      continue;
    }
    choice = ip;
    // Stopping here keeps a later permanent address from replacing the temporary one.
    if (ip.ipv6_flags() & IPV6_ADDRESS_FLAG_TEMPORARY) break;
  }
  return !choice.IsNil() ? choice : fallback;
}

// The new type is stored before the signal, so a listener that reads type() sees the new value.
// Setting the same type again raises nothing.
void Network::set_type(AdapterType type) {
  if (type_ == type) return;
  type_ = type;
  SignalTypeChanged(this);
}

// Lower is better. Unknown types fall to the default of 50, between Wifi and cellular.
uint16_t Network::GetNetworkCost() const {
  const auto cost = [](int type) -> uint16_t {
    switch (type) {
      case ADAPTER_TYPE_ETHERNET:
      case ADAPTER_TYPE_LOOPBACK: return 0;
      case ADAPTER_TYPE_WIFI: return 10;
      case ADAPTER_TYPE_CELLULAR:
      case ADAPTER_TYPE_CELLULAR_2G:
      case ADAPTER_TYPE_CELLULAR_3G:
      case ADAPTER_TYPE_CELLULAR_4G:
      case ADAPTER_TYPE_CELLULAR_5G: return 900;
      case ADAPTER_TYPE_ANY: return 999;
      default: return 50;
    }
  };
  // A VPN costs one more than what carries it, so the plain path wins a tie. The underlying type
  // keeps its initial unknown value in this class, which makes the cost 50 + 1 = 51.
  if (type_ == ADAPTER_TYPE_VPN) return static_cast<uint16_t>(cost(underlying_type_) + 1);
  return cost(type_);
}

std::string Network::ToString() const {
  // Cuts the description at the first space. Without a space find gives npos, and substr then
  // keeps the whole text.
  const std::string shortDescription = description_.substr(0, description_.find(' '));
  return "Net[" + shortDescription + ":" + prefix_.ToString() + "/" +
         std::to_string(prefix_length_) + ":" + TypeText(*this) + ":id=" + std::to_string(id_) +
         ":IP=" + GetBestAddress().ToString() + "]";
}

NetworkManagerBase::NetworkManagerBase() = default;
NetworkManagerBase::~NetworkManagerBase() = default;

// Gives either the real networks or, as soon as the setup is ambiguous, only the two any-address
// networks. Ambiguous means that two networks share a description or that one network has more
// than one address. CreateNetworks uses the interface name as description, so one interface with
// two IPv4 prefixes already causes the fallback.
void NetworkManagerBase::GetNetworks(NetworkList* networks) const {
  networks->clear();
  bool multi = false;
  for (size_t i = 0; i < networks_.size() && !multi; ++i) {
    for (size_t j = i + 1; j < networks_.size(); ++j) {
      if (networks_[i]->description() == networks_[j]->description()) multi = true;
    }
  }
  if (!multi) {
    multi = std::any_of(networks_.begin(), networks_.end(),
                        [](const Network* n) { return n->GetIPs().size() > 1; });
  }
  if (multi) {
    RTC_LOG(LS_WARNING) << "there is multi ip interface, fallback to wildcard network";
    AppendAnyAddressNetworks(networks);
    return;
  }
  *networks = networks_;
}

void NetworkManagerBase::GetAnyAddressNetworks(NetworkList* networks) {
  AppendAnyAddressNetworks(networks);
}

// Appends without clearing, and makes both networks together, so testing the IPv4 one covers both.
// They stay outside network_map_ and keep id 0, and later calls hand out the same two objects.
void NetworkManagerBase::AppendAnyAddressNetworks(NetworkList* networks) const {
  if (!ipv4_any_) {
    const IPAddress any4(in_addr{0});
    ipv4_any_ = std::make_unique<Network>("any", "any", any4, 0, ADAPTER_TYPE_ANY);
    ipv4_any_->set_default_local_address_provider(this);
    ipv4_any_->AddIP(any4);
    const IPAddress any6(in6addr_any);
    ipv6_any_ = std::make_unique<Network>("any", "any", any6, 0, ADAPTER_TYPE_ANY);
    ipv6_any_->set_default_local_address_provider(this);
    ipv6_any_->AddIP(any6);
  }
  networks->push_back(ipv4_any_.get());
  networks->push_back(ipv6_any_.get());
}

bool NetworkManagerBase::GetDefaultLocalAddress(int family, IPAddress* ipaddr) const {
  if (family == AF_INET && !default_ipv4_.IsNil()) {
    *ipaddr = default_ipv4_;
    return true;
  }
  if (family == AF_INET6 && !default_ipv6_.IsNil()) {
    // If a network holds the default IPv6 address, its best address is given instead, which may be
    // a temporary one. Otherwise the stored default is returned as it is.
    for (const Network* network : networks_) {
      for (const auto& ip : network->GetIPs()) {
        if (ip == default_ipv6_) {
          *ipaddr = network->GetBestAddress();
          return true;
        }
      }
    }
    *ipaddr = default_ipv6_;
    return true;
  }
  return false;
}

// Works in stages: take ownership, join networks of equal key, match them against network_map_,
// then publish the new list. Known networks keep their object and id and only take over new
// addresses, type and handle, so pointers held by callers remain valid. Entries are not erased
// from the map when an interface disappears; they become inactive and are found again if it
// returns.
bool NetworkManagerBase::MergeNetworkList(NetworkList list) {
  std::vector<std::unique_ptr<Network>> incoming;
  // Ownership moves here, so that duplicates and networks already known are freed when this
  // function returns.
  for (Network* network : list) incoming.emplace_back(network);
  std::stable_sort(incoming.begin(), incoming.end(),
                   [](const auto& a, const auto& b) { return CompareNetworks(a.get(), b.get()); });

  // One network per key, with the addresses of every network of that key.
  struct AddressList {
    std::unique_ptr<Network> network;
    std::vector<InterfaceAddress> ips;
  };
  std::map<std::string, AddressList> consolidated;
  for (auto& network : incoming) {
    auto& entry = consolidated[network->key()];
    // The addresses are copied before the network may be moved into the entry on the next line. A
    // later network with the same key adds its addresses and is then dropped.
    for (const auto& ip : network->GetIPs()) entry.ips.push_back(ip);
    if (!entry.network) entry.network = std::move(network);
  }

  bool changed = false;
  NetworkList merged;
  NetworkList moved;
  for (auto& [key, entry] : consolidated) {
    auto existing = network_map_.find(key);
    if (existing == network_map_.end()) {
      Network* network = entry.network.get();
      network->set_id(next_network_id_);
      // After 4094 has been given out the counter would become 4095, so it restarts at 1.
      if (++next_network_id_ == kMaxNetworkId) next_network_id_ = 1;
      network->SetIPs(entry.ips);
      network_map_.emplace(key, std::move(entry.network));
      merged.push_back(network);
      changed = true;
      continue;
    }
    Network* network = existing->second.get();
    if (network->SetIPs(entry.ips)) changed = true;
    merged.push_back(network);
    const AdapterType type = entry.network->type();
    // An unknown type does not overwrite a known one. The type signal is raised inside this loop,
    // before networks_ and the preferences are renewed.
    if (type != ADAPTER_TYPE_UNKNOWN && type != network->type()) {
      changed = true;
      network->set_type(type);
    }
    // A network that was away and has come back counts as a change even when its addresses are the
    // same as before.
    if (!network->active()) changed = true;
    const int handle = entry.network->handle();
    if (handle != 0 && handle != network->handle()) {
      changed = true;
      // Only a move from one known interface index to another is reported. Learning the index for
      // the first time, from 0, just stores it.
      if (network->handle() != 0) moved.push_back(network);
      network->set_handle(handle);
    }
  }
  // Catches networks that went away. If one leaves as another arrives the count is equal, but the
  // arrival was already noticed above as new or inactive.
  if (merged.size() != networks_.size()) changed = true;
  if (!changed) return false;

  networks_ = merged;
  // Goes over the whole map rather than the current list, because networks missing from this
  // update have to be marked inactive.
  for (auto& [key, network] : network_map_) {
    network->set_active(std::find(networks_.begin(), networks_.end(), network.get()) !=
                        networks_.end());
  }
  std::sort(networks_.begin(), networks_.end(), SortNetworks);
  // The first network gets 127, the next 126, and the 128th gets 0. The loop ends there, so
  // networks after it keep the preference they had.
  int preference = kHighestPreference;
  for (Network* network : networks_) {
    network->set_preference(preference);
    if (preference == 0) {
      RTC_LOG(LS_ERROR) << "Too many network interfaces to handle!";
      break;
    }
    --preference;
  }

  std::ostringstream log;
  log << "NIC changed:";
  // Lists known networks, not just current ones, so an interface that has gone is logged with
  // active 0.
  for (const auto& [key, network] : network_map_) {
    if (network->GetBestAddress().family() != AF_INET) continue;
    log << "[Net[" << network->name() << ":" << network->description() << ":"
        << network->prefix().ToString() << "/" << network->prefix_length() << ":"
        << TypeText(*network) << ":id=" << network->id() << ":IP=";
    const auto& ips = network->GetIPs();
    for (size_t i = 0; i < ips.size(); ++i) log << (i ? "," : "") << ips[i].ToString();
    log << "],active?" << (network->active() ? 1 : 0) << (network->ignored() ? ",Ignored" : "")
        << "]";
  }
  RTC_LOG(LS_WARNING) << log.str();
  // Raised last, so that listeners who replace their sockets find the list, active flags,
  // preferences and handles already up to date.
  for (Network* network : moved) {
    RTC_LOG(LS_WARNING) << network->ToString() << ": now on interface " << network->handle();
    network->SignalHandleChanged(network);
  }
  return true;
}

bool NetworkManagerBase::set_default_local_addresses(const IPAddress& ipv4,
                                                     const IPAddress& ipv6) {
  uint16_t id = 0;
  if (!(ipv4.family() == AF_INET && ipv4.v4AddressAsHostOrderInteger() == 0)) {
    for (const Network* network : networks_) {
      const auto& ips = network->GetIPs();
      if (std::find_if(ips.begin(), ips.end(), [&](const IPAddress& ip) {
            return ip == ipv4;
          }) != ips.end()) {
        id = network->id();
        break;
      }
    }
  }
  // The id is compared too, because the same address can turn up on another network, and listeners
  // need to hear of that.
  if (default_ipv4_ == ipv4 && default_ipv6_ == ipv6 && default_network_id_ == id) return false;
  default_ipv4_ = ipv4;
  default_ipv6_ = ipv6;
  default_network_id_ = id;
  SignalNetworkConnectivityChanged(default_ipv4_, default_network_id_);
  return true;
}

// A null source or probe is replaced by the system's. A null monitor stays null: polling still
// works, but BindSocketToNetwork returns NOT_IMPLEMENTED.
BasicNetworkManager::BasicNetworkManager(std::unique_ptr<InterfaceListSource> source,
                                         std::unique_ptr<DefaultRouteProbe> probe,
                                         std::unique_ptr<NetworkMonitorInterface> monitor)
    : source_(source ? std::move(source) : CreateSystemInterfaceListSource()),
      probe_(probe ? std::move(probe) : CreateSystemDefaultRouteProbe()),
      monitor_(std::move(monitor)) {}

BasicNetworkManager::~BasicNetworkManager() {
  // The monitor is disconnected before it is stopped, so a notice raised while stopping cannot
  // reach a half-destroyed manager.
  if (monitor_) {
    monitor_->SignalNetworksChanged.disconnect(this);
    monitor_->Stop();
  }
  // Queued messages point to this object and must not be delivered after it is gone.
  if (thread_) thread_->Clear(this);
  SignalNetworksChanged.disconnect_all();
  SignalNetworkQueryListFailed.disconnect_all();
  SignalNetworkConnectivityChanged.disconnect_all();
}

// Calls are counted, and the first one starts the polling cycle and the monitor. Work is posted
// rather than done here, so the caller returns before any update runs. By then the count is above
// zero, which UpdateNetworksOnce requires.
void BasicNetworkManager::StartUpdating() {
  thread_ = Thread::Current();
  if (start_count_ == 0) {
    if (thread_) thread_->Post(this, kMsgUpdateNetworks);
    if (monitor_) {
      monitor_->SignalNetworksChanged.connect(this,
                                              &BasicNetworkManager::OnNetworksChangedByMonitor);
      // A notice raised during this call is dropped because the count is still 0. The update
      // posted above reads the list anyway.
      monitor_->Start();
    }
  } else if (sent_first_update_ && thread_) {
    // A later caller gets a signal of its own for the list that already exists. If the first
    // update is still to come, its signal will serve this caller as well.
    thread_->Post(this, kMsgSignalNetworks);
  }
  ++start_count_;
}

// Undoes one StartUpdating, and extra calls do nothing. The last one stops the monitor and removes
// queued messages, including the next step of the cycle. The known networks are kept, so ids
// survive a restart.
void BasicNetworkManager::StopUpdating() {
  if (start_count_ == 0) return;
  if (--start_count_ == 0) {
    if (monitor_) {
      monitor_->SignalNetworksChanged.disconnect(this);
      monitor_->Stop();
    }
    if (thread_) thread_->Clear(this);
    // Makes the first update after a restart signal even if nothing has changed.
    sent_first_update_ = false;
  }
}

void BasicNetworkManager::OnNetworksChangedByMonitor() {
  // One update for a burst of notices; the 2 s cycle goes on as it was.
  if (!thread_ || start_count_ == 0) return;
  thread_->Clear(this, kMsgUpdateNow);
  thread_->Post(this, kMsgUpdateNow);
}

NetworkBindingResult BasicNetworkManager::BindSocketToNetwork(int socket_fd,
                                                              const IPAddress& address) {
  if (!monitor_) return NetworkBindingResult::NOT_IMPLEMENTED;
  // Searches current networks only, so an address of an interface that has gone gives
  // ADDRESS_NOT_FOUND. The monitor is given the network's name as well, since that identifies the
  // interface.
  for (const Network* network : current()) {
    for (const InterfaceAddress& ip : network->GetIPs()) {
      if (ip == address) return monitor_->BindSocketToNetwork(socket_fd, address, network->name());
    }
  }
  return NetworkBindingResult::ADDRESS_NOT_FOUND;
}

void BasicNetworkManager::OnMessage(Message* msg) {
  delete msg->pdata;
  switch (msg->message_id) {
    case kMsgSignalNetworks:
      SignalNetworksChanged();
      break;
    case kMsgUpdateNetworks:
      UpdateNetworksOnce();
      // Posted after the update, so the 2 s count from the end of one update to the start of the
      // next. A failed read does not end the cycle.
      if (thread_) thread_->PostDelayed(kUpdateIntervalMs, this, kMsgUpdateNetworks);
      break;
    case kMsgUpdateNow:
      UpdateNetworksOnce();
      break;
    default:
      break;
  }
}

// Fills the list with new networks that the caller has to take over. On a failed read it returns
// before adding any, so there is nothing to free.
bool BasicNetworkManager::CreateNetworks(NetworkList* networks) {
  std::vector<InterfaceEntry> entries;
  int result = 0;
  if (!source_->Read(&entries, &result)) {
    RTC_LOG(LS_ERROR) << "getifaddrs failed to gather interface data: " << result << " ("
                      << strerror(errno) << ")";
    return false;
  }
  std::map<std::string, Network*> walked;
  for (const InterfaceEntry& entry : entries) {
    if (!entry.has_address || !entry.has_mask) continue;
    // An interface that is not running is left out, and so its network becomes inactive in the
    // merge.
    if (!(entry.flags & IFF_RUNNING)) continue;
    if (entry.family != AF_INET && entry.family != AF_INET6) continue;
    // Also drops an address or mask that came out nil, so the prefix arithmetic below works on one
    // family.
    if (entry.address.family() != entry.family || entry.mask.family() != entry.family) continue;
    int scope_id = 0;
    if (entry.family == AF_INET6) {
      const uint8_t* b = entry.address.ipv6_address().s6_addr;
      // Link-local is fe80::/10, so only the top two bits of the second byte are compared.
      const bool linkLocal = b[0] == 0xFE && (b[1] & 0xC0) == 0x80;
      // Recognizes an interface identifier built from a hardware address, which has ff:fe in its
      // middle and the 0x02 bit set. For example 00:11:22:33:44:55 becomes 0211:22ff:fe33:4455,
      // where bytes 8, 11 and 12 are 0x02, 0xFF and 0xFE.
      const bool fromHardware = (b[8] & 0x02) && b[11] == 0xFF && b[12] == 0xFE;
      if (linkLocal || fromHardware || (entry.ipv6_flags & IPV6_ADDRESS_FLAG_DEPRECATED)) continue;
      scope_id = entry.scope_id;
    }
    const AdapterType type =
        (entry.flags & IFF_LOOPBACK) ? ADAPTER_TYPE_LOOPBACK : TypeFromName(entry.name);
    const int prefixLength = PrefixLength(entry.mask);
    const IPAddress prefix = TruncateIP(entry.address, prefixLength);
    const std::string key = MakeNetworkKey(entry.name, prefix, prefixLength);
    const InterfaceAddress address(entry.address, entry.ipv6_flags);
    auto found = walked.find(key);
    if (found == walked.end()) {
      auto network = std::make_unique<Network>(entry.name, entry.name, prefix, prefixLength, type);
      network->set_default_local_address_provider(this);
      network->set_scope_id(scope_id);
      network->set_handle(entry.index);
      network->AddIP(address);
      network->set_ignored(IsIgnoredNetwork(*network));
      // The ignored network is freed here by its unique_ptr and is not remembered in walked, so a
      // further address with the same key is judged afresh.
      if (network->ignored()) continue;
      walked.emplace(key, network.get());
      // From here the raw pointer in the list owns the object, until MergeNetworkList wraps it
      // again.
      networks->push_back(network.release());
      continue;
    }
    found->second->AddIP(address);
    if (type != ADAPTER_TYPE_UNKNOWN) found->second->set_type(type);
  }
  return true;
}

void BasicNetworkManager::UpdateDefaultAddress(bool* changed) {
  const DefaultRouteProbe::Result probe = probe_->Probe();
  IPAddress ipv4(in_addr{0});
  if (probe.status == DefaultRouteProbe::PROBE_SOCKET_FAILED) {
    RTC_LOG(LS_ERROR) << "Socket creation failed (" << strerror(probe.error) << ")";
  } else if (probe.status == DefaultRouteProbe::PROBE_CONNECT_FAILED) {
    // Having no route is normal for a machine that is offline, and logging it would repeat with
    // every update.
    if (probe.error != ENETUNREACH && probe.error != EHOSTUNREACH) {
      RTC_LOG(LS_INFO) << "Connect to " << "ipv4" << " DNS failed with " << probe.error;
    }
  } else {
    ipv4 = probe.local;
  }
  // IPv6 is not probed; its default is always the any-address.
  if (set_default_local_addresses(ipv4, IPAddress(in6addr_any))) *changed = true;
}

void BasicNetworkManager::UpdateNetworksOnce() {
  if (start_count_ == 0) return;
  NetworkList list;
  if (!CreateNetworks(&list)) {
    SignalNetworkQueryListFailed();
    return;
  }
  // The merge has to come before the probe, because the default network's id is looked up in the
  // list the merge has just published.
  bool changed = MergeNetworkList(std::move(list));
  UpdateDefaultAddress(&changed);
  // The first successful update signals even without a change, so listeners learn that the list is
  // ready, even if it is empty.
  if (changed || !sent_first_update_) {
    SignalNetworksChanged();
    sent_first_update_ = true;
  }
}

void BasicNetworkManager::DumpNetworks() {
  NetworkList list;
  // Shows what callers of GetNetworks would get, so in the fallback case it logs the two
  // any-address networks.
  GetNetworks(&list);
  RTC_LOG(LS_INFO) << "NetworkManager detected " << list.size() << " networks:";
  for (const Network* network : list) {
    RTC_LOG(LS_INFO) << network->ToString() << ": " << network->description()
                     << ", active ? " << (network->active() ? 1 : 0)
                     << (network->ignored() ? ", Ignored" : "");
  }
}

namespace {

// IPv6 address flags as the kernel lists them (temporary 0x01, deprecated 0x20).
std::map<std::pair<std::string, IPAddress>, int> ReadIPv6Flags() {
  // Keyed by name and address together, because the same address, link-local for instance, may
  // exist on several interfaces.
  std::map<std::pair<std::string, IPAddress>, int> flags;
  std::ifstream file("/proc/net/if_inet6");
  std::string hex, index, length, scope, kernelFlags, name;
  // Each line has six fields separated by spaces. If the file cannot be opened the loop does not
  // run, and addresses simply carry no flags.
  while (file >> hex >> index >> length >> scope >> kernelFlags >> name) {
    // The loop below cuts out 16 pairs of digits, so the text must have exactly 32.
    if (hex.size() != 32) continue;
    in6_addr address{};
    for (int i = 0; i < 16; ++i) {
      address.s6_addr[i] = static_cast<uint8_t>(std::stoul(hex.substr(i * 2, 2), nullptr, 16));
    }
    const unsigned value = static_cast<unsigned>(std::stoul(kernelFlags, nullptr, 16));
    int ours = IPV6_ADDRESS_FLAG_NONE;
    if (value & 0x01) ours |= IPV6_ADDRESS_FLAG_TEMPORARY;
    if (value & 0x20) ours |= IPV6_ADDRESS_FLAG_DEPRECATED;
    flags[{name, IPAddress(address)}] = ours;
  }
  return flags;
}

// Other families, such as the packet addresses that getifaddrs also lists on Linux, give a nil
// address, which CreateNetworks filters out by family.
IPAddress FromSockaddr(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    return IPAddress(reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
  }
  if (address->sa_family == AF_INET6) {
    return IPAddress(reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
  }
  return IPAddress();
}

class SystemInterfaceListSource : public InterfaceListSource {
 public:
  bool Read(std::vector<InterfaceEntry>* entries, int* result) override {
    ifaddrs* list = nullptr;
    *result = getifaddrs(&list);
    // Returns at once, so errno still holds the cause for the caller's log, and there is no list
    // to free.
    if (*result != 0) return false;
    const auto flags = ReadIPv6Flags();
    for (ifaddrs* it = list; it; it = it->ifa_next) {
      InterfaceEntry entry;
      entry.name = it->ifa_name ? it->ifa_name : "";
      // if_nametoindex gives 0 for a name it cannot resolve, which matches the meaning of 0 as
      // unknown.
      entry.index = it->ifa_name ? static_cast<int>(if_nametoindex(it->ifa_name)) : 0;
      entry.flags = it->ifa_flags;
      entry.has_address = it->ifa_addr != nullptr;
      entry.has_mask = it->ifa_netmask != nullptr;
      if (entry.has_address) {
        entry.family = it->ifa_addr->sa_family;
        entry.address = FromSockaddr(it->ifa_addr);
      }
      if (entry.has_mask) {
        entry.mask = FromSockaddr(it->ifa_netmask);
        // Some systems leave the family of a mask unset.
        if (entry.mask.IsNil() && entry.has_address && entry.family == AF_INET) {
          // Reads the mask as IPv4 on the strength of the address family alone. Without this the
          // mask would stay nil and CreateNetworks would drop the interface.
          entry.mask = IPAddress(reinterpret_cast<const sockaddr_in*>(it->ifa_netmask)->sin_addr);
        }
      }
      if (entry.family == AF_INET6 && entry.has_address) {
        entry.scope_id =
            static_cast<int>(reinterpret_cast<const sockaddr_in6*>(it->ifa_addr)->sin6_scope_id);
        // An address not found in the table keeps the default of no flags.
        const auto found = flags.find({entry.name, entry.address});
        if (found != flags.end()) entry.ipv6_flags = found->second;
      }
      entries->push_back(std::move(entry));
    }
    freeifaddrs(list);
    return true;
  }
};

class SystemDefaultRouteProbe : public DefaultRouteProbe {
 public:
  // Connecting a datagram socket makes the kernel choose a route and a local address, which
  // getsockname then reads. Each call opens and closes its own socket, so the answer follows the
  // current routes.
  Result Probe() override {
    Result result;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      result.status = PROBE_SOCKET_FAILED;
      result.error = errno;
      return result;
    }
    sockaddr_in resolver{};
    resolver.sin_family = AF_INET;
    resolver.sin_port = htons(kDnsPort);
    resolver.sin_addr.s_addr = htonl(kPublicIPv4Resolver);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&resolver), sizeof resolver) != 0) {
      result.status = PROBE_CONNECT_FAILED;
      // errno is saved before the socket is closed, since close may overwrite it.
      result.error = errno;
    } else {
      sockaddr_in local{};
      socklen_t length = sizeof local;
      if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
        result.local = IPAddress(local.sin_addr);
      } else {
        // A failed getsockname is reported as a failed connect, so the caller has a single case
        // for having no address.
        result.status = PROBE_CONNECT_FAILED;
        result.error = errno;
      }
    }
    ::close(fd);
    return result;
  }
};

}  // namespace

std::unique_ptr<InterfaceListSource> CreateSystemInterfaceListSource() {
  return std::make_unique<SystemInterfaceListSource>();
}

std::unique_ptr<DefaultRouteProbe> CreateSystemDefaultRouteProbe() {
  return std::make_unique<SystemDefaultRouteProbe>();
}

}  // namespace rtc
