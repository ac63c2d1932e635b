#include "livenet/p2p/candidate.h"

#include "livenet/rtc_base/adapter_type.h"

namespace cricket {

Candidate::Candidate() = default;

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

}  // namespace cricket
