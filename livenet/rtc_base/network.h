#pragma once
// The machine's networks as the UDP transport sees them: every 2 s the interface address list
// is read, each usable IPv4 prefix becomes a network with a stable object and id, the list is
// sorted and given preferences, and the local address of the default route is probed. With a
// network monitor the list is read again at once whenever the system reports a change, and the
// manager binds sockets to the network of their address.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "livenet/rtc_base/adapter_type.h"
#include "platform/rtcbase/ip_address.h"
#include "platform/rtcbase/network_monitor.h"
#include "platform/rtcbase/sigslot.h"
#include "platform/rtcbase/thread.h"

namespace rtc {

class Network;
using NetworkList = std::vector<Network*>;

// Answers which local address a socket of a network uses by default.
class DefaultLocalAddressProvider {
 public:
  virtual ~DefaultLocalAddressProvider() = default;
  virtual bool GetDefaultLocalAddress(int family, IPAddress* ipaddr) const = 0;
};

// name + "%" + prefix + "/" + length.
std::string MakeNetworkKey(const std::string& name, const IPAddress& prefix, int prefix_length);

// An address a socket reports before it is tied to one: 0.0.0.0, :: or ::ffff:0.0.0.0.
bool IPIsUnbound(const IPAddress& ip);

class Network {
 public:
  Network(const std::string& name, const std::string& description, const IPAddress& prefix,
          int prefix_length, AdapterType type);

  sigslot::signal<const Network*> SignalTypeChanged;
  // The network came back on another interface (a new index under its name): sockets bound to
  // the old one reach nothing. UDP ports listen and replace their socket.
  sigslot::signal<const Network*> SignalHandleChanged;

  const DefaultLocalAddressProvider* default_local_address_provider() const { return provider_; }
  void set_default_local_address_provider(const DefaultLocalAddressProvider* provider) {
    provider_ = provider;
  }
  const std::string& name() const { return name_; }
  const std::string& description() const { return description_; }
  const IPAddress& prefix() const { return prefix_; }
  int prefix_length() const { return prefix_length_; }
  const std::string& key() const { return key_; }

  void AddIP(const InterfaceAddress& ip) { ips_.push_back(ip); }
  void AddIP(const IPAddress& ip) { ips_.emplace_back(ip); }
  // Replaces the addresses; true when their number differs or a new one was not there before.
  bool SetIPs(const std::vector<InterfaceAddress>& ips);
  const std::vector<InterfaceAddress>& GetIPs() const { return ips_; }
  IPAddress GetBestAddress() const;

  int scope_id() const { return scope_id_; }
  void set_scope_id(int id) { scope_id_ = id; }
  bool ignored() const { return ignored_; }
  void set_ignored(bool ignored) { ignored_ = ignored; }
  AdapterType type() const { return type_; }
  // Raises SignalTypeChanged when the type changes.
  void set_type(AdapterType type);
  AdapterType underlying_type_for_vpn() const { return underlying_type_; }
  uint16_t GetNetworkCost() const;
  int preference() const { return preference_; }
  void set_preference(int preference) { preference_ = preference; }
  bool active() const { return active_; }
  void set_active(bool active) { active_ = active; }
  uint16_t id() const { return id_; }
  void set_id(uint16_t id) { id_ = id; }
  // The index of the interface the network was last seen on; 0 when unknown.
  int handle() const { return handle_; }
  void set_handle(int handle) { handle_ = handle; }

  // Net[en0:192.168.1.0/24:Wifi:id=3:IP=192.168.1.20]
  std::string ToString() const;

 private:
  const DefaultLocalAddressProvider* provider_ = nullptr;
  std::string name_;
  std::string description_;
  IPAddress prefix_;
  int prefix_length_;
  std::string key_;
  std::vector<InterfaceAddress> ips_;
  int scope_id_ = 0;
  bool ignored_ = false;
  AdapterType type_;
  AdapterType underlying_type_ = ADAPTER_TYPE_UNKNOWN;
  int preference_ = 0;
  bool active_ = true;
  uint16_t id_ = 0;
  int handle_ = 0;
};

class NetworkManager : public DefaultLocalAddressProvider {
 public:
  enum EnumerationPermission { ENUMERATION_ALLOWED = 0, ENUMERATION_BLOCKED = 1 };

  ~NetworkManager() override = default;
  virtual void Initialize() {}
  virtual void StartUpdating() = 0;
  virtual void StopUpdating() = 0;
  // The networks to use, owned by the manager; the list is cleared first.
  virtual void GetNetworks(NetworkList* networks) const = 0;
  virtual EnumerationPermission enumeration_permission() const { return ENUMERATION_ALLOWED; }
  // The IPv4 and the IPv6 any-address network, in that order, appended.
  virtual void GetAnyAddressNetworks(NetworkList* networks) = 0;
  virtual void DumpNetworks() {}
  // No mDNS responder in this system.
  virtual void* GetMdnsResponder() const { return nullptr; }

  sigslot::signal<> SignalNetworksChanged;
  sigslot::signal<> SignalNetworkQueryListFailed;
  sigslot::signal<const IPAddress&, uint16_t> SignalNetworkConnectivityChanged;
};

class NetworkManagerBase : public NetworkManager {
 public:
  NetworkManagerBase();
  ~NetworkManagerBase() override;

  void GetNetworks(NetworkList* networks) const override;
  void GetAnyAddressNetworks(NetworkList* networks) override;
  EnumerationPermission enumeration_permission() const override { return permission_; }
  bool GetDefaultLocalAddress(int family, IPAddress* ipaddr) const override;
  uint16_t default_network_id() const { return default_network_id_; }

 protected:
  // Takes the networks of `list` (owned from here); true when the current list changed.
  bool MergeNetworkList(NetworkList list);
  // Stores the default addresses and network; true (and the connectivity signal) on a change.
  bool set_default_local_addresses(const IPAddress& ipv4, const IPAddress& ipv6);
  const NetworkList& current() const { return networks_; }

 private:
  EnumerationPermission permission_ = ENUMERATION_ALLOWED;
  NetworkList networks_;
  std::map<std::string, std::unique_ptr<Network>> network_map_;
  // Made on first request, also from the const GetNetworks.
  void AppendAnyAddressNetworks(NetworkList* networks) const;
  mutable std::unique_ptr<Network> ipv4_any_;
  mutable std::unique_ptr<Network> ipv6_any_;
  uint16_t default_network_id_ = 0;
  IPAddress default_ipv4_;
  IPAddress default_ipv6_;
  uint16_t next_network_id_ = 1;
};

// One entry of the machine's interface address list.
struct InterfaceEntry {
  std::string name;
  int index = 0;           // the interface's index, 0 when unknown
  unsigned flags = 0;      // IFF_RUNNING, IFF_LOOPBACK, ...
  int family = AF_UNSPEC;  // of the address
  bool has_address = true;
  bool has_mask = true;
  IPAddress address;
  IPAddress mask;
  int ipv6_flags = IPV6_ADDRESS_FLAG_NONE;
  int scope_id = 0;
};

// Where the interface list comes from: the system's getifaddrs, or a test's script.
class InterfaceListSource {
 public:
  virtual ~InterfaceListSource() = default;
  // False, with the call's result in `result` and errno set, when the list cannot be read.
  virtual bool Read(std::vector<InterfaceEntry>* entries, int* result) = 0;
};
std::unique_ptr<InterfaceListSource> CreateSystemInterfaceListSource();

// Finds the local IPv4 address of the default route by connecting a datagram socket to a
// public DNS resolver (nothing is sent).
class DefaultRouteProbe {
 public:
  enum Status { PROBE_OK, PROBE_SOCKET_FAILED, PROBE_CONNECT_FAILED };
  struct Result {
    Status status = PROBE_OK;
    IPAddress local;
    int error = 0;  // errno of a failure
  };
  virtual ~DefaultRouteProbe() = default;
  virtual Result Probe() = 0;
};
std::unique_ptr<DefaultRouteProbe> CreateSystemDefaultRouteProbe();

class BasicNetworkManager : public NetworkManagerBase,
                            public NetworkBinderInterface,
                            public MessageHandler,
                            public sigslot::has_slots {
 public:
  // kMsgUpdateNow: one update at once, outside the 2 s cycle, for a monitor's notice.
  enum { kMsgUpdateNetworks = 1, kMsgSignalNetworks = 2, kMsgUpdateNow = 3 };
  static constexpr int kUpdateIntervalMs = 2000;

  // The system's interface list and probe unless given; no monitor unless given (it runs
  // while the manager updates).
  explicit BasicNetworkManager(std::unique_ptr<InterfaceListSource> source = nullptr,
                               std::unique_ptr<DefaultRouteProbe> probe = nullptr,
                               std::unique_ptr<NetworkMonitorInterface> monitor = nullptr);
  ~BasicNetworkManager() override;

  // Binds the socket to the current network that holds `address`, through the monitor:
  // NOT_IMPLEMENTED without one, ADDRESS_NOT_FOUND when no network holds the address.
  NetworkBindingResult BindSocketToNetwork(int socket_fd, const IPAddress& address) override;

  // On the network thread, the one that calls StartUpdating.
  void StartUpdating() override;
  void StopUpdating() override;
  void DumpNetworks() override;
  void OnMessage(Message* msg) override;
  void UpdateNetworksOnce();
  int start_count() const { return start_count_; }

 private:
  // Builds the networks of the interface list; false when it cannot be read.
  bool CreateNetworks(NetworkList* networks);
  void UpdateDefaultAddress(bool* changed);
  void OnNetworksChangedByMonitor();

  std::unique_ptr<InterfaceListSource> source_;
  std::unique_ptr<DefaultRouteProbe> probe_;
  std::unique_ptr<NetworkMonitorInterface> monitor_;
  Thread* thread_ = nullptr;
  bool sent_first_update_ = false;
  int start_count_ = 0;
};

}  // namespace rtc
