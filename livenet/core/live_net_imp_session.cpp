// Contexts the host opens and closes, and the sessions they make: one per own node, opened
// plainly when the node is registered with a fresh good probe, else with probes.
#include <algorithm>
#include <random>
#include <sstream>

#include "livenet/core/live_net_imp.h"
#include "livenet/p2p/basic_port_allocator.h"
#include "platform/rtcbase/logging.h"
#include "platform/rtcbase/time_utils.h"

namespace zkrtn {
namespace {

// The limit itself still counts as fresh: a probe acknowledged 30000 ms ago passes and one of
// 30001 ms does not.
constexpr int64_t kProbeFreshMs = 30000;
// The limit is exclusive: a loss rate of 40 passes and 41 does not.
constexpr int32_t kProbeLossLimit = 41;

const char* TypeText(ZkrtnSessionType type) { return type == ZKRTN_SESSION_PUB ? "PUB" : "SUB"; }

// The device gives only the seed, reduced to the range of the generator, and a seed of 0 is
// replaced by 1. The result spans the full 16 bits that the salt takes up in a session id.
uint16_t DrawSalt() {
  std::random_device device("/dev/urandom");
  const uint32_t value = device() % 2147483647u;
  std::minstd_rand generator(value == 0 ? 1 : value);
  return static_cast<uint16_t>(std::uniform_int_distribution<uint32_t>(0, 65535)(generator));
}

}  // namespace

// An OK result means that the work ran in time, not that a session is open. Progress is reported
// later through the session states.
ZkrtnErrCode LiveNetImp::open_session(uint32_t context_id, ZkrtnSessionType type) {
  RTC_LOG(LS_INFO) << "[session user open]" << TypeText(type) << " context:" << context_id;
  return run_session_work([this, context_id, type] { open_context(context_id, type); });
}

ZkrtnErrCode LiveNetImp::close_session(uint32_t context_id) {
  RTC_LOG(LS_INFO) << "[session user close]" << " context:" << context_id;
  return run_session_work([this, context_id] { close_context(context_id); });
}

// Hands the work over and waits for it for at most kStateWaitMs; no result in that time becomes
// the timeout error. The callers' lambdas capture their arguments by value, so the work never
// refers to the waiting caller's stack. The true it returns only marks completion.
ZkrtnErrCode LiveNetImp::run_session_work(std::function<void()> work) {
  const std::optional<bool> done = hand_over(
      [work = std::move(work)] {
        work();
        return true;
      },
      kStateWaitMs);
  if (!done) {
    RTC_LOG(LS_ERROR) << "[signal channel] task execution timeout";
    return ZKRTN_ERR_WORKER_TIMEOUT;
  }
  return ZKRTN_OK;
}

void LiveNetImp::open_context(uint32_t context_id, ZkrtnSessionType type) {
  if (transport_thread_) {
    transport_thread_->Post([this] {
      // The switch to any-address gathering is made only if no network was found and the flag is
      // not yet set, so opening several contexts does not repeat it.
      if (!channel_ || !allocator_ || !channel_->GetNetworkIDs().empty() ||
          (allocator_->flags() & cricket::kFlagAnyAddressOnly)) {
        return;
      }
      RTC_LOG(LS_ERROR) << "[node fallback any] network enumeration failed, use any network";
      channel_->MaybeStartGathering(allocator_->flags() | cricket::kFlagAnyAddressOnly);
      on_event(ZKRTN_EVENT_ENUMERATION_FAILED, "");
    });
  }
  if (nodes_.empty()) {
    RTC_LOG(LS_ERROR) << "[session user open may failed] no network" << TypeText(type)
                      << " context:" << context_id;
  } else {
    // A node counts as connected once the address shown for it differs from its local one, for
    // example local port 4000 shown as port 6200. The result only affects the log; the context is
    // opened either way.
    const bool connected = std::any_of(nodes_.begin(), nodes_.end(), [](const auto& entry) {
      const rtc::SocketAddress& shown = RelayDisplayAddress(*entry.second);
      return shown.ipaddr() != entry.second->local_addr.ipaddr() ||
             shown.port() != entry.second->local_addr.port();
    });
    if (!connected) {
      RTC_LOG(LS_ERROR) << "[session user open may fail] no connected relay " << TypeText(type)
                        << " context:" << context_id;
    }
  }
  // The first send counts as one, so 2 or more means that a request was sent again and is still
  // pending.
  const bool resent = std::any_of(requests_.begin(), requests_.end(),
                                  [](const auto& r) { return r.second.send_count >= 2; });
  if (resent) {
    RTC_LOG(LS_ERROR) << "[signal unreliable]" << requests_.size() << " messages on the way";
  }
  if (signal_client_) signal_client_->on_app_online();
  // The salt is drawn only for the first context and then stays. It is part of the ids under which
  // sections are looked up, so a new draw while contexts are open would no longer lead to their
  // sections.
  if (contexts_.empty()) {
    salt_ = DrawSalt();
    RTC_LOG(LS_INFO) << "[session salt] " << salt_;
  }
  // Opening a context that is already open keeps its first type, and the type of the new call is
  // ignored.
  if (!contexts_.count(context_id)) {
    contexts_.emplace(context_id, std::make_unique<Context>(type, context_id));
  }
  check_session_on_context_change();
}

void LiveNetImp::close_context(uint32_t context_id) {
  // Erased first, because the check below closes exactly those sessions whose context is no longer
  // in the table.
  contexts_.erase(context_id);
  check_session_on_context_change();
  // Counted here and captured, since the task on the transport thread must not read contexts_.
  const size_t remaining = contexts_.size();
  if (transport_thread_) {
    transport_thread_->Post([this, context_id, remaining] {
      forget_context_n(context_id);
      // Any-address gathering ends only when the last context is closed and only if it was
      // switched on.
      if (remaining != 0 || !channel_ || !allocator_ ||
          !(allocator_->flags() & cricket::kFlagAnyAddressOnly)) {
        return;
      }
      RTC_LOG(LS_ERROR) << "[node fallback any] all session are closed, same to the any-node";
      channel_->MaybeStartGathering(allocator_->flags() & ~cricket::kFlagAnyAddressOnly);
    });
  }
}

// Stores a new session and reports its first state. The reference taken before the move stays
// valid because the object itself does not move. The callback is set only after storing, so the
// initial state has to be reported by hand.
void LiveNetImp::attach_new_session(const Context& context, const Node& node,
                                    uint64_t session_id) {
  auto session =
      std::make_unique<Session>(context.type, context.context_id, session_id, node.id);
  Session& record = *session;
  sessions_.emplace(session_id, std::move(session));
  record.set_callback(this);
  on_session_state(record, record.state());
}

// Brings the sessions in line with contexts and nodes: it closes those whose context is gone,
// rates each node by its acknowledged probes, and opens whatever pair of context and node has no
// session yet. Running it again with nothing changed opens and closes nothing.
void LiveNetImp::check_session_on_context_change() {
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    if (contexts_.count(it->second->context_id)) {
      ++it;
      continue;
    }
    const auto node = nodes_.find(it->second->node_id);
    // Without its node a session is dropped with no close request. Otherwise both calls must come
    // before the erase, since they read the session.
    if (node != nodes_.end()) {
      transport_update_routes(*node->second, it->first, std::nullopt);
      signal_close_session(*node->second, *it->second);
    }
    it = sessions_.erase(it);
  }

  // The clock with which signal_route_probe stamps its probes. TimeMillis has another origin and
  // would give wrong ages.
  const int64_t now = rtc::TimeUTCMillis();
  std::map<uint64_t, bool> probe_good;
  for (const auto& entry : nodes_) {
    const Node& node = *entry.second;
    std::ostringstream line;
    line << "[node probe]" << node.to_string();
    bool good = false;
    // The arrow ends the id, so that node 12 does not pick up the probes of node 123.
    const std::string prefix = "probe" + std::to_string(node.id) + "->";
    for (const auto& [key, probe] : acked_probes_) {
      if (key.compare(0, prefix.size(), prefix) != 0) continue;
      const cricket::ConnectionInfo& c = probe.connection;
      // One fresh, answered probe with low loss is enough for the node. The loop still goes on, so
      // that the log line shows each of its probes.
      if (now - probe.acknowledged <= kProbeFreshMs && c.recv_ping_responses != 0 &&
          c.send_lost_rate < kProbeLossLimit) {
        good = true;
      }
      line << " " << c.local_candidate.node_id() << "->" << c.remote_candidate.node_id() << ":"
           << c.remote_candidate.address().ToString() << "[writable timeout:"
           << (c.timeout ? 1 : 0) << "|pings:" << c.recv_ping_responses
           << "|lost:" << c.send_lost_rate << "|rtt:" << c.rtt
           << "|since:" << (now - probe.acknowledged) / 1000 << "s]";
    }
    RTC_LOG(LS_INFO) << line.str();
    probe_good[node.id] = good;
  }

  const cricket::IceTransportStats stats = GetTransportStats();
  for (const auto& context : contexts_) {
    for (const auto& entry : nodes_) {
      const Node& node = *entry.second;
      const uint64_t session_id = session_id_of(context.first, node.id);
      if (sessions_.count(session_id)) continue;
      attach_new_session(*context.second, node, session_id);
      const Session& session = *sessions_.at(session_id);
      // Only a registered node with a good probe gets the short request. In the other cases the
      // current connection figures go along with it.
      if (node.state() == ZKRTN_NODE_REGISTERED && probe_good[node.id]) {
        signal_open_session(node, session);
      } else {
        signal_open_session_with_probe(node, session, stats);
      }
    }
  }
}

// Called for a node that is new or has come back. A session it still has only gets a new creation
// time and sends nothing; a missing one is made and opened without probes.
void LiveNetImp::check_session_on_node_create(Node& node) {
  for (const auto& context : contexts_) {
    const uint64_t session_id = session_id_of(context.first, node.id);
    const auto found = sessions_.find(session_id);
    if (found != sessions_.end()) {
      found->second->created_time = rtc::TimeMillis();
      continue;
    }
    attach_new_session(*context.second, node, session_id);
    signal_open_session(node, *sessions_.at(session_id));
  }
}

}  // namespace zkrtn
