// Node and session state changes as the host hears of them, with a diagnostic text for the
// failure states of a session.
#include <nlohmann/json.hpp>

#include "livenet/core/live_net_imp.h"
#include "platform/rtcbase/logging.h"

namespace zkrtn {
namespace {

// Turns node and session state changes into host callbacks and log lines. on_node_state tells the
// host first and then logs at a level chosen by state. on_session_state sends quiet states on with
// empty details, while failures and the routed state first collect a JSON snapshot from
// diagnostic, which also finds out whether relays and probe answers are missing. For a routed
// session the host gets the relay address from routed_relay instead of the JSON.
const char* SessionLabel(ZkrtnSessionState state) {
  switch (state) {
    case ZKRTN_SESSION_CREATED: return "[session created]";
    case ZKRTN_SESSION_OPENED: return "[session opened]";
    case ZKRTN_SESSION_OPEN_REJECTED: return "[session open rejected]";
    case ZKRTN_SESSION_OPEN_TIMEOUT: return "[session open timeout]";
    case ZKRTN_SESSION_ROUTED: return "[session routed]";
    case ZKRTN_SESSION_ROUTE_TIMEOUT: return "[session route timeout]";
    case ZKRTN_SESSION_ROUTE_MALFORMED: return "[session route malformed]";
    case ZKRTN_SESSION_NOTIFIED: return "[session notified]";
    case ZKRTN_SESSION_NOTIFY_TIMEOUT: return "[session notify timeout]";
    case ZKRTN_SESSION_CLOSED: return "[session closed]";
    default: return "";
  }
}

// Returns null for a state without a label, which on_node_state takes as a sign not to log.
const char* NodeLabel(ZkrtnNodeState state) {
  switch (state) {
    case ZKRTN_NODE_CREATED: return "[node created]";
    case ZKRTN_NODE_PRUNED: return "[node prune]";
    case ZKRTN_NODE_RESURRECTED: return "[node resurrected]";
    case ZKRTN_NODE_DESTROYED: return "[node destroyed]";
    case ZKRTN_NODE_PRFLXED: return "[node prflxed]";
    case ZKRTN_NODE_REGISTERED: return "[node registered]";
    case ZKRTN_NODE_REGISTER_REJECTED: return "[node register rejected]";
    case ZKRTN_NODE_REGISTER_TIMEOUT: return "[node register timeout]";
    default: return nullptr;
  }
}

}  // namespace

void LiveNetImp::on_node_state(Node& node, ZkrtnNodeState state) {
  const bool main = NetworkIdOfNode(node.id) == main_network_id_.load();
  // Called before the label is looked up, so the host also hears of states that are not logged.
  // The address text is a temporary and lives just until the callback returns.
  if (callback_) callback_->on_node(state, node.id, main, node.local_addr.ToString().c_str());
  const char* label = NodeLabel(state);
  if (!label) return;
  const char* network = main ? "[main network]" : "[sub network]";
  switch (state) {
    case ZKRTN_NODE_CREATED:
    case ZKRTN_NODE_PRFLXED:
    case ZKRTN_NODE_REGISTERED:
      RTC_LOG(LS_INFO) << label << network << node.to_string();
      break;
    case ZKRTN_NODE_RESURRECTED:
      RTC_LOG(LS_WARNING) << label << network << node.to_string();
      break;
    // Pruned, destroyed, rejected and timed-out nodes end up here and are logged as errors.
    default:
      RTC_LOG(LS_ERROR) << label << network << node.to_string();
      break;
  }
}

// Builds the snapshot from the context, node, peer and transport tables and sets both flags on
// every call. A context or node that is no longer in its table gives an empty string, so the keys
// are present in any case.
std::string LiveNetImp::diagnostic(const Session& session, bool* no_relay, bool* no_probe) {
  // Insertion order is the key order the servers' tools read.
  nlohmann::ordered_json json;
  const auto context = contexts_.find(session.context_id);
  json["context"] = context != contexts_.end() ? context->second->to_string() : std::string();
  json["session"] = session.to_string();
  const auto node = nodes_.find(session.node_id);
  json["node"] = node != nodes_.end() ? node->second->to_string() : std::string();
  const auto peers = route_peers_.find(session.node_id);
  // Null says that no peer list is stored for the node, an empty array that the stored list has no
  // entries; both set no_relay.
  if (peers == route_peers_.end()) {
    json["relay"] = nullptr;
  } else {
    json["relay"] = nlohmann::ordered_json::array();
    for (const std::string& peer : peers->second) json["relay"].push_back(peer);
  }
  *no_relay = peers == route_peers_.end() || peers->second.empty();
  *no_probe = true;
  json["probe"] = nullptr;
  // Without a transport thread there are no statistics to ask for: probe stays null and no_probe
  // stays true.
  if (transport_thread_) {
    const cricket::IceTransportStats stats = GetTransportStats();
    for (const cricket::ConnectionInfo& info : stats.connection_infos) {
      if (info.local_candidate.node_id() != session.node_id) continue;
      // One connection with a ping response is enough to clear the flag. A connection without any
      // is still listed below, so probe can have entries while no_probe is true.
      if (info.recv_ping_responses != 0) *no_probe = false;
      // A throwaway node, filled just to get the usual text form of the remote end.
      Node relay;
      relay.role = 2;
      relay.id = info.remote_candidate.node_id();
      relay.set_outer_addr(info.remote_candidate.address());
      // Becomes an array on the first matching connection, so a null probe means that none
      // belonged to this node.
      if (json["probe"].is_null()) json["probe"] = nlohmann::ordered_json::array();
      json["probe"].push_back(relay.to_string() + "|lost:" + std::to_string(info.send_lost_rate) +
                              "|rtt:" + std::to_string(info.rtt));
    }
  }
  json["route"] = session.route_section ? session.route_section->to_string() : std::string();
  json["signal"] = signal_client_ ? signal_client_->toVerboseString() : std::string();
  json["version"] = kLiveNetVersion;
  // Texts from the servers (reply texts in the session's form) need not be UTF-8: such bytes
  // are replaced rather than failing the report.
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Gives the display address of the neighbouring relay on the best route to the first destination.
// A missing section, route, neighbour or relay entry gives an empty string.
std::string LiveNetImp::routed_relay(const Session& session) const {
  if (!session.route_section || session.route_section->routes().empty()) return {};
  const auto& routes = session.route_section->routes().begin()->second;
  if (routes.empty()) return {};
  const Route& best = *routes.begin();
  const Route::RouteUnit* unit = nullptr;
  // The session type decides the direction here: a publishing session looks at the next hop, other
  // types at the previous one.
  if (session.type == ZKRTN_SESSION_PUB) {
    if (!best.next.empty()) unit = &best.next.front();
  } else if (best.previous) {
    unit = &*best.previous;
  }
  if (!unit) return {};
  const auto relay = relay_nodes_.find(unit->node);
  return relay == relay_nodes_.end() ? std::string()
                                     : RelayDisplayAddress(*relay->second).ToString();
}

void LiveNetImp::on_session_state(Session& session, ZkrtnSessionState state) {
  const bool main = NetworkIdOfNode(session.node_id) == main_network_id_.load();
  const char* network = main ? "[main network]" : "[sub network]";
  // The detail text belongs to the caller, so the pointer given to the host is valid during the
  // callback and not after it.
  auto report = [&](bool no_relay, bool no_probe, const std::string& detail) {
    if (callback_) {
      callback_->on_session(state, session.session_id, session.context_id, main, no_relay,
                            no_probe, detail.c_str());
    }
  };
  bool no_relay = false;
  bool no_probe = false;
  switch (state) {
    // These states skip the snapshot and its query of the transport statistics, and both flags are
    // reported as false.
    case ZKRTN_SESSION_CREATED:
    case ZKRTN_SESSION_OPENED:
    case ZKRTN_SESSION_NOTIFIED:
    case ZKRTN_SESSION_CLOSED:
      RTC_LOG(LS_INFO) << SessionLabel(state) << network << session.to_string();
      report(false, false, "");
      break;
    case ZKRTN_SESSION_OPEN_REJECTED:
    case ZKRTN_SESSION_OPEN_TIMEOUT:
    case ZKRTN_SESSION_ROUTE_MALFORMED:
    case ZKRTN_SESSION_NOTIFY_TIMEOUT: {
      // Has to run before report, since it fills the two flags passed there. The same text serves
      // the log and the host.
      const std::string text = diagnostic(session, &no_relay, &no_probe);
      RTC_LOG(LS_ERROR) << SessionLabel(state) << network << text;
      report(no_relay, no_probe, text);
      break;
    }
    case ZKRTN_SESSION_ROUTED: {
      const std::string relay = routed_relay(session);
      // Needed here for the flags and the log line; the host receives the relay address as its
      // detail.
      const std::string text = diagnostic(session, &no_relay, &no_probe);
      RTC_LOG(LS_INFO) << "[session routed]" << network << "[route pop:" << relay << "]" << text;
      report(no_relay, no_probe, relay);
      break;
    }
    case ZKRTN_SESSION_ROUTE_TIMEOUT: {
      const std::string text = diagnostic(session, &no_relay, &no_probe);
      // The tags put the likely cause ahead of the JSON: a node with no stored peers and no ping
      // responses logs [no relay][no probe].
      RTC_LOG(LS_ERROR) << "[session route timeout]" << network << (no_relay ? "[no relay]" : "")
                        << (no_probe ? "[no probe]" : "") << text;
      report(no_relay, no_probe, text);
      break;
    }
    // A state without a case of its own still reaches the host, with no detail and no log line.
    default:
      report(false, false, "");
      break;
  }
}

}  // namespace zkrtn
