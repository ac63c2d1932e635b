#pragma once
// The link from one local UDP port to one relay node. connection.cpp holds its life, the
// 100 ms check with its pings, the RTT estimate and the write and receiving states;
// connection_data.cpp packs and sends frame lists and dispatches received packets;
// connection_stats.cpp the statistics and the description that starts every log line;
// connection_loss.cpp the ping-loss record, the sampled feedback losses and the quality class;
// connection_inband.cpp the in-band session control with the relay node.
//
// Everything runs on the port's network thread; nothing is locked. A connection never ends
// itself because of silence: only its owners end it (Destroy, or the port's destructor).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "livenet/core/packet/frames/feedback_frame.h"
#include "livenet/core/rtn_config.h"
#include "livenet/p2p/candidate.h"
#include "livenet/p2p/connection_info.h"
#include "livenet/p2p/connection_quality.h"
#include "livenet/p2p/ping_histogram.h"
#include "platform/rtcbase/rate_tracker.h"
#include "platform/rtcbase/repeating_task.h"
#include "platform/rtcbase/sigslot.h"
#include "platform/rtcbase/thread.h"

namespace zkrtn {
class BaseFrame;
class ControlPacket;
class FeedbackAdapter;
class FeedbackProxy;
class RttReqFrame;
class RttAckFrame;
class AddressAckFrame;
class SessionFrame;
}  // namespace zkrtn

namespace cricket {

class Port;

class CandidatePairInterface {
 public:
  virtual ~CandidatePairInterface() = default;
  virtual const Candidate& local_candidate() const = 0;
  virtual const Candidate& remote_candidate() const = 0;
};

// A session the connection carries: id, direction, open or close.
using CarriedSession = std::tuple<uint64_t, zkrtn::StreamDirection, zkrtn::SessionControlOp>;

class Connection : public CandidatePairInterface,
                   public rtc::MessageHandler,
                   public sigslot::has_slots {
 public:
  enum { MSG_DELETE = 0, MSG_STATE_REPORT = 1 };
  static constexpr size_t kPacketCapacity = 1500;

  enum WriteState : int32_t {
    STATE_WRITABLE = 0,
    STATE_WRITE_UNRELIABLE = 1,
    STATE_WRITE_INIT = 2,
    STATE_WRITE_TIMEOUT = 3,
  };
  enum CheckState : int32_t {
    CHECK_WAITING = 0,
    CHECK_IN_PROGRESS = 1,
    CHECK_SUCCEEDED = 2,
    CHECK_FAILED = 3,
  };
  enum PingMode : int32_t {
    WEAK_PING = 0,
    STRONG_PING = 1,
    SELECTED_PING = 2,
    PIPE_BROKEN_PING = 3,
  };
  static const char* WriteStateName(int32_t state);
  static const char* PingModeText(int32_t mode);

  // Payload bytes of one context's session frames.
  struct ContextTracker {
    ContextTracker() : send_tracker(100, 30), recv_tracker(100, 30) {}
    rtc::RateTracker send_tracker;
    rtc::RateTracker recv_tracker;
  };
  using SessionControls =
      std::unordered_map<uint64_t, std::pair<zkrtn::StreamDirection, zkrtn::SessionControlOp>>;

  Connection(Port* port, size_t index, const Candidate& remote);
  ~Connection() override;

  const Candidate& local_candidate() const override;
  const Candidate& remote_candidate() const override { return remote_candidate_; }
  void OnMessage(rtc::Message* msg) override;

  Port* port() const { return port_; }
  // Deletion through a message to itself; the connection keeps working until it runs.
  void Destroy();

  void set_selected(bool selected);
  bool selected() const { return selected_; }
  void set_write_state(WriteState state);
  WriteState write_state() const { return write_state_; }
  bool receiving() const { return receiving_; }
  bool connected() const { return connected_; }
  CheckState check_state() const { return state_; }
  PingMode ping_mode() const { return ping_mode_; }
  int32_t ping_interval() const { return ping_interval_; }
  void update_receiving(int64_t now, int64_t base);
  void ForgetLearnedState();
  void PrintPingsSinceLastResponse(std::string* out) const;
  // Tells the relay node which sessions this connection carries; `has_open` is set when one of
  // them is open.
  void SetCarriedSession(const std::vector<CarriedSession>& sessions, bool* has_open);

  // Packs `frames` into one packet (tracked: numbered from the feedback sequence and recorded
  // for the relay's feedback) and sends it; takes the frames. 0 when the port took the
  // packet, -1 when it refused it or no packet could be made.
  int SendZkrtnFrames(std::vector<zkrtn::BaseFrame*> frames, bool feedback_tracked);
  // A datagram from the remote candidate's address; the packet time is not used, the
  // connection reads its own clock.
  void OnReadPacket(const char* data, size_t size, int64_t packet_time_us);

  ConnectionInfo stats();
  std::string ToString() const;

  int32_t rtt() const { return ping_histogram_.current_rtt(); }
  const PingHistogram& ping_histogram() const { return ping_histogram_; }
  const PingLostHistogram& ping_lost_histogram() const { return ping_lost_histogram_; }
  const FeedbackLostHistogram& send_lost() const { return send_lost_; }
  const FeedbackLostHistogram& recv_lost() const { return recv_lost_; }
  TransportQuality transport_quality() const { return transport_quality_; }
  uint64_t connection_id() const { return connection_id_; }
  uint64_t peer_connection_id() const { return peer_connection_id_; }
  const std::optional<Candidate>& prflx_candidate() const { return prflx_candidate_; }
  bool session_control_pending() const { return session_control_pending_; }
  const SessionControls& pending_session_controls() const { return pending_session_controls_; }
  const SessionControls& synced_session_controls() const { return synced_session_controls_; }
  int32_t closed_context_recvs() const { return closed_context_recvs_; }
  int32_t unknown_context_recvs() const { return unknown_context_recvs_; }
  const rtc::RateTracker& recv_rate_tracker() const { return *recv_rate_tracker_; }
  const rtc::RateTracker& send_rate_tracker() const { return *send_rate_tracker_; }
  const std::map<uint32_t, ContextTracker>& context_trackers() const { return context_trackers_; }
  const zkrtn::FeedbackAdapter& send_feedback_adapter() const { return *send_feedback_adapter_; }
  const zkrtn::FeedbackAdapter& recv_feedback_adapter() const { return *recv_feedback_adapter_; }
  const zkrtn::FeedbackProxy& feedback_proxy() const { return *feedback_proxy_; }

  sigslot::signal<Connection*, const ConnectionInfo&> SignalStateChange;
  sigslot::signal<Connection*, TransportQuality> SignalTransportQualityChange;
  sigslot::signal<Connection*> SignalDestroyed;
  sigslot::signal<Connection*> SignalReadyToSend;
  // connection, session id, offset, payload (valid during the call), length, receive time ms
  sigslot::signal<Connection*, uint64_t, uint64_t, const uint8_t*, size_t, int64_t>
      SignalReadPacket;
  sigslot::signal<Connection*, const Candidate&> SignalPrflxCandidate;

 private:
  // connection.cpp
  void OnPeriodicCheck();
  void ChoosePingMode(int64_t now, PingMode entry_mode);
  void Ping(int64_t now);
  void UpdateState(int64_t now);
  void PostStateReport();
  void DeliverStateReport();
  void RestartLongTermCounters(int64_t now);
  void RenewFeedback();
  void OnRttRequest(const zkrtn::RttReqFrame& frame, uint64_t connection_id, uint32_t number,
                    int64_t now);
  void OnRttResponse(const zkrtn::RttAckFrame& frame, uint64_t connection_id, uint32_t number,
                     int64_t now);
  void OnAddressRequest();
  void OnAddressResponse(const zkrtn::AddressAckFrame& frame);
  void CheckPeerConnectionId(uint64_t connection_id);
  void set_check_state(CheckState state);
  // connection_data.cpp
  void OnSessionData(const zkrtn::SessionFrame& frame, int64_t now);
  std::string FrameListText(uint32_t number, const std::vector<zkrtn::BaseFrame*>& frames) const;
  // connection_loss.cpp
  void SampleLossAndSendFeedback(int64_t now);
  void RebuildLossHistogram(int64_t now);
  void LogQosSummary(int64_t now);
  // connection_inband.cpp
  void AppendSessionControls(std::vector<zkrtn::BaseFrame*>& frames) const;
  void OnInbandControl(const zkrtn::ControlPacket& packet);
  void OnInbandControlAck(const zkrtn::ControlPacket& packet);
  void CheckSessionData(const zkrtn::SessionFrame& frame);

  Port* port_;
  size_t local_candidate_index_;
  Candidate remote_candidate_;
  std::optional<Candidate> prflx_candidate_;
  ConnectionInfo stats_;
  ConnectionInfo last_stats_;
  std::unique_ptr<rtc::RateTracker> recv_rate_tracker_;
  std::unique_ptr<rtc::RateTracker> send_rate_tracker_;
  // Ordered so that the summary lists contexts in a stable order.
  std::map<uint32_t, ContextTracker> context_trackers_;
  PingHistogram ping_histogram_;
  PingLostHistogram ping_lost_histogram_;
  FeedbackLostHistogram send_lost_;
  FeedbackLostHistogram recv_lost_;
  std::unique_ptr<zkrtn::FeedbackProxy> feedback_proxy_;
  std::unique_ptr<zkrtn::FeedbackAdapter> send_feedback_adapter_;
  std::unique_ptr<zkrtn::FeedbackAdapter> recv_feedback_adapter_;
  std::vector<zkrtn::FeedbackFrame::ReceivedPacket> reported_packets_;
  SentPings sent_pings_;
  bool ping_lost_histogram_valid_ = false;
  bool state_report_pending_ = false;
  WriteState write_state_ = STATE_WRITE_INIT;
  bool receiving_ = false;
  bool connected_ = true;
  bool selected_ = false;
  int32_t last_send_error_ = 0;
  int32_t unwritable_sends_ = 0;
  int32_t send_failures_ = 0;
  int32_t bad_rtt_acks_ = 0;
  int64_t last_ping_sent_ = 0;
  int64_t last_ping_received_ = 0;
  int64_t last_data_received_ = 0;
  int64_t last_ping_response_received_ = 0;
  std::deque<int64_t> strong_ping_schedule_;
  std::vector<SentPing> pings_since_last_response_;
  CheckState state_ = CHECK_WAITING;
  int32_t ping_interval_ = 0;
  PingMode ping_mode_ = WEAK_PING;
  uint32_t seqno_;
  uint32_t feedback_seqno_;
  uint64_t connection_id_;
  uint64_t peer_connection_id_ = 0;
  int64_t created_ms_;
  int64_t selection_changed_ms_;
  int64_t last_qos_summary_ms_;
  int64_t last_loss_sample_ms_;
  int64_t last_histogram_ms_;
  int64_t forced_report_ms_ = std::numeric_limits<int64_t>::max();
  int64_t last_check_ms_;
  int64_t last_check_wall_ms_;
  rtc::RepeatingTaskHandle periodic_check_task_;
  SessionControls pending_session_controls_;
  SessionControls synced_session_controls_;
  std::string last_syncing_text_;
  std::string last_synced_text_;
  bool session_control_pending_ = false;
  int32_t closed_context_recvs_ = 0;
  int32_t closed_context_log_limit_ = 10;
  int32_t unknown_context_recvs_ = 0;
  int32_t unknown_context_log_limit_ = 10;
  TransportQuality transport_quality_ = TRANSPORT_QUALITY_UNKNOWN;
};

}  // namespace cricket
