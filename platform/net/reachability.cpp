#include "platform/net/reachability.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace net {

ReachabilityStatus hostReachabilityStatus(const std::string& host) {
  if (host.empty()) return kNotReachable;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), "9", &hints, &found) != 0) return kNotReachable;
  ReachabilityStatus status = kNotReachable;
  for (addrinfo* a = found; a && status == kNotReachable; a = a->ai_next) {
    // Connecting a datagram socket only picks a route: nothing goes out.
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) status = kReachable;
    ::close(fd);
  }
  freeaddrinfo(found);
  return status;
}

}  // namespace net
