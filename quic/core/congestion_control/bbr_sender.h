// BBR congestion control: bottleneck bandwidth and minimum RTT give the pacing
// rate and the window, through the STARTUP, DRAIN, PROBE_BW and PROBE_RTT modes.
#ifndef QUIC_CORE_CONGESTION_CONTROL_BBR_SENDER_H_
#define QUIC_CORE_CONGESTION_CONTROL_BBR_SENDER_H_

#include <cstdint>
#include <deque>
#include <ostream>
#include <string>

#include "quic/core/congestion_control/bandwidth_sampler.h"
#include "quic/core/congestion_control/quic_bandwidth.h"
#include "quic/core/congestion_control/send_algorithm_interface.h"
#include "quic/core/congestion_control/windowed_filter.h"
#include "quic/core/quic_time.h"
#include "quic/core/quic_types.h"

namespace net {

// Forward declarations are enough because the class just stores and passes pointers to these
// types; code that dereferences them needs the full headers.
class QuicRandom;
class QuicUnackedPacketMap;
class RttStats;

// OnPacketSent and OnCongestionEvent feed the state, while TimeUntilSend, PacingRate and
// GetCongestionWindow are const queries on it. Round trips, the gain cycle and recovery are
// tracked in separate fields, so the mode alone doesn't describe what the sender will allow.
class BbrSender : public SendAlgorithmInterface {
 public:
  enum Mode : int32_t {
    STARTUP = 0,
    DRAIN = 1,
    PROBE_BW = 2,
    PROBE_RTT = 3,
  };

  // InRecovery tests for anything other than NOT_IN_RECOVERY, so CONSERVATION and GROWTH both
  // count as recovery, and so would any state added here.
  enum RecoveryState : int32_t {
    NOT_IN_RECOVERY = 0,
    CONSERVATION = 1,
    GROWTH = 2,
  };

  // Holds plain values and no pointer back to the sender, so a snapshot doesn't follow later
  // changes and can outlive the sender.
  struct DebugState {
    // Explicit, because an implicit conversion would let a BbrSender be streamed through the
    // DebugState operator<< by accident.
    explicit DebugState(const BbrSender& sender);
    DebugState(const DebugState& state);

    Mode mode;
    QuicBandwidth max_bandwidth;
    uint64_t round_trip_counter;
    int gain_cycle_index;
    QuicByteCount congestion_window;
    bool full_bandwidth_reached;
    QuicBandwidth bandwidth_at_last_round;
    uint64_t rounds_without_gain;
    QuicTime::Delta min_rtt;
    QuicTime min_rtt_timestamp;
    RecoveryState recovery_state;
    QuicByteCount recovery_window;
    bool last_sample_is_app_limited;
    QuicPacketNumber end_of_app_limited_phase;
  };

  // Pairs a byte count with its time so that entries in recently_acked_ can be dropped by age.
  struct DataDelivered {
    QuicTime timestamp;
    QuicByteCount acked_bytes;
  };

  // The two window arguments are counted in packets, while congestion_window_ and its bounds are
  // in bytes, so they differ by a factor of the packet size: at 1,000 bytes each, 32 packets
  // correspond to 32,000 bytes.
  BbrSender(const RttStats* rtt_stats, const QuicUnackedPacketMap* unacked_packets,
            QuicPacketCount initial_tcp_congestion_window,
            QuicPacketCount max_tcp_congestion_window, QuicRandom* random);
  BbrSender(const BbrSender&) = delete;
  BbrSender& operator=(const BbrSender&) = delete;
  ~BbrSender() override;

  using SendAlgorithmInterface::SetFromConfig;
  // Declaring this override would hide the base class's other SetFromConfig overloads; the
  // using-declaration above keeps them callable on a BbrSender.
  void SetFromConfig(const QuicConfigView& config, Perspective perspective) override;
  void SetNumEmulatedConnections(int /*num_connections*/) override {}
  // Acknowledged and lost packets arrive together, so one call can both grow the estimates and
  // move the recovery state. prior_in_flight is the amount before this event, which
  // UpdateGainCyclePhase also takes.
  void OnCongestionEvent(bool rtt_updated, QuicByteCount prior_in_flight, QuicTime event_time,
                         const SendAlgorithmPacketList& acked_packets,
                         const SendAlgorithmPacketList& lost_packets) override;
  bool OnPacketSent(QuicTime sent_time, QuicByteCount bytes_in_flight,
                    QuicPacketNumber packet_number, QuicByteCount bytes,
                    HasRetransmittableData is_retransmittable) override;
  // Deliberately without effect: a timeout leaves the mode, window and recovery state as they
  // were, and losses are reported through OnCongestionEvent.
  void OnRetransmissionTimeout(bool /*packets_retransmitted*/) override {}
  void OnConnectionMigration() override {}
  QuicTime::Delta TimeUntilSend(QuicTime now, QuicByteCount bytes_in_flight) const override;
  QuicBandwidth PacingRate(QuicByteCount bytes_in_flight) const override;
  QuicBandwidth BandwidthEstimate() const override;
  QuicByteCount GetCongestionWindow() const override;
  // True in STARTUP alone; DRAIN already reports false, even though it belongs to the way out of
  // startup.
  bool InSlowStart() const override { return mode_ == STARTUP; }
  bool InRecovery() const override { return recovery_state_ != NOT_IN_RECOVERY; }
  // There is no threshold to report, since leaving STARTUP depends on bandwidth ceasing to grow
  // rather than on a window size.
  QuicByteCount GetSlowStartThreshold() const override { return 0; }
  CongestionControlType GetCongestionControlType() const override { return kBBR; }
  void ResumeConnectionState(const CachedNetworkParameters& cached_network_params,
                             bool max_bandwidth_resumption) override;
  std::string GetDebugState() const override;
  void OnApplicationLimited(QuicByteCount bytes_in_flight) override;

  QuicTime::Delta GetMinRtt() const;
  DebugState ExportDebugState() const { return DebugState(*this); }
  Mode mode() const { return mode_; }
  float pacing_gain() const { return pacing_gain_; }
  float congestion_window_gain() const { return congestion_window_gain_; }
  RecoveryState recovery_state() const { return recovery_state_; }
  QuicByteCount recovery_window() const { return recovery_window_; }
  bool full_bandwidth_reached() const { return full_bandwidth_reached_; }
  uint64_t round_trip_count() const { return round_trip_counter_; }
  int gain_cycle_index() const { return gain_cycle_index_; }
  QuicTime probe_rtt_exit_time() const { return probe_rtt_exit_time_; }
  // In BBR the target is the gain times the bandwidth-delay product. At 1,000,000 bytes per second
  // and a 50 ms minimum RTT the product is 50,000 bytes, so a gain of 2 gives 100,000.
  QuicByteCount GetTargetCongestionWindow(float gain) const;

 private:
  using MaxBandwidthFilter =
      WindowedFilter<QuicBandwidth, MaxFilter<QuicBandwidth>, uint64_t, uint64_t>;
  using MaxAckHeightFilter =
      WindowedFilter<QuicByteCount, MaxFilter<QuicByteCount>, uint64_t, uint64_t>;

  void EnterStartupMode();
  void EnterProbeBandwidthMode(QuicTime now);
  void DiscardLostPackets(const SendAlgorithmPacketList& lost_packets);
  bool UpdateRoundTripCounter(QuicPacketNumber last_acked_packet);
  bool UpdateBandwidthAndMinRtt(QuicTime now, const SendAlgorithmPacketList& acked_packets);
  void UpdateGainCyclePhase(QuicTime now, QuicByteCount prior_in_flight, bool has_losses);
  // A plateau is judged over several rounds, using bandwidth_at_last_round_ and
  // rounds_without_gain_, because a single flat round may be noise.
  void CheckIfFullBandwidthReached();
  // STARTUP sends faster than the path delivers and so builds a queue; DRAIN has to empty it
  // before PROBE_BW can hold a steady rate.
  void MaybeExitStartupOrDrain(QuicTime now);
  // A standing queue hides the true minimum RTT, so the probe cuts the data in flight for a while
  // to let a lower value show.
  void MaybeEnterOrExitProbeRtt(QuicTime now, bool is_round_start, bool min_rtt_expired);
  void UpdateRecoveryState(QuicPacketNumber last_acked_packet, bool has_losses,
                           bool is_round_start);
  // Const because the send queries need it; the two mutable members at the end of the class are
  // all it can modify directly.
  void UpdateRecentlyAcked(QuicTime new_ack_time, QuicByteCount newly_acked_bytes) const;
  bool SlowDeliveryAllowsSending(QuicTime now, QuicByteCount bytes_in_flight) const;
  QuicTime::Delta RecentlyAckedHistoryWindow() const;
  void UpdateAckAggregationBytes(QuicTime ack_time, QuicByteCount newly_acked_bytes);
  void CalculatePacingRate();
  void CalculateCongestionWindow(QuicByteCount bytes_acked);
  void CalculateRecoveryWindow(QuicByteCount bytes_acked, QuicByteCount bytes_lost);

  const RttStats* rtt_stats_;
  const QuicUnackedPacketMap* unacked_packets_;
  QuicRandom* random_;
  Mode mode_;
  BandwidthSampler sampler_;
  uint64_t round_trip_counter_;
  QuicPacketNumber last_sent_packet_;
  // Rounds are delimited by packet number rather than by clock, so their length follows the actual
  // RTT.
  QuicPacketNumber current_round_trip_end_;
  // The filter's time type is uint64_t, not QuicTime, so samples age by a counter and an idle
  // period doesn't expire them by itself.
  MaxBandwidthFilter max_bandwidth_;
  MaxAckHeightFilter max_ack_aggregation_bytes_;
  QuicTime aggregation_epoch_start_;
  QuicByteCount aggregation_epoch_bytes_;
  QuicTime::Delta min_rtt_;
  QuicTime min_rtt_timestamp_;
  QuicByteCount congestion_window_;
  QuicByteCount initial_congestion_window_;
  QuicByteCount max_congestion_window_;
  QuicBandwidth pacing_rate_;
  float pacing_gain_;
  float congestion_window_gain_;
  // Const members are fixed at construction, so SetFromConfig can't change them;
  // congestion_window_gain_ is the value that varies at run time.
  const float congestion_window_gain_constant_;
  const float rtt_variation_weight_;
  QuicRoundTripCount num_startup_rtts_;
  const float slow_delivery_cwnd_gain_;
  const float slow_delivery_threshold_multiplier_;
  int gain_cycle_index_;
  QuicTime gain_cycle_start_;
  bool full_bandwidth_reached_;
  QuicRoundTripCount rounds_without_gain_;
  QuicBandwidth bandwidth_at_last_round_;
  bool exiting_quiescence_;
  QuicTime probe_rtt_exit_time_;
  bool probe_rtt_round_passed_;
  // A sample taken while the application had too little to send can understate the path, so it
  // mustn't be read as proof of a plateau.
  bool last_sample_is_app_limited_;
  RecoveryState recovery_state_;
  QuicPacketNumber end_recovery_at_;
  QuicByteCount recovery_window_;
  // Pruned by the const send queries too, so these are mutable.
  mutable std::deque<DataDelivered> recently_acked_;
  // Companion total for recently_acked_; adding or pruning an entry has to adjust both, or the two
  // drift apart.
  mutable QuicByteCount bytes_recently_acked_;
};

std::string ModeToString(BbrSender::Mode mode);
// Without this overload the unscoped enum would convert to its integer, and PROBE_BW would print
// as 2.
std::ostream& operator<<(std::ostream& os, const BbrSender::Mode& mode);
std::ostream& operator<<(std::ostream& os, const BbrSender::DebugState& state);

}  // namespace net

#endif  // QUIC_CORE_CONGESTION_CONTROL_BBR_SENDER_H_
