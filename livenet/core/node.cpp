#include "livenet/core/node.h"

#include "livenet/core/packet/rtn.pb.h"
#include "platform/rtcbase/time_utils.h"

namespace zkrtn {
namespace {

// Network type names of node texts; candidate and network texts have their own longer ones.
const char* networkTypeName(int type) {
  switch (type) {
    case 0: return "Unknown";
    case 1: return "Ethernet";
    case 2: return "Wifi";
    case 4: return "Cellular";
    case 8: return "VPN";
    case 16: return "Loopback";
    case 32: return "Wildcard";
    case 64: return "2G";
    case 128: return "3G";
    case 256: return "4G";
    case 512: return "5G";
    default: return "";
  }
}

const char* roleText(int32_t role) {
  switch (role) {
    case 1: return "sdk";
    case 2: return "relay";
    default: return "invalid";
  }
}

bool inV4(uint32_t ip, uint32_t net, int bits) {
  return (ip >> (32 - bits)) == (net >> (32 - bits));
}

}  // namespace

bool IsPrivateOuterAddress(const rtc::IPAddress& ip) {
  if (ip.family() == AF_INET) {
    const uint32_t v = ip.v4AddressAsHostOrderInteger();
    return inV4(v, 0xA9FE0000, 16) || inV4(v, 0x7F000000, 8) || inV4(v, 0xC0A80000, 16) ||
           inV4(v, 0x0A000000, 8) || inV4(v, 0xAC100000, 12) || inV4(v, 0x64400000, 10);
  }
  if (ip.family() == AF_INET6) {
    const uint8_t* b = ip.ipv6_address().s6_addr;
    const bool linkLocal = b[0] == 0xFE && (b[1] & 0xC0) == 0x80;
    const bool uniqueLocal = b[0] == 0xFD;
    return linkLocal || uniqueLocal || IN6_IS_ADDR_LOOPBACK(&ip.ipv6_address());
  }
  return false;
}

Node::Node() : last_answer_time(rtc::TimeUTCMillis()) { set_state(ZKRTN_NODE_CREATED); }

Node::Node(const Node& other) { copy_from(other); }

Node::~Node() { set_state(ZKRTN_NODE_DESTROYED); }

void Node::copy_from(const Node& other) {
  local_candidate = other.local_candidate;
  role = other.role;
  id = other.id;
  local_addr = other.local_addr;
  public_addr = other.public_addr;
  private_addr = other.private_addr;
  opaque = other.opaque;
}

void Node::set_state(ZkrtnNodeState state) {
  const ZkrtnNodeState old = state_;
  state_ = state;
  if (old != state && callback_) callback_->on_node_state(*this, state);
}

bool Node::set_outer_addr(const rtc::SocketAddress& address) {
  rtc::SocketAddress& slot = IsPrivateOuterAddress(address.ipaddr()) ? private_addr : public_addr;
  if (!slot.IsNil()) return false;
  slot = address;
  set_state(ZKRTN_NODE_PRFLXED);
  return true;
}

void Node::to_proto(rtn::Node* proto) const {
  // A role outside the enumeration would not parse at the peer: it stays absent, so the
  // message fails its required check here instead.
  if (rtn::NodeType_IsValid(role)) proto->set_type(static_cast<rtn::NodeType>(role));
  proto->set_id(id);
  if (!public_addr.IsNil()) proto->add_addrs(public_addr.ToString());
  if (!private_addr.IsNil()) proto->add_addrs(private_addr.ToString());
  if (opaque != 0) proto->set_opaque(opaque);
}

Node Node::from_proto(const rtn::Node& proto) {
  Node node;
  node.role = proto.type();
  node.id = proto.id();
  for (const std::string& text : proto.addrs()) {
    rtc::SocketAddress address;
    // An address is "ip:port": anything else would take a slot and push the real address
    // that follows out of it, so it is skipped.
    if (!address.FromIPPortString(text)) continue;
    node.set_outer_addr(address);
  }
  if (proto.has_opaque()) node.opaque = proto.opaque();
  return node;
}

std::string Node::to_string() const {
  std::string text = "Node[";
  if (pruned) text += "pruned|";
  text += std::to_string(id) + "|" + roleText(role);
  if (role == 1) {
    if (public_addr.IsNil() && private_addr.IsNil()) {
      text += "|" + local_addr.ToString();
    } else {
      text += "|local " + local_addr.ToString() + "|prflx public " + public_addr.ToString() +
              "|prflx private " + private_addr.ToString();
    }
  } else if (role == 2) {
    const rtc::SocketAddress& shown = !public_addr.IsNil()    ? public_addr
                                      : !private_addr.IsNil() ? private_addr
                                                              : local_addr;
    text += "|" + shown.ToString();
  }
  if (local_candidate) {
    text += std::string("|") + networkTypeName(local_candidate->network_type()) + ":" +
            local_candidate->network_name() + ":" +
            std::to_string(local_candidate->network_id()) + ":" +
            std::to_string(local_candidate->network_cost());
  }
  return text + "]";
}

std::string Node::to_simple_string() const { return "Node[" + std::to_string(id) + "]"; }

}  // namespace zkrtn
