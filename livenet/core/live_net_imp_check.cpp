// Application state from the host, and the 100 ms housekeeping of the worker thread: pruned
// nodes, resend rounds, node and session time-outs, re-opening with probes, context results.
#include <algorithm>
#include <limits>

#include "livenet/core/live_net_imp.h"
#include "livenet/core/packet/control_packet.h"
#include "platform/rtcbase/logging.h"
#include "platform/rtcbase/time_utils.h"

namespace zkrtn {
namespace {

// The comparison is strict: a node pruned exactly 30000 ms ago still stays for another round.
constexpr int64_t kPrunedNodeLingerMs = 30000;
constexpr int64_t kCheckIntervalMs = 100;

// Compares whole values, not bits: a combination such as 1 | 2 = 3 matches no case and counts as
// not usable.
bool IsUsableNetwork(int type) {
  switch (type) {
    case 1:    // Ethernet
    case 2:    // Wifi
    case 4:    // Cellular
    case 64:   // 2G
    case 128:  // 3G
    case 256:  // 4G
    case 512:  // 5G
      return true;
  }
  return false;
}

}  // namespace

void LiveNetImp::app_online() {
  RTC_LOG(LS_INFO) << "APP online";
  // Runs in place when called from a callback on the worker thread: a posted task would run
  // only after this call returned.
  const std::optional<bool> done = hand_over(
      [this] {
        const bool usable = std::any_of(nodes_.begin(), nodes_.end(), [](const auto& entry) {
          const Node& node = *entry.second;
          return !node.pruned && node.local_candidate &&
                 IsUsableNetwork(node.local_candidate->network_type());
        });
        // True only says that the task ran. Without a usable network the signalling client is not
        // told that the application is back.
        if (!usable) return true;
        const size_t resent = std::count_if(requests_.begin(), requests_.end(),
                                            [](const auto& r) { return r.second.send_count > 1; });
        if (resent > 0) {
          RTC_LOG(LS_ERROR) << "[signal unreliable]" << requests_.size() << " messages on the way";
        }
        if (signal_client_) signal_client_->on_app_online();
        return true;
      },
      kStateWaitMs);
  if (!done) RTC_LOG(LS_ERROR) << "[signal channel] task execution timeout";
}

void LiveNetImp::app_offline() { RTC_LOG(LS_INFO) << "APP offline"; }

ZkrtnErrCode LiveNetImp::carry_network_traffic(bool carry) {
  RTC_LOG(LS_WARNING) << "[transport channel] RTN carry network traffic? " << (carry ? 1 : 0);
  options_.carry_network_traffic = carry;
  return ZKRTN_OK;
}

ZkrtnErrCode LiveNetImp::enable_multipath_traffic(bool enable) {
  RTC_LOG(LS_WARNING) << "[transport channel] RTN enable multipath traffic? " << (enable ? 1 : 0);
  options_.enable_multipath_traffic = enable;
  return ZKRTN_OK;
}

// One round, then the next is armed at the end. An error is only logged, so a cancelled wait still
// does a full round and re-arms.
void LiveNetImp::periodic_check(const boost::system::error_code& error) {
  if (error) RTC_LOG(LS_WARNING) << "periodic_check canceled " << error.message();

  // Nodes that stayed pruned: their sessions close and the servers forget them.
  for (auto it = nodes_.begin(); it != nodes_.end();) {
    Node& node = *it->second;
    if (!node.pruned || rtc::TimeMillis() - node.pruned_time <= kPrunedNodeLingerMs) {
      ++it;
      continue;
    }
    // The sessions go before their node, because the route update and the close request both need
    // the node record. Each erase happens after the last use of the session.
    for (auto s = sessions_.begin(); s != sessions_.end();) {
      if (s->second->node_id != node.id) {
        ++s;
        continue;
      }
      transport_update_routes(node, s->first, std::nullopt);
      signal_close_session(node, *s->second);
      s = sessions_.erase(s);
    }
    RTC_LOG(LS_INFO) << "[signal send message]" << "UNREGISTER" << " " << node.to_string();
    // The pending request holds the encoded text, so it can be resent after the node is erased
    // below. Its key starts with "node", one of the prefixes passed to the resend round that
    // follows.
    const std::string key = "node" + std::to_string(node.id) + "unregister";
    ControlPacket packet(UNREGISTER, node);
    packet.rtn_msg.set_transaction(key);
    signal_send_request(key, encode(packet));
    it = nodes_.erase(it);
  }

  signal_periodic_check({"node", "probe", "session"}, false);

  for (auto& entry : nodes_) {
    // Measured on the wall clock, unlike the other ages in this method, which use the monotonic
    // one: last_answer_time has to be stamped with TimeUTCMillis.
    if (rtc::TimeUTCMillis() - entry.second->last_answer_time >= options_.node_timeout) {
      entry.second->set_state(ZKRTN_NODE_REGISTER_TIMEOUT);
    }
  }

  for (auto& entry : sessions_) {
    Session& session = *entry.second;
    const auto context = contexts_.find(session.context_id);
    // A context already resolved as routed (result 1) gives its sessions the routed limit. An
    // unresolved, failed or missing context gives the ordinary one.
    const int64_t timeout = context != contexts_.end() && context->second->result == 1
                                ? options_.routed_session_timeout
                                : options_.session_timeout;
    // A session that is both acknowledged and routed does not time out here. Otherwise the
    // acknowledgement tells the two failures apart: with it the route is missing, without it the
    // open went unanswered.
    if (!(session.acked && session.routed) &&
        rtc::TimeMillis() - session.created_time >= timeout) {
      session.set_state(session.acked ? ZKRTN_SESSION_ROUTE_TIMEOUT : ZKRTN_SESSION_OPEN_TIMEOUT);
    }
    if (session.state() == ZKRTN_SESSION_OPENED && session.acked && !session.routed &&
        session.last_reply_time != 0 &&
        rtc::TimeMillis() - session.last_reply_time > options_.session_probe_delay) {
      // Zero marks this reply as used, so the re-open happens once per reply and not every 100 ms.
      // With a delay of 2000, a reply stamped 10000 qualifies from 12001 on.
      session.last_reply_time = 0;
      RTC_LOG(LS_WARNING) << "[session re-open with probe]" << session.to_string();
      const cricket::IceTransportStats stats = GetTransportStats();
      const auto node = nodes_.find(session.node_id);
      if (node != nodes_.end()) signal_open_session_with_probe(*node->second, session, stats);
    }
  }

  for (auto& entry : contexts_) {
    Context& context = *entry.second;
    if (context.resolved || rtc::TimeMillis() - context.created_time < options_.session_timeout) {
      continue;
    }
    // Each context is judged once, after session_timeout; later rounds skip it.
    context.resolved = true;
    // Only the session on the main network counts: a context routed solely on another network is
    // reported as failed, with result 2.
    const uint64_t main_session = session_id_on_network(context.context_id, main_network_id_.load());
    const auto session = sessions_.find(main_session);
    const std::string head = "[context resolved] user:" + std::to_string(options_.user) + " " +
                             context.to_string();
    if (session != sessions_.end() && session->second->routed) {
      const std::string text = head + " routed";
      RTC_LOG(LS_INFO) << text;
      context.result = 1;
      if (callback_) callback_->on_context(1, context.context_id, text.c_str());
    } else {
      const std::string text = head + " route failed";
      RTC_LOG(LS_ERROR) << text;
      context.result = 2;
      if (callback_) callback_->on_context(2, context.context_id, text.c_str());
    }
  }

  const int64_t deadline = multipath_deadline_.load();
  // Zero means that no deadline is set, and the largest value means that multipath has no end;
  // neither expires.
  if (deadline > 0 && deadline != std::numeric_limits<int64_t>::max() &&
      deadline <= rtc::TimeMillis()) {
    RTC_LOG(LS_WARNING) << "[multipath close] time is up. last "
                        << (rtc::TimeMillis() - multipath_start_.load()) / 1000 << "s";
    multipath_start_.store(0);
    // Back to zero, so the next round does not close multipath again.
    multipath_deadline_.store(0);
    transport_prepare_routes(contexts_);
  }

  const auto interval = std::chrono::milliseconds(kCheckIntervalMs);
  // The timer is missing on the first round and after dispose_signal_channel has reset it;
  // otherwise the same one is reused.
  if (check_timer_) {
    check_timer_->expires_after(interval);
  } else {
    check_timer_ = std::make_unique<websocketpp::steady_timer>(*io_, interval);
  }
  // Armed after the work is done, so rounds do not overlap and the real period is 100 ms plus the
  // length of the round.
  check_timer_->async_wait(
      [this](const boost::system::error_code& result) { periodic_check(result); });
}

}  // namespace zkrtn
