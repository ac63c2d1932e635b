// Routes mirrored onto the transport thread: which session section is open on which network,
// the fallback network, the multipath second path, and what each relay carries.
#include <algorithm>
#include <cstdio>

#include <boost/asio/post.hpp>

#include "livenet/core/live_net_imp.h"
#include "livenet/core/packet/control_packet.h"
#include "livenet/p2p/port.h"
#include "livenet/rtc_base/network.h"
#include "platform/rtcbase/logging.h"
#include "platform/rtcbase/time_utils.h"

namespace zkrtn {
namespace {

// Takes the adapter type number that the channel's ports report. A network whose type is not known
// is passed as 0 by choose_sections_n and so does not count as cellular.
bool IsCellular(int type) {
  return type == 4 || type == 64 || type == 128 || type == 256 || type == 512;
}

}  // namespace

// Mirrors one signalling change into transport_sections_, which the transport thread's own tasks
// read and write. A route adds to the session's section, and no route removes the section. The
// node id is copied out because the task runs after this call has returned and must not hold the
// reference.
void LiveNetImp::transport_update_routes(const Node& node, uint64_t session_id,
                                         const std::optional<Route>& route) {
  if (transport_thread_) {
    const uint64_t node_id = node.id;
    transport_thread_->Post([this, node_id, session_id, route] {
      if (route) {
        // The first route of a session makes its section, and later ones are added to that same
        // section.
        auto found = transport_sections_.find(session_id);
        if (found == transport_sections_.end()) {
          found = transport_sections_.emplace(session_id, RouteSection(node_id, session_id)).first;
        }
        found->second.add_route(*route, true);
      } else {
        transport_sections_.erase(session_id);
      }
    });
  }
  // Posted after the change above, so that the new plan is worked out with the section already
  // added or removed.
  transport_prepare_routes(contexts_);
}

// Copies the context ids and the salt before posting. The context table is changed by the session
// work on the other thread, so the posted task must not read it.
void LiveNetImp::transport_prepare_routes(const ContextTable& contexts) {
  if (!transport_thread_) return;
  std::vector<uint32_t> context_ids;
  for (const auto& entry : contexts) context_ids.push_back(entry.first);
  const uint16_t salt = salt_;
  transport_thread_->Post([this, context_ids, salt] { prepare_routes_n(context_ids, salt); });
}

// Decides afresh which section of each context is open and returns the network of the second path,
// or 0 when there is none. For each context it opens the main network, closes the others, looks
// for a fallback if main did not open, and then looks for a multipath network.
uint16_t LiveNetImp::choose_sections_n(const std::vector<uint32_t>& context_ids, uint16_t salt,
                                       const std::vector<uint16_t>& networks,
                                       const std::map<uint16_t, int>& adapter_types) {
  const uint16_t main = main_network_id_.load();
  uint16_t second = 0;
  // Builds the session id under which a section is stored. Context 5, salt 0xAB and network 2 give
  // 0x500AB3002, from which id >> 32 gives back 5 and id & 0xFFF gives back 2. Only the low 12
  // bits of a network id survive.
  auto compose = [salt](uint32_t context, uint16_t network) {
    return (static_cast<uint64_t>(context) << 32) | (static_cast<uint64_t>(salt) << 16) |
           0x3000 | (network & 0xFFF);
  };
  for (const uint32_t context : context_ids) {
    bool main_open = false;
    for (auto& [id, section] : transport_sections_) {
      if ((id >> 32) != context) continue;
      if ((id & 0xFFF) == main) {
        main_open = section.resolve(SESSION_CONTROL_OPEN);
      } else {
        // Closing comes first on every pass. The steps below reopen what is still wanted, so a
        // network chosen last time but not this time ends up closed.
        section.resolve(SESSION_CONTROL_CLOSE);
      }
    }
    // Reached when the context has no section on the main network or that section did not resolve
    // to open. Networks are tried in the channel's order and the first that opens ends the search,
    // so a context gets at most one fallback.
    if (!main_open) {
      for (const uint16_t network : networks) {
        const auto found = transport_sections_.find(compose(context, network));
        if (found != transport_sections_.end() && found->second.resolve(SESSION_CONTROL_OPEN)) {
          break;
        }
      }
    }
    // Every context looks for its own second path; the last one chosen names it.
    if (multipath_deadline_.load() > 0 && options_.enable_multipath_traffic) {
      for (const uint16_t network : networks) {
        if (network == main) continue;
        const auto type = adapter_types.find(network);
        // An unknown adapter counts as type 0. It passes the test for 8 but is left out when
        // multipath is restricted to cellular.
        const int adapter = type == adapter_types.end() ? 0 : type->second;
        if (adapter == 8) continue;
        if (options_.restrict_cellular_for_multipath && !IsCellular(adapter)) continue;
        const auto found = transport_sections_.find(compose(context, network));
        // The test itself opens the section, so the search has to stop at the first success or
        // more than one extra path would be opened.
        if (found != transport_sections_.end() && found->second.resolve(SESSION_CONTROL_OPEN)) {
          second = network;
          break;
        }
      }
    }
  }
  return second;
}

// Runs on the transport thread and rebuilds the whole carrying plan from transport_sections_. The
// sections are chosen first, because the events, the log and the plan all read the operation that
// the choice leaves in each section.
void LiveNetImp::prepare_routes_n(const std::vector<uint32_t>& context_ids, uint16_t salt) {
  if (!channel_) return;
  const std::vector<uint16_t> networks = channel_->GetNetworkIDs();
  std::map<uint16_t, int> adapter_types;
  std::map<uint16_t, std::string> network_texts;
  for (cricket::Port* port : channel_->active_ports()) {
    if (!port->Network()) continue;
    // emplace keeps the first entry, so with several ports on one network the first port gives its
    // type and text.
    adapter_types.emplace(port->Network()->id(), port->Network()->type());
    network_texts.emplace(port->Network()->id(), port->Network()->ToString());
  }
  std::map<uint16_t, cricket::CarriedSessions> plan;
  // Makes an empty entry for each network, so that the last loop also calls the channel for
  // networks that carry nothing.
  for (const uint16_t network : networks) plan[network];

  // Takes the old value and clears it in one step. Comparing old with new picks the event: 0 to 3
  // is an opening, 3 to 0 a closing, and 3 to 4 raises neither.
  const uint16_t old_second = second_network_id_.exchange(0);
  const uint16_t second = choose_sections_n(context_ids, salt, networks, adapter_types);
  if (second != 0) second_network_id_.store(second);

  if (old_second == 0 && second != 0) {
    std::string text = "multipath " + network_texts[second];
    for (const auto& [id, section] : transport_sections_) {
      if ((id & 0xFFF) == second) text += " " + section.to_string();
    }
    on_event(ZKRTN_EVENT_MULTIPATH_OPENED, text);
  } else if (old_second != 0 && second == 0) {
    clear_dedup_n();
    on_event(ZKRTN_EVENT_MULTIPATH_CLOSED, "");
  }
  // With no context left the multipath window is reset. A deadline of 0 keeps choose_sections_n
  // from looking for a second path until it is set again.
  if (context_ids.empty()) {
    multipath_start_.store(0);
    multipath_deadline_.store(0);
  }

  const uint16_t main = main_network_id_.load();
  std::vector<std::string> overview;
  for (const auto& [id, section] : transport_sections_) {
    const uint16_t network = static_cast<uint16_t>(id & 0xFFF);
    char tail[96];
    std::snprintf(tail, sizeof(tail), "[%s:%u %s %s]",
                  network == main ? "main network" : "sub network", network,
                  section.direction() == STREAM_PUBLISH ? "pub" : "sub",
                  section.operation() == SESSION_CONTROL_OPEN ? "open" : "close");
    overview.push_back(section.to_string() + tail);
    // Checked after the overview line is stored, so the log stays complete even when nothing is to
    // be carried.
    if (!options_.carry_network_traffic) continue;
    for (const auto& [destination, routes] : section.routes()) {
      if (routes.empty()) continue;
      // Only the first route of each destination counts. Its first hop is the relay, which
      // collects one entry of destination, direction and operation for each such route.
      const Route::RouteUnit* hop = section.first_hop(*routes.begin());
      if (!hop) continue;
      plan[network][hop->node].emplace_back(routes.begin()->destination,
                                            section.direction(), section.operation());
    }
  }
  // This pass runs on each route update and each allocation pass, so the overview is logged only
  // when it differs from the last one.
  if (overview != route_overview_) {
    route_overview_ = overview;
    RTC_LOG(LS_WARNING) << "[route overall perspective] total: " << overview.size();
    for (const std::string& line : overview) RTC_LOG(LS_WARNING) << line;
  }
  for (const auto& [network, relays] : plan) channel_->SetZkrtnRelayNodeID(network, relays);
}

void LiveNetImp::transport_check_routes(const std::vector<uint64_t>& session_ids) {
  if (!transport_thread_) return;
  transport_thread_->Post([this, session_ids] { check_routes_n(session_ids); });
}

// Checks the mirrored routes of the listed sessions and marks the broken ones. The first fault
// found in a section ends the search through it, and a section without a fault leaves the reason
// null and is passed over.
void LiveNetImp::check_routes_n(const std::vector<uint64_t>& session_ids) {
  for (const auto& [id, section] : transport_sections_) {
    if (std::find(session_ids.begin(), session_ids.end(), id) == session_ids.end()) continue;
    const uint16_t network = static_cast<uint16_t>(id & 0xFFF);
    const char* reason = nullptr;
    for (const auto& [destination, routes] : section.routes()) {
      if (routes.empty()) {
        reason = "empty route";
        break;
      }
      const Route::RouteUnit* hop = section.first_hop(*routes.begin());
      if (!hop) {
        reason = "empty peer";
        break;
      }
      if (channel_) {
        bool has_port = false;
        for (cricket::Port* port : channel_->active_ports()) {
          if (port->Network() && port->Network()->id() == network) has_port = true;
        }
        // A missing connection counts only while the network has an active port. Without a port or
        // a channel no verdict is given, so a network that is away does not mark its routes as
        // malformed.
        if (has_port && !channel_->FindConnection(network, hop->node)) {
          reason = "unknown peer";
          break;
        }
      }
    }
    if (!reason) continue;
    RTC_LOG(LS_ERROR) << "[session check] try context:" << (id >> 32)
                      << " on node:" << section.node() << ",network:" << network
                      << ",session:" << id << " failed. " << reason;
    const std::string why = reason;
    const uint64_t session_id = id;
    // Sessions are handled on io_, not on this thread. Id and text are captured by value, and the
    // session is looked up again because it may have been closed before the task runs.
    boost::asio::post(*io_, [this, session_id, why] {
      const auto session = sessions_.find(session_id);
      if (session == sessions_.end()) return;
      session->second->check_text = why;
      session->second->set_state(ZKRTN_SESSION_ROUTE_MALFORMED);
    });
  }
}

// Applies the routes a server sends for one node. A route that matches no session, or the wrong
// one, is logged and skipped without stopping the others, and one acknowledgement goes out after
// the whole list.
void LiveNetImp::handle_route_ctrl(ControlPacket& packet, Node& node) {
  const auto& body = static_cast<RouteCtrl*>(packet.body_msg.get())->proto();
  for (const rtn::Route& proto : body.routes()) {
    const Route route = Route::FromProto(proto);
    // The upper 32 bits of the destination are the context; with this node's id they lead to the
    // local session.
    const auto found =
        sessions_.find(session_id_of(static_cast<uint32_t>(route.destination >> 32), node.id));
    if (found == sessions_.end()) {
      RTC_LOG(LS_ERROR) << "[signal recv message] unknown route: " << route.to_string();
      continue;
    }
    Session& session = *found->second;
    // A publishing session must be named exactly. For a subscribing one the match by context and
    // node is enough.
    if (session.type == ZKRTN_SESSION_PUB && session.session_id != route.destination) {
      RTC_LOG(LS_ERROR) << "[route garbage]" << route.to_string() << " dst should be "
                        << session.session_id;
      continue;
    }
    session.routed_time = rtc::TimeMillis();
    // Starts as true so that a session's very first route counts as a change.
    bool changed = true;
    if (!session.route_section) {
      session.route_section = std::make_shared<RouteSection>(session.node_id, session.session_id);
      session.route_section->add_route(route, false);
    } else {
      changed = session.route_section->add_route(route, false);
    }
    // A session that is already routed keeps its state, so a changed route is reported by hand.
    // This must come before set_state below, or a first route would be taken for a change of an
    // already routed session.
    if (session.state() == ZKRTN_SESSION_ROUTED && changed) {
      on_session_state(session, ZKRTN_SESSION_ROUTED);
    }
    // From here on on_connection_state no longer repeats the open request for this session.
    session.routed = true;
    session.set_state(ZKRTN_SESSION_ROUTED);
    // The mirror must be updated before the check is posted, since the check reads the mirrored
    // section and not session.route_section.
    transport_update_routes(node, session.session_id, route);
    if (changed) transport_check_routes({session.session_id});
  }
  send_ack(ROUTE_CTRL_ACK, node, packet.rtn_msg.transaction());
}

}  // namespace zkrtn
