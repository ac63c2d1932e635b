#pragma once
// The network-reachability monitor of a host: whether the host's name
// resolves and this machine has a route to one of its addresses. Nothing is
// sent to the host. This platform's monitor knows two statuses only.
#include <cstdint>
#include <string>

namespace net {

enum ReachabilityStatus : int64_t {
  kNotReachable = 0,
  kReachable = 1,
};

// kReachable when `host` (a name or a numeric address) resolves and the
// system has a route to one of its addresses; kNotReachable otherwise, an
// empty host included. May block while the name is resolved.
ReachabilityStatus hostReachabilityStatus(const std::string& host);

}  // namespace net
