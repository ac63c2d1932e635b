/*
 * Converts between an address with a port and the socket structures that system calls use.
 * ToSockAddr and FromSockAddr pick the layout by family, check the length, and swap the port
 * between host and network order, while address bytes are copied as they are because both sides
 * hold them in network order.
 */
#include "quic/net/ip_endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include "quic/base/logging.h"

namespace net {

// addr_len starts as the full capacity, the value a call such as getsockname expects on input.
SockaddrStorage::SockaddrStorage()
    : addr_len(sizeof(addr_storage)), addr(reinterpret_cast<sockaddr*>(&addr_storage)) {
  std::memset(&addr_storage, 0, sizeof(addr_storage));
}

// The pointer must refer to this object's own storage. A default member-wise copy would leave it
// aimed at the other object.
SockaddrStorage::SockaddrStorage(const SockaddrStorage& other)
    : addr_len(other.addr_len), addr(reinterpret_cast<sockaddr*>(&addr_storage)) {
  std::memset(&addr_storage, 0, sizeof(addr_storage));
  std::memcpy(addr, other.addr, addr_len);
}

// The const addr keeps pointing at this object's storage; only the length and the bytes it covers
// are copied.
SockaddrStorage& SockaddrStorage::operator=(const SockaddrStorage& other) {
  addr_len = other.addr_len;
  std::memcpy(addr, other.addr, addr_len);
  return *this;
}

int IPEndPoint::GetSockAddrFamily() const {
  switch (GetFamily()) {
    case ADDRESS_FAMILY_IPV4:
      return AF_INET;
    case ADDRESS_FAMILY_IPV6:
      return AF_INET6;
    default:
      QUIC_NOTREACHED() << "Bad IP address";
      return AF_UNSPEC;
  }
}

// The length is in and out: buffer capacity on entry, bytes used on success. On failure neither it
// nor the buffer is changed.
bool IPEndPoint::ToSockAddr(sockaddr* address, socklen_t* address_length) const {
  QUIC_DCHECK(address);
  QUIC_DCHECK(address_length);
  if (!address || !address_length) return false;
  if (address_.IsIPv4()) {
    if (*address_length < static_cast<socklen_t>(sizeof(sockaddr_in))) return false;
    *address_length = sizeof(sockaddr_in);
    sockaddr_in* addr = reinterpret_cast<sockaddr_in*>(address);
    std::memset(addr, 0, sizeof(*addr));
    addr->sin_family = AF_INET;
    addr->sin_port = htons(port_);
    std::memcpy(&addr->sin_addr, address_.bytes().data(), IPAddress::kIPv4AddressSize);
    return true;
  }
  if (address_.IsIPv6()) {
    if (*address_length < static_cast<socklen_t>(sizeof(sockaddr_in6))) return false;
    *address_length = sizeof(sockaddr_in6);
    sockaddr_in6* addr6 = reinterpret_cast<sockaddr_in6*>(address);
    // Clears the flow information and scope id too, which an end point does not store.
    std::memset(addr6, 0, sizeof(*addr6));
    addr6->sin6_family = AF_INET6;
    addr6->sin6_port = htons(port_);
    std::memcpy(&addr6->sin6_addr, address_.bytes().data(), IPAddress::kIPv6AddressSize);
    return true;
  }
  return false;
}

// The length may exceed the structure's size, so a full sockaddr_storage is accepted.
bool IPEndPoint::FromSockAddr(const sockaddr* sock_addr, socklen_t sock_addr_len) {
  QUIC_DCHECK(sock_addr);
  if (!sock_addr) return false;
  if (sock_addr->sa_family == AF_INET6 &&
      sock_addr_len >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
    const sockaddr_in6* addr = reinterpret_cast<const sockaddr_in6*>(sock_addr);
    address_ = IPAddress(reinterpret_cast<const uint8_t*>(&addr->sin6_addr), 16);
    port_ = ntohs(addr->sin6_port);
    return true;
  }
  if (sock_addr->sa_family == AF_INET &&
      sock_addr_len >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
    const sockaddr_in* addr = reinterpret_cast<const sockaddr_in*>(sock_addr);
    address_ = IPAddress(reinterpret_cast<const uint8_t*>(&addr->sin_addr), 4);
    port_ = ntohs(addr->sin_port);
    return true;
  }
  return false;
}

// Sorts by address size, then bytes, then port, so port matters only between equal addresses.
bool IPEndPoint::operator<(const IPEndPoint& other) const {
  if (address_.size() != other.address_.size()) return address_.size() < other.address_.size();
  if (address_ != other.address_) return address_ < other.address_;
  return port_ < other.port_;
}

}  // namespace net
