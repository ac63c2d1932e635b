// What the signalling servers send: replies that complete pending requests, registration and
// session results, peer lists, probe acknowledgements and route notifications.
#include <algorithm>
#include <sstream>

#include "livenet/core/live_net_imp.h"
#include "livenet/core/packet/control_packet.h"
#include "platform/rtcbase/logging.h"
#include "platform/rtcbase/time_utils.h"

namespace zkrtn {

// Reacts to the signalling connection and to the messages that arrive on it. When the connection
// opens, nodes are registered or kept alive and the periodic probe and session checks are run.
// handle_message parses a packet, settles the pending request with the same transaction, finds the
// addressed node and then branches on the message type. The handlers update the shared node,
// session and peer tables, and notifications from the server are answered through send_ack under
// their own transaction.
void LiveNetImp::on_open() {
  RTC_LOG(LS_INFO) << "[signal connection established]";
  for (auto& entry : nodes_) {
    if (entry.second->registered) {
      signal_keepalive(*entry.second, true);
    } else {
      signal_register(*entry.second);
    }
  }
  signal_periodic_check({"probe", "session"}, true);
}

void LiveNetImp::on_close() { RTC_LOG(LS_INFO) << "[signal connection disposed]"; }

cricket::Candidate LiveNetImp::to_candidate(const std::string& address) {
  rtc::SocketAddress parsed;
  // A text that does not parse leaves the address empty; the ports refuse a candidate they
  // cannot reach.
  parsed.FromString(address);
  return cricket::Candidate("udp", parsed, "local", 0, 0);
}

// Returns -1 for a packet that does not parse, has node id 0 or names an unknown node. Unhandled
// types and replies for unknown sessions still return 0.
int LiveNetImp::handle_message(const uint8_t* data, int len) {
  ControlPacket packet;
  if (!data || len < 0 || packet.parse(data, static_cast<size_t>(len)) != 0) {
    RTC_LOG(LS_ERROR) << "[signal recv message]"
                      << "[parse failed]";
    return -1;
  }
  const std::string& transaction = packet.rtn_msg.transaction();
  // Requests are keyed by transaction. The entry is removed before the node is checked, so a reply
  // settles its request even if the node is no longer known.
  const auto pending = requests_.find(transaction);
  if (pending != requests_.end()) {
    if (pending->second.send_count >= 2) {
      RTC_LOG(LS_INFO) << "[signal resend replied]" << transaction
                       << ", resend times:" << pending->second.send_count;
    }
    requests_.erase(pending);
  }
  // The server is reachable again: exhausted requests get another round of attempts.
  for (auto& entry : requests_) {
    request& r = entry.second;
    // The limit moves up while send_count keeps counting: with 3 resend times, a request stopped
    // at 3 of 3 gets limit 6. Requests still below their limit are left as they are.
    if (r.send_count >= r.limit) {
      r.last_send = 0;
      r.limit = r.send_count + options_.signal_resend_times;
    }
  }
  const uint64_t node_id = packet.node.id;
  if (node_id == 0) {
    RTC_LOG(LS_ERROR) << "[signal recv message] node is nil " << packet.to_string();
    return -1;
  }
  const auto found = nodes_.find(node_id);
  if (found == nodes_.end()) {
    RTC_LOG(LS_ERROR) << "[signal recv message] unrecognized node " << packet.to_string();
    return -1;
  }
  Node& node = *found->second;

  switch (static_cast<int>(packet.rtn_msg.type())) {
    case REGISTER_ACK:
    case KEEPALIVE_ACK:
      handle_register_reply(packet, node);
      break;
    case SESSION_PUB_ACK: {
      const uint64_t session_id =
          static_cast<SessionPubAck*>(packet.body_msg.get())->proto().session_id();
      const auto session = sessions_.find(session_id);
      if (session == sessions_.end()) {
        RTC_LOG(LS_ERROR) << "[signal recv message] unknown session: " << packet.to_string();
        break;
      }
      RTC_LOG(LS_INFO) << "[signal recv message]" << packet.to_string();
      handle_session_reply(packet, *session->second, true);
      break;
    }
    case CONTEXT_SUB_ACK: {
      const uint32_t context_id =
          static_cast<ContextSubAck*>(packet.body_msg.get())->proto().context_id();
      // This reply carries a context id but no session id, so the key is rebuilt from the context
      // and the answering node.
      const auto session = sessions_.find(session_id_of(context_id, node.id));
      if (session == sessions_.end()) {
        RTC_LOG(LS_ERROR) << "[signal recv message] unknown session: " << packet.to_string();
        break;
      }
      RTC_LOG(LS_INFO) << "[signal recv message]" << packet.to_string();
      handle_session_reply(packet, *session->second, false);
      break;
    }
    case SESSION_UNPUB_ACK:
    case CONTEXT_UNSUB_ACK:
    case MSG_SESSION_CLOSE:
    case MSG_SESSION_CLOSE_ACK:
      RTC_LOG(LS_INFO) << "[signal recv message]" << packet.to_string();
      break;
    case ROUTE_PEER:
      handle_route_peer(packet, node);
      break;
    case ROUTE_PROBE_ACK: {
      RTC_LOG(LS_VERBOSE) << "[signal recv message]" << packet.to_string();
      const auto probe = sent_probes_.find(transaction);
      if (probe != sent_probes_.end()) {
        // Stamped before the copy below, so the entry in acked_probes_ carries the time too; the
        // original stays in sent_probes_.
        probe->second.acknowledged = rtc::TimeUTCMillis();
        acked_probes_[transaction] = probe->second;
      }
      break;
    }
    case ROUTE_CTRL:
      handle_route_ctrl(packet, node);
      break;
    case ROUTE_CTRL_NOTIFY:
      handle_route_ctrl_notify(packet, node);
      break;
    default:
      break;
  }
  return 0;
}

// Serves both registration and keepalive replies: either kind can register the node or mark it
// rejected, with registered and register_rejected kept opposite.
void LiveNetImp::handle_register_reply(ControlPacket& packet, Node& node) {
  const bool keepalive = static_cast<int>(packet.rtn_msg.type()) == KEEPALIVE_ACK;
  if (keepalive) {
    RTC_LOG(LS_VERBOSE) << "[signal recv message]" << packet.to_string();
  } else {
    RTC_LOG(LS_INFO) << "[signal recv message]" << packet.to_string();
  }
  // Must read the state before set_state below overwrites it: a keepalive answered after a timeout
  // means the node is back, and its transport statistics are synchronised again.
  if (keepalive && node.state() == ZKRTN_NODE_REGISTER_TIMEOUT) post_sync_transport_stats(node.id);
  const ControlReply reply = packet.reply();
  node.last_answer_time = rtc::TimeUTCMillis();
  if (reply.code == 0) {
    node.registered = true;
    node.register_rejected = false;
    node.set_state(ZKRTN_NODE_REGISTERED);
  } else {
    node.register_rejected = true;
    node.registered = false;
    node.set_state(ZKRTN_NODE_REGISTER_REJECTED);
  }
  // A registration reply triggers the synchronisation whether it was accepted or rejected; an
  // ordinary keepalive does not.
  if (!keepalive) post_sync_transport_stats(node.id);
}

// The publish flag must match the message type, since it decides whether the body is read as a
// SessionPubAck with its destination nodes.
void LiveNetImp::handle_session_reply(ControlPacket& packet, Session& session, bool publish) {
  const ControlReply reply = packet.reply();
  session.last_reply_time = rtc::TimeMillis();
  session.reply_text = reply.toString();
  if (reply.code == 0) {
    if (publish) {
      const auto& ack = static_cast<SessionPubAck*>(packet.body_msg.get())->proto();
      // Each accepted reply replaces the destination list, so nodes missing from the new reply
      // disappear.
      session.dst_nodes.clear();
      for (const rtn::Node& dst : ack.dst_nodes()) session.dst_nodes.push_back(dst.id());
    }
    session.rejected = false;
    session.acked = true;
    const ZkrtnSessionState state = session.state();
    // Relies on the order of the enum: a repeated acknowledgement leaves a session between ROUTED
    // and NOTIFIED where it is instead of setting it back to OPENED.
    if (state < ZKRTN_SESSION_ROUTED || state > ZKRTN_SESSION_NOTIFIED) {
      session.set_state(ZKRTN_SESSION_OPENED);
    }
  } else {
    session.rejected = true;
    // A rejection also withdraws routing and notification progress, so the flags agree with the
    // rejected state.
    session.acked = false;
    session.routed = false;
    session.notified = false;
    session.set_state(ZKRTN_SESSION_OPEN_REJECTED);
  }
}

// Compares the new peer list with the stored one, withdraws what has vanished, then stores the
// list and has routes checked. With A and B known and B, C, B received, A is withdrawn, B stays
// and C is new.
void LiveNetImp::handle_route_peer(ControlPacket& packet, Node& node) {
  const auto& body = static_cast<RoutePeer*>(packet.body_msg.get())->proto();
  const std::set<std::string> peers(body.peers().begin(), body.peers().end());
  // A reference into route_peers_, created empty on first use; assigning to it later updates the
  // table itself.
  std::set<std::string>& known = route_peers_[node.id];
  if (known == peers) {
    RTC_LOG(LS_VERBOSE) << "same peer list";
    return;
  }
  std::ostringstream line;
  line << "[node peers]" << node.to_string() << " update route peers:";
  for (const std::string& peer : peers) line << " " << peer;
  RTC_LOG(LS_INFO) << line.str();

  const uint16_t network_id = NetworkIdOfNode(node.id);
  for (const std::string& peer : known) {
    if (peers.count(peer)) continue;
    const cricket::Candidate candidate = to_candidate(peer);
    // The lambda captures locals by reference, so it has to finish before this loop pass ends.
    invoke_on_transport([&] {
      if (channel_) channel_->RemoveRemoteCandidate(candidate, network_id);
    });
    // The report for a withdrawn peer is filled by hand, not measured: full loss and no ping
    // responses.
    cricket::ConnectionInfo lost;
    lost.local_candidate.set_node_id(node.id);
    lost.remote_candidate = candidate;
    lost.timeout = false;
    lost.rtt = 3000;
    lost.send_lost_rate = 100;
    lost.recv_ping_responses = 0;
    signal_route_probe(lost, true);
  }
  // Stored after the loop above, which needs the old list, and before add_route_peers, which is
  // given just the node id.
  known = peers;

  add_route_peers(node.id);
  if (!contexts_.empty()) {
    std::vector<uint64_t> session_ids;
    // One id per context, each combined with this node, so sessions on other nodes are not part of
    // the check.
    for (const auto& context : contexts_)
      session_ids.push_back(session_id_of(context.first, node.id));
    transport_check_routes(session_ids);
  }
  send_ack(ROUTE_PEER_ACK, node, packet.rtn_msg.transaction());
}

void LiveNetImp::handle_route_ctrl_notify(ControlPacket& packet, Node& node) {
  RTC_LOG(LS_INFO) << "[signal recv message]" << packet.to_string();
  const auto& body = static_cast<RouteCtrlNotify*>(packet.body_msg.get())->proto();
  for (const uint64_t value : body.session_ids()) {
    // Only the context half of the received id is used: 0x0000000700000002 gives context 7, which
    // is then looked up on the receiving node. Ids without a session here are skipped, and the
    // acknowledgement is still sent.
    const auto session = sessions_.find(session_id_of(static_cast<uint32_t>(value >> 32), node.id));
    if (session == sessions_.end()) continue;
    session->second->notified = true;
    session->second->notified_time = rtc::TimeMillis();
    session->second->set_state(ZKRTN_SESSION_NOTIFIED);
  }
  send_ack(ROUTE_CTRL_NOTIFY_ACK, node, packet.rtn_msg.transaction());
}

void LiveNetImp::send_ack(int type, const Node& node, const std::string& transaction) {
  const MsgType ack = static_cast<MsgType>(type);
  RTC_LOG(LS_VERBOSE) << "[signal send message]" << toString(ack);
  ControlPacket packet(ack, node);
  // Repeats the transaction of the message being answered, which ties the acknowledgement to it.
  packet.rtn_msg.set_transaction(transaction);
  packet.set_reply(CONTROL_REPLY_SUCC.code, CONTROL_REPLY_SUCC.text);
  const std::string bytes = encode(packet);
  // An acknowledgement that encodes to nothing, or has no client to carry it, is dropped without a
  // retry here.
  if (bytes.empty() || !signal_client_) return;
  signal_client_->send_data(reinterpret_cast<const uint8_t*>(bytes.data()),
                            static_cast<int>(bytes.size()));
}

}  // namespace zkrtn
