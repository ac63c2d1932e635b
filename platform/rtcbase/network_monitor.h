#pragma once
// Who tells the transport that the machine's networks changed, and binds a socket to the
// network that holds an address. The network manager lists the networks every 2 s; a monitor
// tells it at once, from the system's own notices (rtnetlink's link and address events here),
// so that a port whose interface went away or came back follows without waiting.
#include <memory>
#include <string>

#include "platform/rtcbase/ip_address.h"
#include "platform/rtcbase/sigslot.h"

namespace rtc {

enum class NetworkBindingResult {
  SUCCESS = 0,
  FAILURE = -1,
  // Nothing binds sockets to networks here; the socket is used unbound.
  NOT_IMPLEMENTED = -2,
  // No network holds the address.
  ADDRESS_NOT_FOUND = -3,
  NETWORK_CHANGED = -4,
};
const char* NetworkBindingResultName(NetworkBindingResult result);

// What a socket layer asks before it binds a socket to a specific address.
class NetworkBinderInterface {
 public:
  virtual NetworkBindingResult BindSocketToNetwork(int socket_fd, const IPAddress& address) = 0;

 protected:
  ~NetworkBinderInterface() = default;
};

class NetworkMonitorInterface {
 public:
  virtual ~NetworkMonitorInterface() = default;
  // On a thread with a socket server; SignalNetworksChanged is raised on it. Stop ends the
  // notices. Both may be called again.
  virtual void Start() = 0;
  virtual void Stop() = 0;
  // Binds the socket to the interface `if_name` when that interface holds `address`.
  virtual NetworkBindingResult BindSocketToNetwork(int socket_fd, const IPAddress& address,
                                                   const std::string& if_name) = 0;
  // A link or an address appeared, went or changed.
  sigslot::signal<> SignalNetworksChanged;
};

// The system's monitor over rtnetlink.
std::unique_ptr<NetworkMonitorInterface> CreateNetworkMonitor();

}  // namespace rtc
