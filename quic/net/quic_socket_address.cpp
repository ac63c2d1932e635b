/*
 * Wraps an IPEndPoint as the transport's socket address and moves it to and from system
 * structures. Conversions are left to the end point, and its address alone decides whether the
 * value is initialized.
 */
#include "quic/net/quic_socket_address.h"

#include <netinet/in.h>

#include <cstring>

#include "quic/base/logging.h"

namespace net {

QuicSocketAddress::QuicSocketAddress(QuicIpAddress address, uint16_t port)
    : socket_address_(address.ip_address(), port) {}

// The storage type is large enough for either structure, so the size passed on follows from the
// family. Any other family leaves the address unset.
QuicSocketAddress::QuicSocketAddress(const sockaddr_storage& saddr) {
  switch (saddr.ss_family) {
    case AF_INET6:
      socket_address_.FromSockAddr(reinterpret_cast<const sockaddr*>(&saddr), sizeof(sockaddr_in6));
      break;
    case AF_INET:
      socket_address_.FromSockAddr(reinterpret_cast<const sockaddr*>(&saddr), sizeof(sockaddr_in));
      break;
    default:
      break;
  }
}

QuicSocketAddress::QuicSocketAddress(const sockaddr&) {
  QUIC_LOG(FATAL) << "QuicSocketAddressImpl(const struct sockaddr& saddr) is not implemented.";
}

QuicSocketAddress QuicSocketAddress::Normalized() const {
  QUIC_LOG(FATAL) << "QuicSocketAddressImpl::Normalized() is not implemented.";
  return QuicSocketAddress();
}

bool QuicSocketAddress::IsInitialized() const { return socket_address_.address().IsValid(); }

std::string QuicSocketAddress::ToString() const {
  if (!IsInitialized()) return "Uninitialized address";
  return socket_address_.ToString();
}

int QuicSocketAddress::FromSocket(int fd) {
  SockaddrStorage storage;
  // addr_len goes in as capacity and comes back as the length written, which FromSockAddr then
  // checks. Either failure keeps the old address.
  if (getsockname(fd, storage.addr, &storage.addr_len) != 0 ||
      !socket_address_.FromSockAddr(storage.addr, storage.addr_len)) {
    return 1;
  }
  return 0;
}

sockaddr_storage QuicSocketAddress::generic_address() const {
  sockaddr_storage result;
  // An unset address makes ToSockAddr write nothing, so the caller then gets this zeroed
  // structure.
  std::memset(&result, 0, sizeof(result));
  socklen_t len = sizeof(result);
  socket_address_.ToSockAddr(reinterpret_cast<sockaddr*>(&result), &len);
  return result;
}

std::ostream& operator<<(std::ostream& os, const QuicSocketAddress& address) {
  return os << address.ToString();
}

}  // namespace net
