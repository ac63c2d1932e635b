#pragma once
// A transport candidate: one address of a node on one network. Local candidates carry this
// client's node id for the network, remote ones the relay's id (or 0 when unknown).
#include <cstdint>
#include <string>

#include "platform/rtcbase/socket_address.h"

namespace cricket {

inline constexpr const char* UDP_PROTOCOL_NAME = "udp";
// A port's own address, and one learnt from a peer.
inline constexpr const char* LOCAL_PORT_TYPE = "local";
inline constexpr const char* PRFLX_PORT_TYPE = "prflx";

class Candidate {
 public:
  Candidate();
  Candidate(const std::string& protocol, const rtc::SocketAddress& address,
            const std::string& type, uint16_t network_id, uint16_t network_cost);

  uint64_t node_id() const { return node_id_; }
  void set_node_id(uint64_t id) { node_id_ = id; }
  const std::string& protocol() const { return protocol_; }
  void set_protocol(const std::string& protocol) { protocol_ = protocol; }
  const rtc::SocketAddress& address() const { return address_; }
  void set_address(const rtc::SocketAddress& address) { address_ = address; }
  // "local", "prflx", ...
  const std::string& type() const { return type_; }
  void set_type(const std::string& type) { type_ = type; }
  uint16_t network_id() const { return network_id_; }
  void set_network_id(uint16_t id) { network_id_ = id; }
  uint16_t network_cost() const { return network_cost_; }
  void set_network_cost(uint16_t cost) { network_cost_ = cost; }
  // An rtc::AdapterType.
  int network_type() const { return network_type_; }
  void set_network_type(int type) { network_type_ = type; }
  const std::string& network_name() const { return network_name_; }
  void set_network_name(const std::string& name) { network_name_ = name; }

  // Same protocol, address, type and network id.
  bool IsEquivalent(const Candidate& other) const;
  // Same protocol and address.
  bool MatchesForRemoval(const Candidate& other) const;
  // Also the network's name and type; node id and cost never count.
  bool operator==(const Candidate& other) const;
  bool operator!=(const Candidate& other) const { return !(*this == other); }

  // "Cand[" node id ":" protocol ":" address ":" type ":" network type ":" network name ":"
  // network id ":" network cost "]".
  std::string ToString() const;

 private:
  uint64_t node_id_ = 0;
  std::string protocol_;
  rtc::SocketAddress address_;
  std::string type_;
  uint16_t network_id_ = 0;
  uint16_t network_cost_ = 0;
  int network_type_ = 0;
  std::string network_name_;
};

}  // namespace cricket
