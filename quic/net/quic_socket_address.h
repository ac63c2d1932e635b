// The transport's socket address value: an IP address and a port.
#ifndef QUIC_NET_QUIC_SOCKET_ADDRESS_H_
#define QUIC_NET_QUIC_SOCKET_ADDRESS_H_

#include <sys/socket.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "quic/net/ip_endpoint.h"
#include "quic/net/quic_ip_address.h"

namespace net {

class QuicSocketAddress {
 public:
  QuicSocketAddress() = default;
  explicit QuicSocketAddress(const IPEndPoint& address) : socket_address_(address) {}
  QuicSocketAddress(QuicIpAddress address, uint16_t port);
  explicit QuicSocketAddress(const sockaddr_storage& saddr);
  // Not offered: logs that it is not implemented and leaves the address unset.
  explicit QuicSocketAddress(const sockaddr& saddr);

  bool IsInitialized() const;
  std::string ToString() const;
  // 0 with the socket's local address, 1 when it cannot be read.
  int FromSocket(int fd);
  // Not offered: logs that it is not implemented and gives an unset address.
  QuicSocketAddress Normalized() const;
  QuicIpAddress host() const { return QuicIpAddress(socket_address_.address()); }
  uint16_t port() const { return socket_address_.port(); }
  sockaddr_storage generic_address() const;
  const IPEndPoint& socket_address() const { return socket_address_; }

  friend bool operator==(const QuicSocketAddress& a, const QuicSocketAddress& b) {
    return a.socket_address_ == b.socket_address_;
  }
  friend bool operator!=(const QuicSocketAddress& a, const QuicSocketAddress& b) {
    return !(a == b);
  }

 private:
  IPEndPoint socket_address_;
};

std::ostream& operator<<(std::ostream& os, const QuicSocketAddress& address);

}  // namespace net

#endif  // QUIC_NET_QUIC_SOCKET_ADDRESS_H_
