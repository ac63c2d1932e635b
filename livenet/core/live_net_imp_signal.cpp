// Signalling requests: one pending request per node and per session, kept under its
// transaction text until a reply removes it, sent at once and resent by the periodic rounds;
// and the keepalive rounds that register and keep alive the own nodes.
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <sstream>

#include "livenet/core/live_net_imp.h"
#include "livenet/core/packet/control_packet.h"
#include "platform/rtcbase/logging.h"
#include "platform/rtcbase/time_utils.h"

namespace zkrtn {
namespace {

// compare stops at the end of the text, so a text shorter than the prefix is simply unequal.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The decimal id right after `prefix` in `key`, as its canonical text; empty when none.
std::string IdAfter(const std::string& key, size_t prefix_length) {
  // For "node12register" and a prefix length of 4 the scan stops at 6 and gives "12". Going
  // through a number drops leading zeros, so the text matches keys built with to_string.
  size_t end = prefix_length;
  while (end < key.size() && std::isdigit(static_cast<unsigned char>(key[end]))) ++end;
  if (end == prefix_length) return {};
  return std::to_string(
      std::strtoull(key.substr(prefix_length, end - prefix_length).c_str(), nullptr, 10));
}

// What a relay looks like from here: its public address if known, else its private one,
// else its local one.
const rtc::SocketAddress& DisplayAddress(const Node& node) {
  if (!node.public_addr.IsNil()) return node.public_addr;
  if (!node.private_addr.IsNil()) return node.private_addr;
  return node.local_addr;
}

Node RelayOf(const cricket::Candidate& remote) {
  Node relay;
  // The far end of a connection gets role 2, while on_candidate_gathered gives the own nodes role
  // 1.
  relay.role = 2;
  relay.id = remote.node_id();
  relay.set_outer_addr(remote.address());
  return relay;
}

void FillProbe(rtn::RouteProbe* probe, const Node& relay, int32_t lost, int32_t rtt) {
  rtn::Node* destination = probe->mutable_node();
  // An id of 0 means that the relay's id is not known, so the field is left unset and the address
  // alone names the relay.
  if (relay.id != 0) destination->set_id(relay.id);
  destination->set_type(rtn::RELAY);
  destination->add_addrs(DisplayAddress(relay).ToString());
  // The message fields are unsigned, so both values are expected to be 0 or more.
  probe->set_lost(static_cast<uint32_t>(lost));
  probe->set_rtt(static_cast<uint32_t>(rtt));
}

}  // namespace

std::string LiveNetImp::encode(ControlPacket& packet) { return packet.pack(); }

// Puts a request in the table and tries to send it at once. An older request for the same node or
// session is removed first, so the periodic rounds repeat only the latest wish. Probe keys begin
// with neither word and replace only an entry with exactly the same key.
void LiveNetImp::signal_send_request(const std::string& key, const std::string& data) {
  // A request that could not be encoded would go out empty on every round.
  if (data.empty()) return;
  if (StartsWith(key, "node")) {
    const std::string id = IdAfter(key, 4);
    if (!id.empty()) {
      // For example, "node12keepalive" removes a pending "node12register", so the two are not
      // resent side by side.
      for (const char* kind : {"register", "keepalive", "unregister"}) {
        requests_.erase("node" + id + kind);
      }
    }
  } else if (StartsWith(key, "session")) {
    const std::string id = IdAfter(key, 7);
    if (!id.empty()) {
      // These must be spelled exactly like the key endings in send_open_request and
      // signal_close_session, "ubsub" included. Otherwise a pending open would survive the close
      // and be sent again after it.
      for (const char* kind : {"pub", "sub", "unpub", "ubsub"}) {
        requests_.erase("session" + id + kind);
      }
    }
  }
  request& entry = requests_[key];
  // The entry starts as never sent and is updated only when the send succeeds. If there is no
  // client or it refuses, the last send time stays 0 and the next round sends without waiting for
  // the interval.
  entry = request{data, 0, 0, options_.signal_resend_times};
  if (signal_client_ && signal_client_->send_data(reinterpret_cast<const uint8_t*>(data.data()),
                                                  static_cast<int>(data.size()))) {
    entry.send_count = 1;
    entry.last_send = rtc::TimeMillis();
  }
}

// Resends pending requests in the order of the given prefixes. With force set, both the waiting
// time and the send limit are ignored.
void LiveNetImp::signal_periodic_check(const std::vector<std::string>& prefixes, bool force) {
  for (const std::string& prefix : prefixes) {
    for (auto& [key, entry] : requests_) {
      if (!StartsWith(key, prefix)) continue;
      const int64_t now = rtc::TimeMillis();
      if (!force) {
        const int64_t interval = StartsWith(key, "session") ? options_.signal_resend_urgent_timeout
                                                            : options_.signal_resend_normal_timeout;
        // With an interval of 2000 and a last send at 10000, a round at 11500 skips the request
        // and one at 12000 sends it. A request never sent does not wait at all.
        if (entry.last_send != 0 && now - entry.last_send < interval) continue;
        // The first send is counted too, so a limit of 3 means three sends in all. A used-up
        // request stays in the table, where a forced round can still send it.
        if (entry.send_count >= entry.limit) continue;
      }
      if (!signal_client_) continue;
      // A failed send changes neither count nor time, so it uses up no attempt and the next round
      // tries again.
      if (!signal_client_->send_data(reinterpret_cast<const uint8_t*>(entry.data.data()),
                                     static_cast<int>(entry.data.size()))) {
        continue;
      }
      if (entry.last_send != 0) {
        RTC_LOG(LS_WARNING) << "[signal resend]" << key << " on " << signal_client_->toString()
                            << ", elapsed:" << (now - entry.last_send) / 1000
                            << "s, now total resend times:" << entry.send_count + 1;
      } else {
        RTC_LOG(LS_WARNING) << "[signal resend]" << key << " on " << signal_client_->toString()
                            << ", first send, now total resend times:" << entry.send_count + 1;
      }
      entry.last_send = rtc::TimeMillis();
      ++entry.send_count;
    }
  }
  if (signal_client_) signal_client_->on_periodic_check();
}

// One keepalive round: nodes not yet registered send a registration again, the others a keepalive.
// Each one replaces the node's pending request, so its send count starts over with the round.
void LiveNetImp::periodic_keepalive(const boost::system::error_code& error) {
  if (error) RTC_LOG(LS_WARNING) << "periodic_keepalive canceled " << error.message();
  for (auto& entry : nodes_) {
    if (entry.second->registered) {
      signal_keepalive(*entry.second, false);
    } else {
      signal_register(*entry.second);
    }
  }
  // Re-armed at a period of 0 or below, the timer would be due at once, round after round,
  // and the worker thread would never wait again: the first round stays the only one.
  if (options_.node_keepalive_interval <= 0) return;
  const auto interval = std::chrono::milliseconds(options_.node_keepalive_interval);
  // The first round makes the timer and later ones only move its expiry. The expiry must be set
  // before the wait below, which waits for the expiry in force when it starts.
  if (keepalive_timer_) {
    keepalive_timer_->expires_after(interval);
  } else {
    keepalive_timer_ = std::make_unique<websocketpp::steady_timer>(*io_, interval);
  }
  keepalive_timer_->async_wait(
      [this](const boost::system::error_code& result) { periodic_keepalive(result); });
}

// Asks the servers to register an own node. The same text serves as table key and as transaction,
// which is what lets a reply be matched to the pending request.
void LiveNetImp::signal_register(const Node& node) {
  RTC_LOG(LS_INFO) << "[signal send message]"
                   << "REGISTER"
                   << " " << node.to_string();
  const std::string key = "node" + std::to_string(node.id) + "register";
  ControlPacket packet(REGISTER, node);
  packet.rtn_msg.set_transaction(key);
  packet.set_msg(REGISTER, std::make_unique<Register>());
  signal_send_request(key, encode(packet));
}

// The flag chooses only the log level: address changes and returning nodes are logged openly, the
// periodic rounds quietly. The packet has no body, as the node it is built with is all it carries.
void LiveNetImp::signal_keepalive(const Node& node, bool info) {
  if (info) {
    RTC_LOG(LS_INFO) << "[signal send message]"
                     << "KEEPALIVE"
                     << " " << node.to_string();
  } else {
    RTC_LOG(LS_VERBOSE) << "[signal send message]"
                        << "KEEPALIVE"
                        << " " << node.to_string();
  }
  const std::string key = "node" + std::to_string(node.id) + "keepalive";
  ControlPacket packet(KEEPALIVE, node);
  packet.rtn_msg.set_transaction(key);
  signal_send_request(key, encode(packet));
}

// Shared by the plain open, the open with probes and the connection reports. A publisher names its
// session, a subscriber only its context. The key does not depend on the probes, so a newer call
// replaces the pending request and the latest figures are the ones resent.
void LiveNetImp::send_open_request(const Node& node, const Session& session,
                                   const std::vector<ProbeEntry>& probes) {
  const bool publish = session.type == ZKRTN_SESSION_PUB;
  const MsgType type = publish ? SESSION_PUB : CONTEXT_SUB;
  const std::string key =
      "session" + std::to_string(session.session_id) + (publish ? "pub" : "sub");
  ControlPacket packet(type, node);
  packet.rtn_msg.set_transaction(key);
  if (publish) {
    auto body = std::make_unique<SessionPub>();
    body->proto().set_session_id(session.session_id);
    for (const ProbeEntry& p : probes)
      FillProbe(body->proto().add_probes(), p.relay, p.lost, p.rtt);
    packet.set_msg(type, std::move(body));
  } else {
    auto body = std::make_unique<ContextSub>();
    body->proto().set_context_id(session.context_id);
    for (const ProbeEntry& p : probes)
      FillProbe(body->proto().add_probes(), p.relay, p.lost, p.rtt);
    packet.set_msg(type, std::move(body));
  }
  signal_send_request(key, encode(packet));
}

// With an empty probe list the request is a plain open.
void LiveNetImp::signal_open_session(const Node& node, const Session& session) {
  RTC_LOG(LS_INFO) << "[signal send message]"
                   << (session.type == ZKRTN_SESSION_PUB ? "SESSION_PUB" : "CONTEXT_SUB") << " "
                   << session.to_string();
  send_open_request(node, session, {});
}

// Sends the close that matches the session type. Its key makes signal_send_request drop a pending
// open for the same session. The session may be erased right afterwards, because only the packed
// data is kept for resending.
void LiveNetImp::signal_close_session(const Node& node, const Session& session) {
  const bool publish = session.type == ZKRTN_SESSION_PUB;
  const MsgType type = publish ? SESSION_UNPUB : CONTEXT_UNSUB;
  RTC_LOG(LS_INFO) << "[signal send message]" << toString(type) << " " << session.to_string();
  const std::string key =
      "session" + std::to_string(session.session_id) + (publish ? "unpub" : "ubsub");
  ControlPacket packet(type, node);
  packet.rtn_msg.set_transaction(key);
  if (publish) {
    auto body = std::make_unique<SessionUnPub>();
    body->proto().set_session_id(session.session_id);
    packet.set_msg(type, std::move(body));
  } else {
    auto body = std::make_unique<ContextUnSub>();
    body->proto().set_context_id(session.context_id);
    packet.set_msg(type, std::move(body));
  }
  signal_send_request(key, encode(packet));
}

// Adds one probe for each connection of this node that has answered a ping. If there is none, the
// request is the same as a plain open.
void LiveNetImp::signal_open_session_with_probe(const Node& node, const Session& session,
                                                const cricket::IceTransportStats& stats) {
  std::ostringstream line;
  line << "[signal send message]"
       << (session.type == ZKRTN_SESSION_PUB ? "SESSION_PUB" : "CONTEXT_SUB") << " with "
       << "ROUTE_PROBE"
       << " " << session.to_string() << " ";
  std::vector<ProbeEntry> probes;
  for (const cricket::ConnectionInfo& info : stats.connection_infos) {
    // The stats cover all networks, so connections of other nodes are left out, as are those
    // without any ping response, whose figures would say nothing about the path.
    if (info.local_candidate.node_id() != node.id || info.recv_ping_responses == 0) continue;
    ProbeEntry entry{RelayOf(info.remote_candidate), info.send_lost_rate,
                     static_cast<int32_t>(info.rtt)};
    line << "Probe[" << node.to_simple_string() << "->" << entry.relay.to_string()
         << "writable timeout:" << (info.timeout ? 1 : 0) << "|lost:" << info.send_lost_rate
         << "|rtt:" << info.rtt << "]";
    // Moved only after the log line above has read the relay.
    probes.push_back(std::move(entry));
  }
  RTC_LOG(LS_INFO) << line.str();
  send_open_request(node, session, probes);
}

// Reports one connection on its own, for the case where no unrouted session can carry it. A
// connection whose local node is not known here is dropped without a request.
void LiveNetImp::signal_route_probe(const cricket::ConnectionInfo& connection, bool info) {
  const auto own = nodes_.find(connection.local_candidate.node_id());
  if (own == nodes_.end()) return;
  const Node& node = *own->second;
  Node relay = RelayOf(connection.remote_candidate);
  std::ostringstream line;
  line << "[signal send message]"
       << "ROUTE_PROBE"
       << " [" << node.to_simple_string() << "->" << relay.to_string()
       << "writable timeout:" << (connection.timeout ? 1 : 0)
       << "|pings:" << connection.recv_ping_responses << "|lost:" << connection.send_lost_rate
       << "|rtt:" << connection.rtt << "]";
  if (info) {
    RTC_LOG(LS_INFO) << line.str();
  } else {
    RTC_LOG(LS_VERBOSE) << line.str();
  }
  // One entry for each pair of own node and relay address, so a newer report replaces the pending
  // one. The part up to the arrow is what check_session_on_context_change searches for when it
  // rates a node.
  const std::string key =
      "probe" + std::to_string(node.id) + "->" + DisplayAddress(relay).ToString();
  ControlPacket packet(ROUTE_PROBE, node);
  packet.rtn_msg.set_transaction(key);
  auto body = std::make_unique<RouteProbe>();
  FillProbe(&body->proto(), relay, connection.send_lost_rate, static_cast<int32_t>(connection.rtt));
  packet.set_msg(ROUTE_PROBE, std::move(body));
  signal_send_request(key, encode(packet));
  // Keeps the latest view of the relay under its id, so that add_route_peers can later find the id
  // that belongs to an address.
  relay_nodes_[relay.id] = std::make_unique<Node>(relay);
  // Stored under the request's key, with the UTC clock against which the age of probes is
  // measured.
  sent_probes_[key] = SignalProbe{connection, rtc::TimeUTCMillis(), 0};
}

// Makes the local helper usable from the other sources. The reference points into the node and
// must not outlive it.
const rtc::SocketAddress& RelayDisplayAddress(const Node& node) { return DisplayAddress(node); }

}  // namespace zkrtn
