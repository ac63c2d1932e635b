// Received session data (once per sequence number while multipath carries it twice), the
// quality of the main network driving multipath, statistics snapshots, round-trip times.
#include <limits>
#include <sstream>

#include <boost/asio/post.hpp>

#include "livenet/core/live_net_imp.h"
#include "platform/rtcbase/logging.h"
#include "platform/rtcbase/time_utils.h"

namespace zkrtn {
namespace {

// Handles what comes up from the transport channel. Packets go to the host callback, passing a
// duplicate filter while a second network is in use. Quality reports are moved to the io context,
// where those for the main network open, extend or close multipath through multipath_start_ and
// multipath_deadline_; a changed deadline has the routes prepared again. A deadline of 0 means
// closed, kPersistent means open without end, and other positive values are a time in
// milliseconds.
constexpr int64_t kPersistent = std::numeric_limits<int64_t>::max();
constexpr int64_t kModerateMs = 15000;
// Marks a context for which no round-trip time was found, as 0 could be mistaken for a
// measurement.
constexpr uint64_t kNoRtt = std::numeric_limits<uint64_t>::max();

const char* QualityName(int quality) {
  switch (quality) {
    case 1: return "great";
    case 2: return "good";
    case 3: return "moderate";
    case 4: return "poor";
    case 5: return "disconnected";
    default: return "unknown";
  }
}

}  // namespace

// channel_ must exist before this is called, as it is dereferenced without a check.
void LiveNetImp::connect_receive_signals() {
  channel_->SignalTransportQuality.connect(this, &LiveNetImp::OnTransportQuality_n);
  channel_->SignalReadPacket.connect(this, &LiveNetImp::OnReadPacket_n);
}

// Duplicates are recognised per context and not per session, because the two copies arrive under
// session ids that differ in their network part.
void LiveNetImp::OnReadPacket_n(cricket::P2PTransportChannel*, uint16_t, uint64_t session_id,
                                uint64_t seq, const uint8_t* data, size_t length,
                                int64_t receive_time) {
  const uint32_t context = static_cast<uint32_t>(session_id >> 32);
  if (second_network_id_.load() != 0) {
    std::map<uint64_t, int64_t>& seen = received_sequences_[context];
    // try_emplace stores the time just for a context not seen before, so its first packet opens
    // the window.
    auto prune = prune_times_.try_emplace(context, receive_time).first;
    // With the last pruning at 1000, the first packet at 1000 plus the window or later removes
    // numbers recorded up to 1000 and keeps newer ones. A number is thus remembered for at least
    // one full window.
    if (receive_time - prune->second >= kDuplicateWindowMs) {
      for (auto it = seen.begin(); it != seen.end();) {
        it = it->second <= prune->second ? seen.erase(it) : std::next(it);
      }
      prune->second = receive_time;
    }
    // emplace fails when the number is already present; that second copy ends here and never
    // reaches the callback.
    if (!seen.emplace(seq, receive_time).second) return;
  } else {
    // Without a second network the history is dropped, so the next multipath period starts with
    // empty sets and fresh windows.
    clear_dedup_n();
  }
  if (callback_) callback_->on_data(context, data, length);
}

void LiveNetImp::clear_dedup_n() {
  if (!received_sequences_.empty()) received_sequences_.clear();
  if (!prune_times_.empty()) prune_times_.clear();
}

// Reads the shared values at the time of the call, so a label built after a change describes the
// new state.
std::string LiveNetImp::multipath_label() const {
  const unsigned main = main_network_id_.load();
  const unsigned second = second_network_id_.load();
  const char* enabled = options_.enable_multipath_traffic ? "enable" : "disable";
  const int64_t deadline = multipath_deadline_.load();
  char text[128];
  if (deadline <= 0) {
    std::snprintf(text, sizeof(text), "[multipath close - paths:%u - %s] ", main, enabled);
  } else {
    const char* mode = deadline == kPersistent ? "persist" : "temporary";
    if (second != 0) {
      std::snprintf(text, sizeof(text), "[multipath %s - paths:%u and %u - %s] ", mode, main,
                    second, enabled);
    } else {
      std::snprintf(text, sizeof(text), "[multipath %s - paths:%u - %s] ", mode, main, enabled);
    }
  }
  return text;
}

void LiveNetImp::OnTransportQuality_n(cricket::P2PTransportChannel*, uint16_t network_id,
                                      cricket::TransportQuality quality) {
  const int value = static_cast<int>(quality);
  // Values are captured by copy because the handler runs after this signal has returned.
  boost::asio::post(*io_, [this, network_id, value] { on_transport_quality(network_id, value); });
}

void LiveNetImp::on_transport_quality(uint16_t network_id, int quality) {
  // Remembered so that the end of the method can tell whether the report changed anything.
  const int64_t before = multipath_deadline_.load();
  const bool main = network_id == main_network_id_.load();
  const std::string label =
      std::string(" network id:") + std::to_string(network_id) + " state:" + QualityName(quality);
  if (main) {
    const int64_t now = rtc::TimeMillis();
    switch (quality) {
      case 1:
      case 2:
        // Good quality closes multipath at once, whether it was temporary or persistent. The start
        // time is fetched while being cleared, as the duration in the log still needs it: 42500 ms
        // is logged as 42s.
        if (multipath_deadline_.load() > 0) {
          const int64_t start = multipath_start_.exchange(0);
          multipath_deadline_.exchange(0);
          RTC_LOG(LS_WARNING) << multipath_label() << "last " << (now - start) / 1000 << "s."
                              << label;
        }
        break;
      case 4:
      case 5:
        // Poor quality opens multipath without an end. If it was already running on a timed
        // deadline, the second test makes it persistent and keeps the original start.
        if (multipath_start_.load() == 0) {
          multipath_start_.exchange(now);
          multipath_deadline_.exchange(kPersistent);
          RTC_LOG(LS_WARNING) << multipath_label() << "start." << label;
        }
        if (multipath_deadline_.load() > 0 && multipath_deadline_.load() != kPersistent) {
          multipath_deadline_.exchange(kPersistent);
          RTC_LOG(LS_WARNING) << multipath_label() << "prolonged to ever." << label;
        }
        break;
      case 3:
        // Moderate quality does not open multipath. If it is running, the deadline becomes 15
        // seconds from now, which also turns a persistent one into a timed one.
        if (multipath_deadline_.load() > 0) {
          multipath_deadline_.exchange(now + kModerateMs);
          RTC_LOG(LS_WARNING) << multipath_label() << "prolonged 15s. already last "
                              << (now - multipath_start_.load()) / 1000 << "s." << label;
        }
        break;
      default:
        break;
    }
  }
  // Covers opening, closing and a moved deadline alike, so a repeated moderate report prepares the
  // routes again as well.
  if (multipath_deadline_.load() != before) {
    transport_prepare_routes(contexts_);
  } else if (main) {
    RTC_LOG(LS_INFO) << multipath_label() << "unchanged." << label;
  } else {
    RTC_LOG(LS_VERBOSE) << multipath_label() << "unchanged." << label;
  }
}

// Logs the connections of one node and replays their state. Without a channel the statistics stay
// empty and just the line's head is logged.
void LiveNetImp::SyncTransportStats(uint64_t node_id) {
  cricket::IceTransportStats stats;
  if (channel_) channel_->GetStats(&stats);
  std::ostringstream text;
  text << "[node probe] ";
  for (const cricket::ConnectionInfo& info : stats.connection_infos) {
    if (info.local_candidate.node_id() != node_id) continue;
    text << info.local_candidate.node_id() << "->" << info.remote_candidate.node_id() << ":"
         << info.remote_candidate.address().ToString()
         << "[writable timeout:" << (info.timeout ? 1 : 0)
         << "|pings:" << info.recv_ping_responses << "|lost:" << info.send_lost_rate
         << "|rtt:" << info.rtt << "] ";
    // Connections that have had no ping response are listed in the log but not passed on.
    if (info.recv_ping_responses != 0) OnConnectionState_n(channel_.get(), info);
  }
  RTC_LOG(LS_INFO) << text.str();
}

void LiveNetImp::post_sync_transport_stats(uint64_t node_id) {
  if (transport_thread_) transport_thread_->Post([this, node_id] { SyncTransportStats(node_id); });
}

// Fills rtts and ages by position in context_ids. A count of 0 or less succeeds without touching
// the arrays; a missing array or a timeout returns false.
bool LiveNetImp::rtt(const uint32_t* context_ids, uint64_t* rtts, int64_t* ages, int32_t count) {
  if (count <= 0) return true;
  if (!context_ids || !rtts || !ages) return false;
  struct Result {
    std::vector<uint64_t> rtts;
    std::vector<int64_t> times;
  };
  // Shared with the task and filled in place of the caller's arrays, so a task that finishes after
  // the timeout still writes to live memory.
  auto result = std::make_shared<Result>();
  const std::vector<uint32_t> contexts(context_ids, context_ids + count);
  const std::optional<bool> done = hand_over(
      [this, contexts, result] {
        result->rtts.assign(contexts.size(), kNoRtt);
        result->times.assign(contexts.size(), -1);
        invoke_on_transport([&] {
          if (!channel_) return;
          for (const auto& [id, section] : transport_sections_) {
            if (section.operation() != SESSION_CONTROL_OPEN) continue;
            const uint32_t context = static_cast<uint32_t>(id >> 32);
            const uint16_t network = static_cast<uint16_t>(id & 0xFFF);
            int last = -1;
            for (size_t i = 0; i < contexts.size(); ++i) {
              // A context asked for twice is answered at its last position: for 5, 7, 5 that is
              // index 2, and index 0 keeps kNoRtt.
              if (contexts[i] == context) last = static_cast<int>(i);
            }
            if (last < 0) continue;
            const Route* best = section.best_route();
            if (!best) continue;
            const Route::RouteUnit* hop = nullptr;
            // Same choice of neighbour as in send_payload_n, so the time belongs to the connection
            // that payloads take.
            if (best->source == section.node()) {
              if (!best->next.empty()) hop = &best->next.front();
            } else if (best->previous) {
              hop = &*best->previous;
            }
            if (!hop) continue;
            cricket::Connection* connection = channel_->FindConnection(network, hop->node);
            if (!connection) continue;
            const cricket::ConnectionInfo info = connection->stats();
            // If a context has several open sections with a connection, the last one visited
            // supplies the values.
            result->rtts[last] = info.rtt;
            // The time of the newest sample (last_rtt_sample is the sample's value).
            result->times[last] = info.rtt_update_ms;
          }
        });
        return true;
      },
      kStateWaitMs);
  if (!done) {
    RTC_LOG(LS_ERROR) << "[signal channel] task execution timeout on rtt()";
    return false;
  }
  const int64_t now = rtc::TimeMillis();
  for (int32_t i = 0; i < count; ++i) {
    rtts[i] = result->rtts[i];
    // A context without a sample keeps time -1, which gives an age of now + 1; kNoRtt in rtts
    // tells such an entry apart.
    ages[i] = now - result->times[i];
  }
  return true;
}

}  // namespace zkrtn
