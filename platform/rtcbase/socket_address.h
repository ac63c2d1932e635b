#pragma once
// A host name or IP address with a port. Text form "host:port", IPv6 in brackets
// ("[::1]:443"). An address is empty when it has no host name, no IP and port 0.
#include <cstdint>
#include <string>

#include "platform/rtcbase/ip_address.h"

namespace rtc {

class SocketAddress {
 public:
  SocketAddress();
  SocketAddress(const std::string& hostname, int port);
  SocketAddress(const IPAddress& ip, int port);

  void Clear();
  // A numeric host also sets the IP; a name leaves the IP unset.
  void SetIP(const std::string& hostname);
  void SetIP(const IPAddress& ip);
  void SetPort(int port);

  const std::string& hostname() const { return hostname_; }
  const IPAddress& ipaddr() const { return ip_; }
  int family() const { return ip_.family(); }
  uint16_t port() const { return port_; }

  // True when host name, IP and port are all unset.
  bool IsNil() const;
  // The host as it goes into a URI: the IP text, IPv6 in brackets, else the host name.
  std::string HostAsURIString() const;
  // "host:port" from HostAsURIString.
  std::string ToString() const;

  // Parses "host:port", "[ipv6]:port" or a host without a port (port 0). False for an open
  // bracket, a port that is not a number from 0 to 65535, or empty text; the address is then
  // cleared.
  bool FromString(const std::string& text);
  // Parses what a peer can be reached at: a numeric "ip:port" or "[ipv6]:port" with a port
  // from 1 to 65535. False for anything else (a host name, a missing or zero port); the
  // address is then cleared.
  bool FromIPPortString(const std::string& text);

  bool operator==(const SocketAddress& other) const;
  bool operator!=(const SocketAddress& other) const { return !(*this == other); }
  // IP first (unresolved names sort by name), then port.
  bool operator<(const SocketAddress& other) const;

 private:
  std::string hostname_;
  IPAddress ip_;
  uint16_t port_;
};

}  // namespace rtc
