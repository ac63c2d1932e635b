/*
 * Keeps one link alive by pinging it and judges its state from the answers. A repeating task runs
 * OnPeriodicCheck, which picks a ping mode and interval, pings when due, then ages the write and
 * receiving states; arriving acknowledgements feed OnRttResponse, which clears the unanswered
 * list, restores writability and adds an RTT sample. The sample count in turn steers the next mode
 * choice. State changes reach listeners through a message posted to the port's thread, not from
 * inside the change itself. A long sleep or a new peer connection id sends the link back through
 * ForgetLearnedState.
 */
#include "livenet/p2p/connection.h"

#include <cmath>
#include <sstream>

#include "livenet/core/feedback/feedback_adapter.h"
#include "livenet/core/feedback/feedback_proxy.h"
#include "livenet/core/packet/frames/base_frame.h"
#include "livenet/p2p/port.h"
#include "platform/rtcbase/logging.h"
#include "platform/rtcbase/time_utils.h"

namespace cricket {

namespace {

// Shorter than the 100 ms check period on purpose of the due test: with 90 ms, a ping sent at one
// check is already due at the next, even if that check comes up to 10 ms early.
constexpr int32_t kWeakPingMs = 90;
constexpr int32_t kSlowWeakPingMs = 900;
constexpr int32_t kNeverAnsweredPingMs = 9000;
constexpr int32_t kStrongRoundMs = 30000;
constexpr size_t kStrongRoundPings = 10;
constexpr size_t kManyUnansweredPings = 10;
constexpr size_t kUnansweredKept = 100;
constexpr int32_t kConvergedSamples = 4;
constexpr size_t kUnreliablePings = 5;
constexpr int64_t kUnreliableMs = 5000;
constexpr int64_t kTimeoutMs = 15000;
constexpr int64_t kReceivingGraceMs = 2500;
constexpr int64_t kDelayedCheckMs = 1000;
constexpr int64_t kSleepMs = 30000;
constexpr int32_t kMaxRttMs = 3000;
// As a deadline this is never reached, so "deadline <= now" needs no separate flag for "not
// scheduled".
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

int64_t WallMillis() { return rtc::TimeUTCMicros() / 1000; }

}  // namespace

const char* Connection::WriteStateName(int32_t state) {
  switch (state) {
    case STATE_WRITABLE: return "WRITABLE";
    case STATE_WRITE_UNRELIABLE: return "WRITE_UNRELIABLE";
    case STATE_WRITE_INIT: return "WRITE_INIT";
    case STATE_WRITE_TIMEOUT: return "WRITE_TIMEOUT";
    default: return "unknown";
  }
}

const char* Connection::PingModeText(int32_t mode) {
  switch (mode) {
    case WEAK_PING: return "weak ping";
    case STRONG_PING: return "strong ping";
    case SELECTED_PING: return "selected ping";
    case PIPE_BROKEN_PING: return "pipe broken ping";
    default: return "unknown";
  }
}

// The connection id puts 16 random bits above bit 47 of the local node id: node 5 with random
// value 1 gives 281474976710661. Two connections from the same node therefore normally differ,
// which is what lets a receiver of the id notice a replaced connection, as CheckPeerConnectionId
// does for the other direction.
Connection::Connection(Port* port, size_t index, const Candidate& remote)
    : port_(port),
      local_candidate_index_(index),
      remote_candidate_(remote),
      recv_rate_tracker_(std::make_unique<rtc::RateTracker>(100, 30)),
      send_rate_tracker_(std::make_unique<rtc::RateTracker>(100, 30)),
      feedback_proxy_(std::make_unique<zkrtn::FeedbackProxy>()),
      send_feedback_adapter_(std::make_unique<zkrtn::FeedbackAdapter>()),
      recv_feedback_adapter_(std::make_unique<zkrtn::FeedbackAdapter>()),
      seqno_(rtc::CreateRandomId()),
      feedback_seqno_(rtc::CreateRandomId()),
      connection_id_(port->local_node_id() | (uint64_t{rtc::CreateRandomId16()} << 48)) {
  if (remote_candidate_.node_id() != 0) {
    const std::string name = std::to_string(port_->local_node_id()) + "->" +
                             std::to_string(remote_candidate_.node_id());
    feedback_proxy_->node_name = name;
    send_feedback_adapter_->node_name = name;
    recv_feedback_adapter_->node_name = name;
  }
  const int64_t now = rtc::TimeMillis();
  // All timers start from the creation time; left unset they would make the first check report a
  // huge delay.
  created_ms_ = selection_changed_ms_ = last_check_ms_ = last_qos_summary_ms_ =
      last_loss_sample_ms_ = last_histogram_ms_ = now;
  last_check_wall_ms_ = WallMillis();
  // The returned delta is the wait before the next run. The lambda holds a bare this, so the
  // destructor has to stop the task.
  periodic_check_task_ = rtc::RepeatingTaskHandle::Start(port_->thread(), [this] {
    OnPeriodicCheck();
    return rtc::TimeDelta(std::chrono::milliseconds(100));
  });
  RTC_LOG(LS_INFO) << ToString() << ": Connection created." << " initial seqno:" << seqno_
                   << " initial feedback seqno:" << feedback_seqno_
                   << " connection_id:" << connection_id_;
}

Connection::~Connection() {
  periodic_check_task_.Stop();
  // Drops messages still queued for this object, such as a state report or a second MSG_DELETE,
  // which would otherwise reach freed memory.
  port_->thread()->Clear(this);
}

// The index is fixed at construction, so the port must keep this entry at the same position in its
// candidate list for as long as the connection lives.
const Candidate& Connection::local_candidate() const {
  return port_->Candidates()[local_candidate_index_];
}

void Connection::Destroy() {
  RTC_LOG(LS_WARNING) << ToString() << ": Connection destroyed. elapsed "
                      << rtc::TimeMillis() - created_ms_ << "ms";
  port_->thread()->Post(this, MSG_DELETE);
}

// Frees the message payload first, since the delete branch ends the object. SignalDestroyed fires
// while the connection is still whole, so listeners can read it but must drop their pointers;
// nothing may touch members after "delete this".
void Connection::OnMessage(rtc::Message* msg) {
  delete msg->pdata;
  msg->pdata = nullptr;
  if (msg->message_id == MSG_STATE_REPORT) {
    DeliverStateReport();
  } else if (msg->message_id == MSG_DELETE) {
    RTC_LOG(LS_INFO) << ToString() << "Connection deleted with number of pings sent: "
                     << stats_.sent_ping_requests_total;
    SignalDestroyed(this);
    delete this;
  }
}

void Connection::OnPeriodicCheck() {
  const int64_t now = rtc::TimeMillis();
  if (now - last_check_ms_ >= kDelayedCheckMs) {
    RTC_LOG(LS_WARNING) << ToString() << ": OnPeriodicCheck execute delayed "
                        << now - last_check_ms_ << "ms.";
  }
  last_check_ms_ = now;
  const int64_t wall = WallMillis();
  // Uses wall time because the monotonic clock may stand still while the device sleeps. A gap of
  // 30 s or more between checks makes the learned RTT and loss figures stale; a forward step of
  // the wall clock by that much has the same effect.
  if (wall - last_check_wall_ms_ >= kSleepMs) {
    RTC_LOG(LS_WARNING) << ToString() << ": APP sleep " << (wall - last_check_wall_ms_) / 1000
                        << "s, recorded QOS are unreliable, need a reset.";
    ForgetLearnedState();
  }
  last_check_wall_ms_ = wall;

  // Kept because ChoosePingMode overwrites ping_mode_, and both the start of a strong round and
  // the histogram timing below depend on the mode before this check. The mode must be chosen
  // before the due test, which reads the new interval.
  const PingMode entry_mode = ping_mode_;
  ChoosePingMode(now, entry_mode);
  if (last_ping_sent_ + ping_interval_ <= now) Ping(now);
  UpdateState(now);

  // The last_* times may lie in the future: a strong round moves them ahead to hold back sampling
  // until its answers are in.
  if (last_loss_sample_ms_ + 1000 <= now) SampleLossAndSendFeedback(now);
  // On entering or leaving selected mode, the next rebuild is due 2 s after the last selection
  // change: 1 s added here and 1 s in the test below.
  if ((entry_mode == SELECTED_PING) != (ping_mode_ == SELECTED_PING)) {
    last_histogram_ms_ = selection_changed_ms_ + 1000;
  }
  if (last_histogram_ms_ + 1000 <= now && !ping_lost_histogram_valid_) RebuildLossHistogram(now);
  // Runs after the loss sample and the histogram rebuild, so that a report due at the same check
  // carries their fresh figures.
  if (forced_report_ms_ <= now) {
    forced_report_ms_ = kNever;
    state_report_pending_ = true;
    PostStateReport();
  }
  if (now - last_qos_summary_ms_ >= 3000) LogQosSummary(now);
}

// Sets ping_mode_ and ping_interval_ for this check. Too few RTT samples or a timed-out link mean
// weak pings; otherwise the link gets rounds of ten strong pings with long pauses between them.
// Send failures shorten the pause, and being selected or having session controls to deliver
// overrides everything with steady 90 ms pings.
void Connection::ChoosePingMode(int64_t now, PingMode entry_mode) {
  if (ping_histogram_.samples < kConvergedSamples || write_state_ == STATE_WRITE_TIMEOUT) {
    ping_mode_ = WEAK_PING;
    ping_interval_ = kWeakPingMs;
    if (pings_since_last_response_.size() > kManyUnansweredPings) ping_interval_ = kSlowWeakPingMs;
    // A link that timed out without a single answer in its life is pinged only every 9 s; one that
    // has answered before stays at 900 ms or faster.
    if (write_state_ == STATE_WRITE_TIMEOUT && stats_.recv_ping_responses == 0) {
      ping_interval_ = kNeverAnsweredPingMs;
    }
  } else {
    if (entry_mode == WEAK_PING) {
      if (ping_histogram_.buckets.size() < 2) {
        RTC_LOG(LS_WARNING) << ToString() << ": rtt converged, start strong ping round. samples:"
                            << ping_histogram_.samples;
      } else {
        RTC_LOG(LS_WARNING) << ToString() << ": rtt recovered, start strong ping round. samples:"
                            << ping_histogram_.samples;
        RenewFeedback();
      }
      // Makes the last ping look ancient, so the test below opens a round now instead of waiting
      // out the 30 s since the last weak ping.
      last_ping_sent_ = 0;
    }
    ping_mode_ = STRONG_PING;
    if (last_ping_sent_ + kStrongRoundMs <= now) {
      strong_ping_schedule_.clear();
      for (size_t i = 0; i < kStrongRoundPings; ++i) {
        // Slots start 50 ms in the past. For a round opened at 100000 they are 99950, 100050, up
        // to 100850, while checks come at about 100000, 100100, up to 100900, so each check finds
        // its slot due even when it runs a little early.
        strong_ping_schedule_.push_back(now - 50 + static_cast<int64_t>(i) * 100);
      }
      const int64_t t = ping_histogram_.timeout_ms();
      // With a timeout of 200 ms the report falls due 2200 ms after the round starts. The line
      // below sets the sample times to 1200 ms, and their own 1 s wait brings them to the same
      // 2200 ms, well after the last ping at about 900 ms has been answered or given up.
      forced_report_ms_ = now + t + 2000;
      last_loss_sample_ms_ = last_histogram_ms_ = now + t + 1000;
    }
    if (!strong_ping_schedule_.empty()) {
      // Expresses the slot as a distance from the last ping, because the due test adds
      // last_ping_sent_ back. One slot is used up per check.
      ping_interval_ = static_cast<int32_t>(strong_ping_schedule_.front() - last_ping_sent_);
      strong_ping_schedule_.pop_front();
    } else {
      ping_interval_ = kStrongRoundMs;
    }
    if (send_failures_ > 0) {
      ping_mode_ = PIPE_BROKEN_PING;
      const int32_t broken = pings_since_last_response_.size() > kManyUnansweredPings
                                 ? kSlowWeakPingMs
                                 : kWeakPingMs;
      // Taking the minimum keeps a nearer slot of a running round, but cuts the 30 s pause to 90
      // or 900 ms so that a repaired pipe is noticed soon.
      ping_interval_ = std::min(ping_interval_, broken);
    }
  }
  if (selected_ || session_control_pending_) {
    ping_mode_ = SELECTED_PING;
    ping_interval_ = kWeakPingMs;
  }
}

// Sends an RTT request, together with an address request until the relay has told us our outside
// address, and any pending session controls. The send time is noted first, so a refused packet
// also waits a full interval. SendZkrtnFrames takes ownership of the frames.
void Connection::Ping(int64_t now) {
  last_ping_sent_ = now;
  std::vector<zkrtn::BaseFrame*> frames;
  if (!prflx_candidate_) {
    if (auto* frame = new (std::nothrow) zkrtn::AddressReqFrame()) frames.push_back(frame);
  }
  if (session_control_pending_) AppendSessionControls(frames);
  if (auto* frame = new (std::nothrow) zkrtn::RttReqFrame()) {
    // The peer echoes this stamp in its answer, so the RTT can be computed without looking the
    // ping up.
    frame->timestamp = static_cast<uint64_t>(now);
    frames.push_back(frame);
  }
  SendZkrtnFrames(std::move(frames), true);

  ++stats_.sent_ping_requests_total;
  if (stats_.recv_ping_responses == 0) ++stats_.sent_ping_requests_before_first_response;
  if (pings_since_last_response_.size() > kUnansweredKept) {
    // Keeps the oldest ten, since UpdateState measures silence from the first and fifth entries.
    // With the ping added below the list holds 11, still above kManyUnansweredPings, so the slow
    // pace is not lost by trimming.
    pings_since_last_response_.resize(kManyUnansweredPings);
  }
  const uint32_t number = feedback_seqno_ - 1;  // what the ping's packet carried
  pings_since_last_response_.push_back(SentPing{number, now});
  RecordSentPing(sent_pings_, number, now, ping_histogram_.timeout_ms());
  ping_lost_histogram_valid_ = false;
  set_check_state(CHECK_IN_PROGRESS);
}

// Only worsens the write state; recovery comes from received pings and answers. Both tests may
// fire in one pass, taking a link from writable through unreliable to timed out.
void Connection::UpdateState(int64_t now) {
  const int64_t t = ping_histogram_.timeout_ms();
  // In strong mode the pause between rounds is planned silence, so the limits below count a whole
  // round and not the short gap to the next slot.
  const int64_t interval = ping_mode_ == STRONG_PING ? kStrongRoundMs : ping_interval_;
  if (rtc::LogMessage::IsEnabled(rtc::LS_VERBOSE)) {
    std::string pings;
    PrintPingsSinceLastResponse(&pings);
    RTC_LOG(LS_VERBOSE) << ToString() << ": UpdateState(), ms since last received response="
                        << now - last_ping_response_received_
                        << ", ms since last received data=" << now - last_data_received_
                        << ", rtt=" << t << ", pings_since_last_response=" << pings;
  }
  const auto& unanswered = pings_since_last_response_;
  // All three must hold: five pings unanswered, the fifth older than the RTT timeout, and the
  // first older than 5 s. The age test stops a burst of quick pings from condemning the link
  // within half a second.
  if (write_state_ == STATE_WRITABLE && unanswered.size() >= kUnreliablePings &&
      now - unanswered[kUnreliablePings - 1].send_time_ms > t &&
      now - unanswered.front().send_time_ms > kUnreliableMs) {
    RTC_LOG(LS_WARNING) << ToString() << ": Unwritable after " << kUnreliablePings
                        << " ping failures and " << now - unanswered.front().send_time_ms
                        << " ms without a response, ms since last received ping="
                        << now - last_ping_received_
                        << " ms since last received data=" << now - last_data_received_
                        << " rtt=" << t;
    set_write_state(STATE_WRITE_UNRELIABLE);
  }
  // A selected connection gives up after 90 + 15000 = 15090 ms without an answer, one in strong
  // mode after 45000 ms.
  if ((write_state_ == STATE_WRITE_UNRELIABLE || write_state_ == STATE_WRITE_INIT) &&
      !unanswered.empty() && now - unanswered.front().send_time_ms > interval + kTimeoutMs) {
    RTC_LOG(LS_ERROR) << ToString() << ": Timed out after "
                      << now - unanswered.front().send_time_ms
                      << " ms without a response, rtt=" << t;
    set_write_state(STATE_WRITE_TIMEOUT);
  }
  update_receiving(now, interval);
}

// Receiving is true when the last ping has been answered, or when anything arrived within base
// plus 2500 ms, for example 2590 ms at a 90 ms interval. The check on last > 0 keeps a link that
// has received nothing from counting as receiving just after the clock starts. A change here posts
// a report only if one is already pending.
void Connection::update_receiving(int64_t now, int64_t base) {
  bool receiving = last_ping_sent_ < last_ping_response_received_;
  if (!receiving) {
    const int64_t last = std::max(
        {last_ping_received_, last_ping_response_received_, last_data_received_});
    receiving = last > 0 && now <= last + base + kReceivingGraceMs;
  }
  if (receiving == receiving_) return;
  RTC_LOG(LS_INFO) << ToString() << ": set_receiving to " << (receiving ? 1 : 0);
  receiving_ = receiving;
  if (state_report_pending_) PostStateReport();
}

void Connection::set_write_state(WriteState state) {
  if (state == write_state_) return;
  const WriteState old = write_state_;
  write_state_ = state;
  RTC_LOG(LS_INFO) << ToString() << ": set_write_state from: " << WriteStateName(old) << " to "
                   << WriteStateName(state);
  // Going back to INIT, or becoming unreliable before any answer ever came, raises no report by
  // itself; a report that is already pending is still posted.
  const bool quiet = state == STATE_WRITE_INIT ||
                     (state == STATE_WRITE_UNRELIABLE && stats_.recv_ping_responses == 0);
  if (!quiet) state_report_pending_ = true;
  if (state_report_pending_) PostStateReport();
}

void Connection::set_check_state(CheckState state) {
  if (state == state_) return;
  state_ = state;
  RTC_LOG(LS_VERBOSE) << ToString() << ": set_state";
}

void Connection::PostStateReport() {
  port_->thread()->PostDelayed(0, this, MSG_STATE_REPORT);
}

void Connection::DeliverStateReport() {
  const int64_t now = rtc::TimeMillis();
  RTC_LOG(LS_INFO) << ToString() << ": QOS report for " << PingModeText(ping_mode_) << ": "
                   << ping_histogram_.ToString(now) << " send" << send_lost_.toString()
                   << " recv" << recv_lost_.toString() << " "
                   << ping_lost_histogram_.toString();
  // Lowered before the signal, so a state change made by a listener can raise it again.
  state_report_pending_ = false;
  const ConnectionInfo info = stats();
  SignalStateChange(this, info);
}

void Connection::set_selected(bool selected) {
  if (selected == selected_) return;
  const int64_t now = rtc::TimeMillis();
  // The summary must be taken before the counters restart, as it describes the period that ends
  // here. The ping mode follows at the next check.
  const ConnectionInfo info = stats();
  RTC_LOG(LS_INFO) << ToString() << ": Change selected to " << (selected ? 1 : 0)
                   << (selected ? ", total deselected time " : ", total selected time ")
                   << (now - selection_changed_ms_) / 1000
                   << "s. QOS long term summary: " << info.toLongTermString();
  RestartLongTermCounters(now);
  selected_ = selected;
}

// Clears traffic counters in both snapshots so that they start from the same zero. Ping counters
// stay, because the "never answered" tests rely on recv_ping_responses covering the whole life of
// the connection.
void Connection::RestartLongTermCounters(int64_t now) {
  selection_changed_ms_ = now;
  for (ConnectionInfo* info : {&stats_, &last_stats_}) {
    info->recv_total_bytes = info->recv_bytes_second = 0;
    info->sent_total_bytes = info->sent_bytes_second = 0;
    info->sent_total_packets = info->sent_discarded_packets = 0;
  }
  context_trackers_.clear();
  recv_rate_tracker_ = std::make_unique<rtc::RateTracker>(100, 30);
  send_rate_tracker_ = std::make_unique<rtc::RateTracker>(100, 30);
  closed_context_recvs_ = 0;
  unknown_context_recvs_ = 0;
}

void Connection::RenewFeedback() {
  feedback_proxy_ = std::make_unique<zkrtn::FeedbackProxy>();
  send_feedback_adapter_ = std::make_unique<zkrtn::FeedbackAdapter>();
  recv_feedback_adapter_ = std::make_unique<zkrtn::FeedbackAdapter>();
  const std::string name = std::to_string(port_->local_node_id()) + "->" +
                           std::to_string(remote_candidate_.node_id());
  feedback_proxy_->node_name = name;
  send_feedback_adapter_->node_name = name;
  recv_feedback_adapter_->node_name = name;
}

// The first id seen is just recorded. A later different one means the peer end was replaced, so
// what was learned about the old one is dropped. Callers run this first, so that the packet in
// hand is applied to the fresh state and not wiped with the old.
void Connection::CheckPeerConnectionId(uint64_t connection_id) {
  if (connection_id == peer_connection_id_) return;
  if (peer_connection_id_ != 0) {
    RTC_LOG(LS_WARNING) << ToString() << ": peer connection id changed from "
                        << peer_connection_id_ << " to " << connection_id;
    ForgetLearnedState();
  }
  peer_connection_id_ = connection_id;
}

void Connection::OnRttRequest(const zkrtn::RttReqFrame& frame, uint64_t connection_id,
                              uint32_t number, int64_t now) {
  CheckPeerConnectionId(connection_id);
  ++stats_.recv_ping_requests;
  last_ping_received_ = now;
  update_receiving(now, ping_interval_);
  // Back to INIT and not to WRITABLE: a ping from the peer proves only the incoming direction.
  if (write_state_ == STATE_WRITE_TIMEOUT) set_write_state(STATE_WRITE_INIT);
  if (auto* ack = new (std::nothrow) zkrtn::RttAckFrame()) {
    ack->timestamp = frame.timestamp;
    // Zero because the answer goes out at once; the peer subtracts this from its RTT in the way
    // OnRttResponse does.
    ack->delay = 0;
    SendZkrtnFrames({ack}, false);
  }
  if (write_state_ != STATE_WRITABLE) {
    RTC_LOG(LS_INFO) << ToString() << ": Sent ping response. peer seqno=" << number;
  } else {
    RTC_LOG(LS_VERBOSE) << ToString() << ": Sent ping response. peer seqno=" << number;
  }
  ++stats_.sent_ping_responses;
}

void Connection::OnRttResponse(const zkrtn::RttAckFrame& frame, uint64_t connection_id,
                               uint32_t number, int64_t now) {
  CheckPeerConnectionId(connection_id);
  // Only the low 32 bits are used, and unsigned subtraction survives their wrap: now 50 and stamp
  // 4294967246 give 100. With now 10120, stamp 10000 and delay 20 the result is also 100. A value
  // outside 0 to 3000 is clamped for the histogram, while the statistics keep the raw one.
  const int32_t raw = static_cast<int32_t>(static_cast<uint32_t>(now) -
                                           static_cast<uint32_t>(frame.timestamp) - frame.delay);
  const int32_t rtt = std::clamp(raw, 0, kMaxRttMs);
  if (rtt == raw) {
    bad_rtt_acks_ = 0;
  } else {
    ++bad_rtt_acks_;
    // Logs bad answers 1 to 4, then 10, 20 and so on; one good answer restarts the count.
    if (bad_rtt_acks_ <= 4 || bad_rtt_acks_ % 10 == 0) {
      RTC_LOG(LS_WARNING) << ToString() << " bad rtt ack:" << frame.toString() << ", clamp "
                          << raw << " to " << rtt << ". total:" << bad_rtt_acks_;
    }
  }
  stats_.last_rtt_sample = raw;
  if (rtc::LogMessage::IsEnabled(write_state_ != STATE_WRITABLE ? rtc::LS_INFO
                                                                : rtc::LS_VERBOSE)) {
    std::string pings;
    PrintPingsSinceLastResponse(&pings);
    if (write_state_ != STATE_WRITABLE) {
      RTC_LOG(LS_INFO) << ToString() << ": PingResponse, rtt=" << rtt
                       << ", pings_since_last_response=" << pings;
    } else {
      RTC_LOG(LS_VERBOSE) << ToString() << ": PingResponse, rtt=" << rtt
                          << ", pings_since_last_response=" << pings;
    }
  }
  if (write_state_ == STATE_WRITE_TIMEOUT) {
    RTC_LOG(LS_WARNING) << ToString()
                        << "Received a ping response on a timed-out Connection. Resetting state "
                           "to STATE_WRITABLE.";
  }
  if (MarkPingResponse(sent_pings_, number, static_cast<int64_t>(frame.timestamp))) {
    ping_lost_histogram_valid_ = false;
  }
  // One answer clears every waiting ping, also those sent after the answered one, so the silence
  // limits start anew with the next ping. The response time must be set before update_receiving,
  // which compares it with the last send.
  pings_since_last_response_.clear();
  last_ping_response_received_ = now;
  update_receiving(now, ping_interval_);
  set_write_state(STATE_WRITABLE);
  set_check_state(CHECK_SUCCEEDED);

  ++stats_.recv_ping_responses;
  if (ping_histogram_.AddSample(now, rtt)) {
    // On an unselected connection this lowers the flag instead, but a report already queued by
    // set_write_state is still delivered, as DeliverStateReport does not test the flag.
    state_report_pending_ = selected_;
    if (selected_) PostStateReport();
  }
}

// Tells the peer the address we know it by. An address that is not IPv4 is sent as 0.
void Connection::OnAddressRequest() {
  auto* ack = new (std::nothrow) zkrtn::AddressAckFrame();
  if (!ack) return;
  const rtc::SocketAddress& address = remote_candidate_.address();
  ack->family = 1;
  ack->port = address.port();
  ack->address = address.ipaddr().family() == AF_INET ? address.ipaddr().v4AddressAsHostOrderInteger()
                                                      : 0;
  SendZkrtnFrames({ack}, false);
}

void Connection::OnAddressResponse(const zkrtn::AddressAckFrame& frame) {
  // Starts from the local candidate to keep its network fields, then replaces type and address
  // with what the relay saw. Stored before the signal, so listeners reading prflx_candidate() get
  // the new value; once it is set, Ping stops asking.
  Candidate candidate = local_candidate();
  candidate.set_type(PRFLX_PORT_TYPE);
  candidate.set_address(rtc::SocketAddress(rtc::IPAddress(frame.address), frame.port));
  if (prflx_candidate_ && *prflx_candidate_ == candidate) return;
  RTC_LOG(LS_INFO) << ToString() << ": Updating prflx candidate. " << candidate.ToString();
  prflx_candidate_ = candidate;
  SignalPrflxCandidate(this, candidate);
}

// Sets the states directly, bypassing set_write_state, and clears queued reports, so listeners
// hear nothing of the reset itself. With last_ping_sent_ at 0 the next due test passes at once.
// Selection, traffic counters, the ping totals and the prflx candidate survive.
void Connection::ForgetLearnedState() {
  RTC_LOG(LS_WARNING) << ToString() << ": Connection forget learned state";
  const int64_t now = rtc::TimeMillis();
  receiving_ = false;
  write_state_ = STATE_WRITE_INIT;
  pings_since_last_response_.clear();
  ping_histogram_.Forget();
  send_lost_ = FeedbackLostHistogram();
  recv_lost_ = FeedbackLostHistogram();
  sent_pings_.clear();
  ping_lost_histogram_valid_ = false;
  RenewFeedback();
  last_loss_sample_ms_ = last_histogram_ms_ = now;
  forced_report_ms_ = kNever;
  last_ping_sent_ = 0;
  state_report_pending_ = false;
  port_->thread()->Clear(this, MSG_STATE_REPORT);
}

void Connection::PrintPingsSinceLastResponse(std::string* out) const {
  std::ostringstream text;
  // Shows at most five numbers: with eight waiting, the first five and then "... 3 more".
  const size_t shown = pings_since_last_response_.size() >= 6 ? 5 : pings_since_last_response_.size();
  for (size_t i = 0; i < shown; ++i) text << pings_since_last_response_[i].sequence_number << " ";
  if (shown < pings_since_last_response_.size()) {
    text << "... " << pings_since_last_response_.size() - shown << " more";
  }
  *out = text.str();
}

}  // namespace cricket
