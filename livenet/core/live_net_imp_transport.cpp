// Events of the transport channel and the network manager: local networks become own nodes,
// leave and come back, learn their outer addresses; connection reports go to the servers as
// probes; the main network is chosen at the end of every allocation pass.
#include <algorithm>
#include <boost/asio/post.hpp>
#include <sstream>

#include "livenet/core/live_net_imp.h"
#include "livenet/core/packet/control_packet.h"
#include "livenet/rtc_base/network.h"
#include "platform/rtcbase/logging.h"
#include "platform/rtcbase/time_utils.h"

namespace zkrtn {
namespace {

// Used as the cost of a node without a local candidate, so that one with a cost of 50, for
// example, is preferred to it.
constexpr uint16_t kNoCandidateCost = 999;

}  // namespace

// Puts the network above bit 36 and the user in the low bits: network 2 and user 9 give
// 0x2700000009. The id depends on nothing else, so a network that comes back finds its old node
// under the same id.
uint64_t LiveNetImp::own_node_id(uint16_t network_id) const {
  return (static_cast<uint64_t>(network_id & 0xFFF) << 36) | (7ull << 32) | options_.user;
}

// The network manager must exist before this call. It is separate from the channel's connections
// so that each can be made once its source is there.
void LiveNetImp::connect_transport_signals() {
  network_manager_->SignalNetworkQueryListFailed.connect(this,
                                                         &LiveNetImp::OnNetworkQueryListFailed_n);
  network_manager_->SignalNetworkConnectivityChanged.connect(
      this, &LiveNetImp::OnNetworkConnectivityChanged_n);
}

void LiveNetImp::connect_channel_signals() {
  channel_->SignalCandidateGathered.connect(this, &LiveNetImp::OnCandidateGathered_n);
  channel_->SignalCandidatesRemoved.connect(this, &LiveNetImp::OnCandidatesRemoved_n);
  channel_->SignalCandidateError.connect(this, &LiveNetImp::OnCandidateError_n);
  channel_->SignalCandidatesAllocationDone.connect(this, &LiveNetImp::OnCandidatesAllocationDone_n);
  channel_->SignalConnectionState.connect(this, &LiveNetImp::OnConnectionState_n);
}

// Like the other channel handlers, this only passes the event on to io_, where nodes and sessions
// are handled. The candidate is captured by value because the reference ends with the signal.
void LiveNetImp::OnCandidateGathered_n(cricket::P2PTransportChannel*,
                                       const cricket::Candidate& candidate) {
  boost::asio::post(*io_, [this, candidate] { on_candidate_gathered(candidate); });
}
void LiveNetImp::OnCandidatesRemoved_n(cricket::P2PTransportChannel*,
                                       const std::vector<cricket::Candidate>& candidates) {
  boost::asio::post(*io_, [this, candidates] { on_candidates_removed(candidates); });
}
void LiveNetImp::OnCandidateError_n(cricket::P2PTransportChannel*,
                                    const cricket::IceCandidateErrorEvent& error) {
  // Captures only the event, since logging needs nothing from the object.
  boost::asio::post(*io_, [error] {
    RTC_LOG(LS_ERROR) << "OnCandidateError: address:" << error.address << ":" << error.port
                      << " url:" << error.url << " error:" << error.error_code << " "
                      << error.error_text;
  });
}
// The candidate list is not used. The networks are worked out from nodes_, which the candidate
// events posted earlier have already filled.
void LiveNetImp::OnCandidatesAllocationDone_n(cricket::P2PTransportChannel*,
                                              const std::vector<cricket::Candidate>&) {
  boost::asio::post(*io_, [this] { transport_update_networks(); });
}
void LiveNetImp::OnConnectionState_n(cricket::P2PTransportChannel*,
                                     const cricket::ConnectionInfo& info) {
  // Without a local node id the connection cannot be tied to an own node or session, so it is
  // dropped before anything is posted.
  if (info.local_candidate.node_id() == 0) return;
  boost::asio::post(*io_, [this, info] { on_connection_state(info); });
}
void LiveNetImp::OnNetworkConnectivityChanged_n(const rtc::IPAddress& address,
                                                uint16_t network_id) {
  boost::asio::post(
      *io_, [this, address, network_id] { on_default_address_changed(address, network_id); });
}
// Only logged. The switch to any-address gathering is made in open_context, when the channel has
// no networks.
void LiveNetImp::OnNetworkQueryListFailed_n() {
  RTC_LOG(LS_ERROR) << "OnNetworkQueryListFailed: query network list failed";
}

// Gives the channel the known peers of a node again. It is needed for a new node and for one that
// has come back, because the removal of its candidates took all remote ones away.
void LiveNetImp::add_route_peers(uint64_t node_id) {
  const uint16_t network_id = NetworkIdOfNode(node_id);
  for (const std::string& peer : route_peers_[node_id]) {
    cricket::Candidate candidate = to_candidate(peer);
    for (const auto& relay : relay_nodes_) {
      // Peers are stored as address text, so a relay is recognised by the address shown for it.
      // Without a match the candidate keeps the id that to_candidate gave it.
      if (RelayDisplayAddress(*relay.second).ToString() == peer) {
        candidate.set_node_id(relay.second->id);
        break;
      }
    }
    // The lambda refers to locals of this loop, so the call has to wait until the transport thread
    // has run it. The address query in on_candidate_gathered relies on the same.
    invoke_on_transport([&] {
      if (channel_) channel_->AddRemoteCandidate(candidate, network_id);
    });
  }
}

// A local candidate revives a pruned node or makes a new one; for a node that is present and not
// pruned it is only logged. A prflx candidate teaches an existing node its outer address.
void LiveNetImp::on_candidate_gathered(const cricket::Candidate& candidate) {
  RTC_LOG(LS_INFO) << "OnCandidateGathered:" << candidate.ToString();
  const uint16_t network_id = candidate.network_id();
  const uint64_t id = own_node_id(network_id);
  const auto found = nodes_.find(id);
  if (candidate.type() == "local") {
    // The node kept its record and id while it was away, so a new local address and a keepalive
    // are enough. Its sessions are still there and only get their creation time renewed.
    if (found != nodes_.end() && found->second->pruned) {
      Node& node = *found->second;
      node.local_addr = candidate.address();
      node.pruned = false;
      node.set_state(ZKRTN_NODE_RESURRECTED);
      signal_keepalive(node, true);
      check_session_on_node_create(node);
      invoke_on_transport([&] {
        if (channel_) channel_->SetZkrtnLocalNodeID(network_id, id);
      });
      add_route_peers(id);
    } else if (found != nodes_.end()) {
      RTC_LOG(LS_ERROR) << "OnCandidateGathered: duplicate candidate:" << candidate.ToString();
    } else {
      auto node = std::make_unique<Node>();
      node->local_candidate = candidate;
      node->role = 1;
      node->id = id;
      node->local_addr = candidate.address();
      std::vector<cricket::Candidate> prflx;
      // An outer address may have been learned before this node existed, and such an event is
      // dropped further down. Asking the channel here makes up for it.
      invoke_on_transport([&] {
        if (channel_) prflx = channel_->GetPrflxCandidates(network_id);
      });
      for (const cricket::Candidate& learned : prflx) node->set_outer_addr(learned.address());
      // Reported as created whatever the addresses did to the built record.
      node->set_state(ZKRTN_NODE_CREATED);
      // Taken before the move. The node stays where it is on the heap, so the reference remains
      // good.
      Node& stored = *node;
      nodes_[id] = std::move(node);
      // Set only once the node is in the table, so the steps that built it raise no callback. The
      // created state is then reported by hand.
      stored.set_callback(this);
      on_node_state(stored, stored.state());
      signal_register(stored);
      check_session_on_node_create(stored);
      invoke_on_transport([&] {
        if (channel_) channel_->SetZkrtnLocalNodeID(network_id, id);
      });
      add_route_peers(id);
    }
  } else if (candidate.type() == "prflx") {
    if (found == nodes_.end()) {
      RTC_LOG(LS_ERROR) << "OnCandidateGathered: unknown prflx candidate:" << candidate.ToString();
      return;
    }
    Node& node = *found->second;
    // A node whose local address is unbound takes no outer address from here.
    if (rtc::IPIsUnbound(node.local_addr.ipaddr())) return;
    // Only a real change of address is worth a keepalive, which carries the updated node to the
    // servers.
    if (node.set_outer_addr(candidate.address())) signal_keepalive(node, true);
  }
}

// Marks the nodes of lost networks as pruned but keeps them in the table, so that they can be
// revived under the same id. Their sessions are not touched here.
void LiveNetImp::on_candidates_removed(const std::vector<cricket::Candidate>& candidates) {
  for (const cricket::Candidate& candidate : candidates) {
    RTC_LOG(LS_INFO) << "OnCandidatesRemoved:" << candidate.ToString();
    const uint16_t network_id = candidate.network_id();
    const auto found = nodes_.find(own_node_id(network_id));
    if (found == nodes_.end()) {
      RTC_LOG(LS_ERROR) << "OnCandidatesRemoved: unknown candidate:" << candidate.ToString();
      continue;
    }
    Node& node = *found->second;
    node.pruned = true;
    node.pruned_time = rtc::TimeMillis();
    node.set_state(ZKRTN_NODE_PRUNED);
    invoke_on_transport([&] {
      if (channel_) channel_->RemoveAllRemoteCandidates(network_id);
    });
  }
}

// Only notes the new default; the main network itself changes in transport_update_networks at the
// end of an allocation pass. A network id of 0 leaves the last reported one in place, but the
// address is taken over in both cases.
void LiveNetImp::on_default_address_changed(const rtc::IPAddress& address, uint16_t network_id) {
  if (network_id != 0) {
    RTC_LOG(LS_WARNING) << "[node wildcard changed] default local address changed: ipv4="
                        << address.ToString() << " network=" << network_id
                        << " default_network_id=" << main_network_id_.load();
    reported_network_id_.exchange(network_id);
  } else {
    RTC_LOG(LS_ERROR) << "[node wildcard disconnected] default local address changed: ipv4="
                      << address.ToString() << " network=" << network_id
                      << ". do not change default_network_id=" << main_network_id_.load();
  }
  wildcard_ip_ = address;
}

// Takes the reported network as main if its node is present and not pruned, else the live node
// with the lowest cost. The result goes to the route plan, and the live addresses go to the
// signalling client.
void LiveNetImp::transport_update_networks() {
  std::string text;
  std::vector<std::string> addresses;
  for (const auto& entry : nodes_) {
    text += " " + entry.second->to_string();
    // Pruned nodes appear in the log text but not among the addresses handed on.
    if (!entry.second->pruned) addresses.push_back(entry.second->local_addr.HostAsURIString());
  }
  RTC_LOG(LS_WARNING) << "[node list] " << nodes_.size() << " nodes:" << text
                      << " wildcard IP:" << wildcard_ip_.ToString()
                      << " id:" << reported_network_id_.load()
                      << " default:" << main_network_id_.load();
  const uint16_t reported = reported_network_id_.load();
  // Stored before the node is checked, so if no node is live the reported network simply stays
  // main.
  main_network_id_.exchange(reported);
  const auto main = nodes_.find(own_node_id(reported));
  if (main != nodes_.end() && !main->second->pruned) {
    RTC_LOG(LS_INFO) << "[node default] " << main->second->to_string();
  } else {
    std::vector<const Node*> live;
    for (const auto& entry : nodes_) {
      if (!entry.second->pruned) live.push_back(entry.second.get());
    }
    auto cost = [](const Node* node) {
      return node->local_candidate ? node->local_candidate->network_cost() : kNoCandidateCost;
    };
    // Only the front is used below. Among nodes of equal cost the sort promises no particular
    // order.
    std::sort(live.begin(), live.end(),
              [&](const Node* a, const Node* b) { return cost(a) < cost(b); });
    const uint16_t before = reported;
    if (!live.empty()) {
      main_network_id_.exchange(
          live.front()->local_candidate ? live.front()->local_candidate->network_id() : 0);
    }
    const uint16_t chosen = main_network_id_.load();
    // The id can differ only if the live list gave a new one, so the front read in the other
    // branch exists.
    if (chosen == before) {
      RTC_LOG(LS_ERROR) << "[node default] default network: " << chosen << " NIC is down!";
    } else {
      RTC_LOG(LS_WARNING) << "[node default] default network changed: " << before << "->" << chosen
                          << " " << live.front()->to_string();
    }
  }
  // Must follow the choice above, because the posted pass reads main_network_id_ to decide which
  // sections to open.
  transport_prepare_routes(contexts_);
  if (signal_client_) signal_client_->on_nic_changed(wildcard_ip_.ToString(), addresses);
}

// Turns a connection report into a probe for the servers. Each unrouted session on that node
// repeats its open request with this connection as the only probe. If there is no such session,
// the report goes out as a route probe of its own.
void LiveNetImp::on_connection_state(const cricket::ConnectionInfo& info) {
  const uint64_t node_id = info.local_candidate.node_id();
  bool matched = false;
  for (const auto& entry : sessions_) {
    const Session& session = *entry.second;
    if (session.node_id != node_id || session.routed) continue;
    const auto own = nodes_.find(node_id);
    if (own == nodes_.end()) continue;
    matched = true;
    const Node& node = *own->second;
    ProbeEntry probe{Node(), info.send_lost_rate, static_cast<int32_t>(info.rtt)};
    probe.relay.role = 2;
    probe.relay.id = info.remote_candidate.node_id();
    probe.relay.set_outer_addr(info.remote_candidate.address());
    RTC_LOG(LS_INFO) << "[signal send message]"
                     << (session.type == ZKRTN_SESSION_PUB ? "SESSION_PUB" : "CONTEXT_SUB")
                     << " with "
                     << "ROUTE_PROBE"
                     << " " << session.to_string() << " "
                     << " Probe[" << node.to_simple_string() << "->" << probe.relay.to_string()
                     << "writable timeout:" << (info.timeout ? 1 : 0)
                     << "|lost:" << info.send_lost_rate << "|rtt:" << info.rtt << "]";
    // Replaces the session's pending open request, so a later resend carries this newer probe.
    send_open_request(node, session, {probe});
    relay_nodes_[probe.relay.id] = std::make_unique<Node>(probe.relay);
  }
  if (!matched) signal_route_probe(info, false);
}

}  // namespace zkrtn
