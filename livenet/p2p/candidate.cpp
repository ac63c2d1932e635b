/*
 * Builds, prints and compares transport candidates. The comparisons nest: operator== calls
 * IsEquivalent, which checks all that MatchesForRemoval checks, so candidates that are equal pass
 * both looser tests, while a removal match may still differ in type or network id.
 */
#include "livenet/p2p/candidate.h"

#include "livenet/rtc_base/adapter_type.h"

namespace cricket {

Candidate::Candidate() = default;

// Leaves the node id and network type at 0 and the network name empty; the last two count in
// operator==, so set them before comparing for full equality.
Candidate::Candidate(const std::string& protocol, const rtc::SocketAddress& address,
                     const std::string& type, uint16_t network_id, uint16_t network_cost)
    : protocol_(protocol),
      address_(address),
      type_(type),
      network_id_(network_id),
      network_cost_(network_cost) {}

std::string Candidate::ToString() const {
  return "Cand[" + std::to_string(node_id_) + ":" + protocol_ + ":" + address_.ToString() + ":" +
         type_ + ":" + rtc::AdapterTypeToString(network_type_) + ":" + network_name_ + ":" +
         std::to_string(network_id_) + ":" + std::to_string(network_cost_) + "]";
}

bool Candidate::IsEquivalent(const Candidate& other) const {
  return protocol_ == other.protocol_ && address_ == other.address_ && type_ == other.type_ &&
         network_id_ == other.network_id_;
}

bool Candidate::MatchesForRemoval(const Candidate& other) const {
  return protocol_ == other.protocol_ && address_ == other.address_;
}

bool Candidate::operator==(const Candidate& other) const {
  return IsEquivalent(other) && network_name_ == other.network_name_ &&
         network_type_ == other.network_type_;
}

}  // namespace cricket
