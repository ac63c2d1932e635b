// An IP address with a port, and its conversions to system structures.
#ifndef QUIC_NET_IP_ENDPOINT_H_
#define QUIC_NET_IP_ENDPOINT_H_

#include <sys/socket.h>

#include <cstdint>
#include <string>

#include "quic/net/ip_address.h"

namespace net {

// A sockaddr_storage with its length, for system calls.
struct SockaddrStorage {
  SockaddrStorage();
  SockaddrStorage(const SockaddrStorage& other);
  SockaddrStorage& operator=(const SockaddrStorage& other);
  sockaddr_storage addr_storage;
  socklen_t addr_len;
  sockaddr* const addr;
};

class IPEndPoint {
 public:
  IPEndPoint() : port_(0) {}
  IPEndPoint(const IPAddress& address, uint16_t port) : address_(address), port_(port) {}

  const IPAddress& address() const { return address_; }
  uint16_t port() const { return port_; }
  AddressFamily GetFamily() const { return GetAddressFamily(address_); }
  int GetSockAddrFamily() const;
  // False when the buffer is too small or the address unset.
  bool ToSockAddr(sockaddr* address, socklen_t* address_length) const;
  // False for another family or a short length; the end point is then unchanged.
  bool FromSockAddr(const sockaddr* address, socklen_t address_length);
  std::string ToString() const { return IPAddressToStringWithPort(address_, port_); }
  std::string ToStringWithoutPort() const { return address_.ToString(); }

  bool operator<(const IPEndPoint& that) const;
  bool operator==(const IPEndPoint& that) const {
    return address_ == that.address_ && port_ == that.port_;
  }
  bool operator!=(const IPEndPoint& that) const { return !(*this == that); }

 private:
  IPAddress address_;
  uint16_t port_;
};

}  // namespace net

#endif  // QUIC_NET_IP_ENDPOINT_H_
