#pragma once
// The client's record of a node: one of its own network paths (role 1, "sdk") or a relay node
// of the network (role 2, "relay"). Every change of state goes to the observer, which the
// client registers on the records of its tables; copies handed to other threads carry no
// observer and no state, so they never report.
#include <cstdint>
#include <optional>
#include <string>

#include "livenet/core/zkrtn_states.h"
#include "livenet/p2p/candidate.h"
#include "platform/rtcbase/socket_address.h"

namespace rtn {
class Node;
}

namespace zkrtn {

class Node {
 public:
  class Callback {
   public:
    virtual ~Callback() = default;
    virtual void on_node_state(Node& node, ZkrtnNodeState state) = 0;
  };

  Node();
  // Starts with state 0, no observer, no flags and no times, then copies `other`'s identity.
  Node(const Node& other);
  Node& operator=(const Node&) = delete;
  ~Node();

  // Copies candidate, role, id, the three addresses and the opaque value; flags, times,
  // observer and state stay.
  void copy_from(const Node& other);
  // Stores `state`; tells the observer when that changes it.
  void set_state(ZkrtnNodeState state);
  ZkrtnNodeState state() const { return state_; }
  void set_callback(Callback* callback) { callback_ = callback; }

  // Files `address` as the private outer address when it is private (RFC 1918, CGNAT,
  // loopback, link-local, ULA), else as the public one. False, and nothing changes, when that
  // slot is taken; otherwise the state becomes prflxed (5).
  bool set_outer_addr(const rtc::SocketAddress& address);
  // Fills the node part of a signalling message: role, id, the outer addresses that are set
  // (public first) and the opaque value when not 0. Entries already in `addrs` stay.
  void to_proto(rtn::Node* proto) const;
  // A received node record: role and id, each parsable address filed by set_outer_addr, the
  // opaque value.
  static Node from_proto(const rtn::Node& proto);

  std::string to_string() const;
  std::string to_simple_string() const;

  std::optional<cricket::Candidate> local_candidate;
  int32_t role = 0;
  uint64_t id = 0;
  rtc::SocketAddress local_addr;
  rtc::SocketAddress public_addr;
  rtc::SocketAddress private_addr;
  // Field 5 of the node record; carried, never interpreted.
  uint64_t opaque = 0;
  bool pruned = false;
  int64_t pruned_time = 0;  // monotonic ms
  bool register_rejected = false;
  bool registered = false;
  int64_t last_answer_time = 0;  // wall-clock ms

 private:
  Callback* callback_ = nullptr;
  ZkrtnNodeState state_ = ZKRTN_NODE_NONE;
};

// Private outer addresses: IPv4 10/8, 172.16/12, 192.168/16, 100.64/10, 127/8, 169.254/16;
// IPv6 fe80::/10, fd00::/8, ::1. Addresses of no family are public.
bool IsPrivateOuterAddress(const rtc::IPAddress& ip);

}  // namespace zkrtn
