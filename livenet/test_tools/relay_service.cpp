/*
 * Answers a client's control messages the way a routing service would, with one relay to offer.
 * `answer()` unwraps a JSON text, decodes the control packet in its `data` and returns the replies
 * as pairs of connection and text, which the caller has to deliver. Publications and subscriptions
 * are kept per context, and `route()` adds route messages once both sides qualify. `mutex_` guards
 * the counts and these tables, and `counted_` wakes callers waiting on the counts.
 */
#include "livenet/test_tools/relay_service.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "livenet/base64.h"
#include "livenet/core/packet/control_packet.h"

namespace livenet_test {
namespace {

using namespace zkrtn;

std::string Envelope(ControlPacket& packet) {
  const std::string bytes = packet.pack();
  nlohmann::json json;
  json["cid"] = 1;
  json["data"] = livenet::base64_encode(reinterpret_cast<const uint8_t*>(bytes.data()),
                                        bytes.size());
  json["logid"] = 1;
  return json.dump();
}

// Messages carry the id of the client node they are meant for, not one of the service.
Node Own(uint64_t id) {
  Node node;
  node.role = 1;
  node.id = id;
  return node;
}

// The request's transaction is echoed so that the client can pair the reply; a code other than 0
// goes out as "rejected".
std::string Reply(MsgType type, uint64_t node, const std::string& transaction, uint32_t code,
                  std::unique_ptr<Msg> body = nullptr) {
  ControlPacket packet(type, Own(node));
  packet.rtn_msg.set_transaction(transaction);
  if (body) packet.set_msg(type, std::move(body));
  packet.set_reply(code, code == 0 ? "success" : "rejected");
  return Envelope(packet);
}

// The comparison is on exact text, so a probe counts when it spells the address just as
// `relay_address_` does.
template <class Probes>
bool NamesRelay(const Probes& probes, const std::string& relay) {
  for (const auto& probe : probes) {
    for (const auto& address : probe.node().addrs()) {
      if (address == relay) return true;
    }
  }
  return false;
}

}  // namespace

RelayService::Counts RelayService::counts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return counts_;
}

bool RelayService::wait_counts(const std::function<bool(const Counts&)>& done,
                               std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // `done` runs with `mutex_` held, so it must look at the counts it is given; calling `counts()`
  // from it would deadlock.
  return counted_.wait_for(lock, timeout, [&] { return done(counts_); });
}

std::vector<std::pair<int, std::string>> RelayService::answer(int connection,
                                                              const std::string& text) {
  std::vector<std::pair<int, std::string>> out;
  // With exceptions turned off, bad JSON gives a discarded value that is not an object; such input
  // returns an empty list and is not counted.
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object() || !json.contains("data") || !json["data"].is_string()) return out;
  const auto bytes = livenet::base64_decode(json["data"].get<std::string>());
  ControlPacket packet;
  if (!bytes || packet.parse(bytes->data(), bytes->size()) != 0) return out;
  const uint64_t node = packet.node.id;
  const std::string& transaction = packet.rtn_msg.transaction();
  // Held until the return, since the tables, the counts and `route()` all depend on it.
  std::lock_guard<std::mutex> lock(mutex_);
  // Waiters wake once the lock is left, after the counting below.
  counted_.notify_all();
  switch (static_cast<int>(packet.rtn_msg.type())) {
    case REGISTER:
    case KEEPALIVE: {
      const bool registering = packet.rtn_msg.type() == rtn::REGISTER;
      uint32_t code = register_code;
      if (!registering) {
        int left = keepalives_rejected.load();
        // Takes one rejection without going below zero even if another thread changes the number;
        // a failed exchange reloads `left`. From 2, this keepalive gets code 9 and 1 remains; from
        // 0 it gets code 0.
        while (left > 0 && !keepalives_rejected.compare_exchange_weak(left, left - 1)) {
        }
        code = left > 0 ? 9 : 0;
      }
      ++(registering ? counts_.registers : counts_.keepalives);
      out.emplace_back(connection,
                       Reply(registering ? REGISTER_ACK : KEEPALIVE_ACK, node, transaction, code));
      // Until the node acknowledged its peer list: the list may have been lost with a
      // connection, and the client ignores a list it has already.
      if (code == 0 && !peer_acked_[node]) {
        auto peers = std::make_unique<RoutePeer>();
        peers->proto().add_peers(relay_address_);
        ControlPacket peer(ROUTE_PEER, Own(node));
        peer.rtn_msg.set_transaction("peer" + std::to_string(node));
        peer.set_msg(ROUTE_PEER, std::move(peers));
        out.emplace_back(connection, Envelope(peer));
      }
      break;
    }
    case UNREGISTER:
      out.emplace_back(connection, Reply(UNREGISTER_ACK, node, transaction, 0));
      break;
    case ROUTE_PROBE:
      ++counts_.probes;
      out.emplace_back(connection, Reply(ROUTE_PROBE_ACK, node, transaction, 0));
      break;
    case SESSION_PUB: {
      ++counts_.pubs;
      const auto& body = static_cast<SessionPub*>(packet.body_msg.get())->proto();
      auto ack = std::make_unique<SessionPubAck>();
      ack->proto().set_session_id(body.session_id());
      out.emplace_back(connection, Reply(SESSION_PUB_ACK, node, transaction, 0, std::move(ack)));
      const uint32_t context = static_cast<uint32_t>(body.session_id() >> 32);
      // A repeated publication updates the same entry: the connection and session are renewed,
      // which matters after a reconnect, while `routed` is kept.
      Party& party = publishers_[context][node];
      party.connection = connection;
      party.node = node;
      party.session = body.session_id();
      // Once a party has named the relay it stays probed, even if a later message comes without
      // probes.
      party.probed = party.probed || NamesRelay(body.probes(), relay_address_);
      route(context, out);
      break;
    }
    case CONTEXT_SUB: {
      ++counts_.subs;
      const auto& body = static_cast<ContextSub*>(packet.body_msg.get())->proto();
      auto ack = std::make_unique<ContextSubAck>();
      ack->proto().set_context_id(body.context_id());
      out.emplace_back(connection, Reply(CONTEXT_SUB_ACK, node, transaction, 0, std::move(ack)));
      Party& party = subscribers_[body.context_id()][node];
      party.connection = connection;
      party.node = node;
      // A subscriber gets the context's id with a zero lower half: context 7 becomes
      // 0x0000000700000000.
      party.session = static_cast<uint64_t>(body.context_id()) << 32;
      party.probed = party.probed || NamesRelay(body.probes(), relay_address_);
      route(body.context_id(), out);
      break;
    }
    case SESSION_UNPUB:
      ++counts_.unpubs;
      out.emplace_back(connection, Reply(SESSION_UNPUB_ACK, node, transaction, 0));
      break;
    case CONTEXT_UNSUB:
      ++counts_.unsubs;
      out.emplace_back(connection, Reply(CONTEXT_UNSUB_ACK, node, transaction, 0));
      break;
    case ROUTE_PEER_ACK:
      ++counts_.peer_acks;
      // Ends the repeated sending of the peer list to this node on registers and keepalives.
      peer_acked_[node] = true;
      break;
    case ROUTE_CTRL_ACK:
      ++counts_.ctrl_acks;
      break;
    case ROUTE_CTRL_NOTIFY_ACK:
      ++counts_.notify_acks;
      break;
    default:
      break;
  }
  return out;
}

// Must be called with `mutex_` held. A publisher that comes first gets nothing yet; when a probed
// subscriber follows, this one call queues messages for both, each on its own party's connection,
// which is why the output carries connection numbers. The two `route_without_` switches waive the
// wait for the missing side.
void RelayService::route(uint32_t context, std::vector<std::pair<int, std::string>>& out) {
  const auto any_probed = [](const std::map<uint64_t, Party>& parties) {
    for (const auto& entry : parties) {
      if (entry.second.probed) return true;
    }
    return false;
  };
  auto& pubs = publishers_[context];
  auto& subs = subscribers_[context];
  const bool have_pub = any_probed(pubs);
  const bool have_sub = any_probed(subs);
  if ((!have_pub && !route_without_publisher) || (!have_sub && !route_without_subscriber)) return;
  auto send_route = [&](Party& party, bool publisher) {
    // A party is routed once; one that has not named the relay is passed over and gets its turn
    // when a later message does.
    if (party.routed || !party.probed) return;
    party.routed = true;
    auto ctrl = std::make_unique<RouteCtrl>();
    rtn::Route* r = ctrl->proto().add_routes();
    r->set_policy(rtn::COST);
    // The publisher's route leads from its node to the relay as next hop, the subscriber's starts
    // at the relay, which is also its previous hop.
    if (publisher) {
      r->set_src(party.node);
      r->set_dst(party.session);
      r->add_next()->set_id(relay_node_id_);
    } else {
      r->set_src(relay_node_id_);
      r->set_dst(party.session);
      r->mutable_prev()->set_id(relay_node_id_);
    }
    r->set_priority(1);
    ControlPacket packet(ROUTE_CTRL, Own(party.node));
    packet.rtn_msg.set_transaction("ctrl" + std::to_string(party.session));
    packet.set_msg(ROUTE_CTRL, std::move(ctrl));
    out.emplace_back(party.connection, Envelope(packet));
    auto notify = std::make_unique<RouteCtrlNotify>();
    // The notification names the whole context with a zero lower half, the same for publishers and
    // subscribers.
    notify->proto().add_session_ids(static_cast<uint64_t>(context) << 32);
    ControlPacket note(ROUTE_CTRL_NOTIFY, Own(party.node));
    note.rtn_msg.set_transaction("notify" + std::to_string(party.session));
    note.set_msg(ROUTE_CTRL_NOTIFY, std::move(notify));
    out.emplace_back(party.connection, Envelope(note));
  };
  for (auto& entry : pubs) send_route(entry.second, true);
  if (have_sub) {
    for (auto& entry : subs) send_route(entry.second, false);
  }
}

}  // namespace livenet_test
