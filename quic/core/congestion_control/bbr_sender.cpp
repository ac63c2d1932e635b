/*
 * Chooses how fast and how much to send from a model of the path: its highest recent delivery rate
 * and its lowest round-trip time. Each congestion event feeds the bandwidth sampler, refreshes
 * that model, moves the mode between startup, drain, bandwidth probing and RTT probing, and then
 * derives the pacing rate and windows from the mode's gains. TimeUntilSend and PacingRate read
 * those results between events. Round trips are counted by packet number and serve as the clock
 * for the bandwidth filter, startup exit and recovery.
 */
#include "quic/core/congestion_control/bbr_sender.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "quic/base/logging.h"
#include "quic/core/congestion_control/rtt_stats.h"
#include "quic/core/quic_flags.h"
#include "quic/core/quic_random.h"
#include "quic/core/quic_tag.h"
#include "quic/core/quic_unacked_packet_map.h"

namespace net {

namespace {
constexpr QuicByteCount kMinimumCongestionWindow = 4 * kMaxSegmentSize;
constexpr float kHighGain = 2.885f;
constexpr float kDrainGain = 1.f / kHighGain;
// One probing phase, one draining phase that gives back the extra quarter, then six at the
// estimated rate; the gains average 1 over the eight phases.
constexpr float kPacingGain[] = {1.25f, 0.75f, 1, 1, 1, 1, 1, 1};
constexpr int kGainCycleLength = sizeof(kPacingGain) / sizeof(kPacingGain[0]);
constexpr float kStartupGrowthTarget = 1.25f;
constexpr uint64_t kBandwidthWindowSize = 10;
constexpr int64_t kMinAckHistoryUs = 5000;
constexpr int64_t kMinRttExpiryUs = 10 * 1000 * 1000;
constexpr int64_t kProbeRttTimeUs = 200 * 1000;
constexpr QuicByteCount kProbeRttExitBytesInFlight = 7291;
constexpr QuicPacketCount kRoundTripsWithoutGrowthBeforeExitingStartup = 3;

QuicByteCount GainedBytes(QuicByteCount bytes, float gain) {
  // The product is truncated to whole bytes, and a float holds every integer exactly only up to
  // 16,777,216, so larger windows may be slightly rounded.
  return static_cast<QuicByteCount>(static_cast<float>(bytes) * gain);
}
}  // namespace

BbrSender::DebugState::DebugState(const BbrSender& sender)
    : mode(sender.mode_),
      max_bandwidth(sender.max_bandwidth_.GetBest()),
      round_trip_counter(sender.round_trip_counter_),
      gain_cycle_index(sender.gain_cycle_index_),
      congestion_window(sender.congestion_window_),
      full_bandwidth_reached(sender.full_bandwidth_reached_),
      bandwidth_at_last_round(sender.bandwidth_at_last_round_),
      rounds_without_gain(sender.rounds_without_gain_),
      min_rtt(sender.min_rtt_),
      min_rtt_timestamp(sender.min_rtt_timestamp_),
      recovery_state(sender.recovery_state_),
      recovery_window(sender.recovery_window_),
      last_sample_is_app_limited(sender.last_sample_is_app_limited_),
      end_of_app_limited_phase(sender.sampler_.end_of_app_limited_phase()) {}

BbrSender::DebugState::DebugState(const DebugState& state) = default;

BbrSender::BbrSender(const RttStats* rtt_stats, const QuicUnackedPacketMap* unacked_packets,
                     QuicPacketCount initial_tcp_congestion_window,
                     QuicPacketCount max_tcp_congestion_window, QuicRandom* random)
    : rtt_stats_(rtt_stats),
      unacked_packets_(unacked_packets),
      random_(random),
      mode_(STARTUP),
      round_trip_counter_(0),
      last_sent_packet_(0),
      current_round_trip_end_(0),
      max_bandwidth_(kBandwidthWindowSize, QuicBandwidth::Zero(), 0),
      max_ack_aggregation_bytes_(kBandwidthWindowSize, 0, 0),
      aggregation_epoch_bytes_(0),
      congestion_window_(initial_tcp_congestion_window * kMaxSegmentSize),
      initial_congestion_window_(initial_tcp_congestion_window * kMaxSegmentSize),
      max_congestion_window_(max_tcp_congestion_window * kMaxSegmentSize),
      pacing_rate_(QuicBandwidth::Zero()),
      pacing_gain_(kHighGain),
      congestion_window_gain_(kHighGain),
      congestion_window_gain_constant_(static_cast<float>(FLAGS_quic_bbr_cwnd_gain)),
      rtt_variation_weight_(static_cast<float>(FLAGS_quic_bbr_rtt_variation_weight)),
      num_startup_rtts_(kRoundTripsWithoutGrowthBeforeExitingStartup),
      slow_delivery_cwnd_gain_(static_cast<float>(FLAGS_quic_bbr_slow_delivery_cwnd_gain)),
      slow_delivery_threshold_multiplier_(
          static_cast<float>(FLAGS_quic_bbr_slow_delivery_threshold_multiplier)),
      gain_cycle_index_(0),
      full_bandwidth_reached_(false),
      rounds_without_gain_(0),
      bandwidth_at_last_round_(QuicBandwidth::Zero()),
      exiting_quiescence_(false),
      probe_rtt_round_passed_(false),
      last_sample_is_app_limited_(false),
      recovery_state_(NOT_IN_RECOVERY),
      end_recovery_at_(0),
      recovery_window_(max_congestion_window_),
      bytes_recently_acked_(0) {
  EnterStartupMode();
}

BbrSender::~BbrSender() = default;

void BbrSender::SetFromConfig(const QuicConfigView& config, Perspective perspective) {
  if (config.HasClientRequestedIndependentOption(MakeQuicTag('1', 'R', 'T', 'T'), perspective)) {
    num_startup_rtts_ = 1;
  }
  // Checked second, so a client that asks for both options gets two rounds.
  if (config.HasClientRequestedIndependentOption(MakeQuicTag('2', 'R', 'T', 'T'), perspective)) {
    num_startup_rtts_ = 2;
  }
}

bool BbrSender::OnPacketSent(QuicTime sent_time, QuicByteCount bytes_in_flight,
                             QuicPacketNumber packet_number, QuicByteCount bytes,
                             HasRetransmittableData is_retransmittable) {
  last_sent_packet_ = packet_number;
  // Marks a restart after an app-limited idle spell. MaybeEnterOrExitProbeRtt then ignores an
  // expired minimum RTT for one congestion event, as a minimum that aged while idle is no reason
  // to shrink the window.
  if (bytes_in_flight == 0 && sampler_.is_app_limited()) exiting_quiescence_ = true;
  sampler_.OnPacketSent(sent_time, packet_number, bytes, bytes_in_flight, is_retransmittable);
  return is_retransmittable == HAS_RETRANSMITTABLE_DATA;
}

QuicTime::Delta BbrSender::TimeUntilSend(QuicTime now, QuicByteCount bytes_in_flight) const {
  // The answer is all or nothing: zero to send now, infinite when the window blocks sending until
  // something changes. Spacing between packets is reported apart, by PacingRate.
  if (bytes_in_flight < GetCongestionWindow()) return QuicTime::Delta::Zero();
  if (FLAGS_quic_reloadable_flag_quic_bbr_slow_recent_delivery &&
      SlowDeliveryAllowsSending(now, bytes_in_flight)) {
    QUIC_VLOG(1) << "FLAG_quic_reloadable_flag_quic_bbr_slow_recent_delivery: "
                 << FLAGS_quic_reloadable_flag_quic_bbr_slow_recent_delivery;
    return QuicTime::Delta::Zero();
  }
  return QuicTime::Delta::Infinite();
}

QuicBandwidth BbrSender::PacingRate(QuicByteCount /*bytes_in_flight*/) const {
  if (pacing_rate_.IsZero()) {
    // Until the first rate exists, the initial window goes out at the startup
    // gain over the minimum (or initial) RTT.
    return QuicBandwidth::FromBytesAndTimeDelta(initial_congestion_window_, GetMinRtt()) *
           kHighGain;
  }
  return pacing_rate_;
}

QuicBandwidth BbrSender::BandwidthEstimate() const { return max_bandwidth_.GetBest(); }

// RTT probing overrides recovery, and recovery can only lower the window. The stored
// congestion_window_ is not overwritten here, so it is available again once either state ends.
QuicByteCount BbrSender::GetCongestionWindow() const {
  if (mode_ == PROBE_RTT) return kMinimumCongestionWindow;
  if (InRecovery()) return std::min(congestion_window_, recovery_window_);
  return congestion_window_;
}

QuicTime::Delta BbrSender::GetMinRtt() const {
  return !min_rtt_.IsZero() ? min_rtt_
                            : QuicTime::Delta::FromMicroseconds(rtt_stats_->initial_rtt_us());
}

// Bandwidth times minimum RTT, scaled: 1,000,000 bytes per second over 50 ms is 50,000 bytes, and
// a gain of 1.25 makes 62,500. With no bandwidth estimate yet the product is zero and the initial
// window stands in for it.
QuicByteCount BbrSender::GetTargetCongestionWindow(float gain) const {
  QuicByteCount bdp = BandwidthEstimate().ToBytesPerPeriod(GetMinRtt());
  QuicByteCount congestion_window = GainedBytes(bdp, gain);
  if (congestion_window == 0) congestion_window = GainedBytes(initial_congestion_window_, gain);
  return std::max(congestion_window, kMinimumCongestionWindow);
}

void BbrSender::EnterStartupMode() {
  mode_ = STARTUP;
  pacing_gain_ = kHighGain;
  congestion_window_gain_ = kHighGain;
}

void BbrSender::EnterProbeBandwidthMode(QuicTime now) {
  mode_ = PROBE_BW;
  congestion_window_gain_ = congestion_window_gain_constant_;
  // Never start in the draining phase (index 1).
  const uint64_t draw = random_->RandUint64() % (kGainCycleLength - 1);
  // The draw runs from 0 to 6: 0 stays 0 and 1 to 6 become 2 to 7, so index 1 is skipped and the
  // rest are about equally likely.
  gain_cycle_index_ = draw == 0 ? 0 : static_cast<int>(draw) + 1;
  gain_cycle_start_ = now;
  pacing_gain_ = kPacingGain[gain_cycle_index_];
}

void BbrSender::OnCongestionEvent(bool /*rtt_updated*/, QuicByteCount prior_in_flight,
                                  QuicTime event_time, const SendAlgorithmPacketList& acked_packets,
                                  const SendAlgorithmPacketList& lost_packets) {
  // Taken before the sampler sees the acknowledgements, so that the differences below give the
  // bytes acknowledged by this event.
  const QuicByteCount total_bytes_acked_before = sampler_.total_bytes_acked();
  bool is_round_start = false;
  bool min_rtt_expired = false;

  DiscardLostPackets(lost_packets);
  if (!acked_packets.empty()) {
    // Relies on the list being sorted by packet number, with the largest last.
    QuicPacketNumber last_acked_packet = acked_packets.back().first;
    // The round counter comes first because the bandwidth filter stamps its samples with it.
    // Recovery comes after both, and may push the end of the round further out.
    is_round_start = UpdateRoundTripCounter(last_acked_packet);
    min_rtt_expired = UpdateBandwidthAndMinRtt(event_time, acked_packets);
    UpdateRecoveryState(last_acked_packet, !lost_packets.empty(), is_round_start);
    const QuicByteCount newly_acked = sampler_.total_bytes_acked() - total_bytes_acked_before;
    if (FLAGS_quic_reloadable_flag_quic_bbr_slow_recent_delivery) {
      QUIC_VLOG(1) << "FLAG_quic_reloadable_flag_quic_bbr_slow_recent_delivery: "
                   << FLAGS_quic_reloadable_flag_quic_bbr_slow_recent_delivery;
      UpdateRecentlyAcked(event_time, newly_acked);
    }
    if (FLAGS_quic_reloadable_flag_quic_bbr_ack_aggregation_bytes) {
      QUIC_VLOG(1) << "FLAG_quic_reloadable_flag_quic_bbr_ack_aggregation_bytes: "
                   << FLAGS_quic_reloadable_flag_quic_bbr_ack_aggregation_bytes;
      UpdateAckAggregationBytes(event_time, newly_acked);
    }
  }

  // Mode changes come before the calculations below, which use the gains of the new mode. These
  // steps also run on events that carry only losses.
  if (mode_ == PROBE_BW) UpdateGainCyclePhase(event_time, prior_in_flight, !lost_packets.empty());
  if (is_round_start && !full_bandwidth_reached_) CheckIfFullBandwidthReached();
  MaybeExitStartupOrDrain(event_time);
  MaybeEnterOrExitProbeRtt(event_time, is_round_start, min_rtt_expired);

  const QuicByteCount bytes_acked = sampler_.total_bytes_acked() - total_bytes_acked_before;
  QuicByteCount bytes_lost = 0;
  for (const auto& packet : lost_packets) bytes_lost += packet.second;

  // The rate goes first because the congestion window may add an allowance that depends on it.
  CalculatePacingRate();
  CalculateCongestionWindow(bytes_acked);
  CalculateRecoveryWindow(bytes_acked, bytes_lost);

  sampler_.RemoveObsoletePackets(unacked_packets_->GetLeastUnacked());
}

void BbrSender::DiscardLostPackets(const SendAlgorithmPacketList& lost_packets) {
  for (const auto& packet : lost_packets) sampler_.OnPacketLost(packet.first);
}

// A round ends when a packet sent after the round began is acknowledged: if packet 20 was the last
// one sent at the start, an acknowledgement of 21 ends the round and the newest packet sent, say
// 35, becomes the next mark.
bool BbrSender::UpdateRoundTripCounter(QuicPacketNumber last_acked_packet) {
  if (last_acked_packet > current_round_trip_end_) {
    ++round_trip_counter_;
    current_round_trip_end_ = last_sent_packet_;
    return true;
  }
  return false;
}

bool BbrSender::UpdateBandwidthAndMinRtt(QuicTime now,
                                         const SendAlgorithmPacketList& acked_packets) {
  if (acked_packets.empty()) return false;
  QuicTime::Delta sample_min_rtt = QuicTime::Delta::Infinite();
  for (const auto& packet : acked_packets) {
    BandwidthSample sample = sampler_.OnPacketAcknowledged(now, packet.first);
    last_sample_is_app_limited_ = sample.is_app_limited;
    if (!sample.rtt.IsZero()) sample_min_rtt = std::min(sample_min_rtt, sample.rtt);
    // An app-limited sample shows what the application offered, not what the path can carry, so it
    // may raise the estimate but is otherwise kept out of the filter.
    if (!sample.is_app_limited || sample.bandwidth > BandwidthEstimate()) {
      max_bandwidth_.Update(sample.bandwidth, round_trip_counter_);
    }
  }
  if (sample_min_rtt.IsInfinite()) return false;

  const bool min_rtt_expired =
      !min_rtt_.IsZero() &&
      (now > min_rtt_timestamp_ + QuicTime::Delta::FromMicroseconds(kMinRttExpiryUs));
  // After expiry the new sample replaces the minimum even when it is larger, which lets the model
  // follow a path that has become slower.
  if (min_rtt_expired || sample_min_rtt < min_rtt_ || min_rtt_.IsZero()) {
    QUIC_VLOG(2) << "Min RTT updated, old value: " << min_rtt_.ToDebugValue()
                 << ", new value: " << sample_min_rtt.ToDebugValue()
                 << ", current time: " << now.ToDebuggingValue();
    min_rtt_ = sample_min_rtt;
    min_rtt_timestamp_ = now;
  }
  return min_rtt_expired;
}

void BbrSender::UpdateGainCyclePhase(QuicTime now, QuicByteCount prior_in_flight, bool has_losses) {
  // By default a phase lasts one minimum RTT; the two tests below can lengthen the probing phase
  // or shorten the draining one.
  bool should_advance_gain_cycling = now - gain_cycle_start_ > GetMinRtt();
  // A probing phase lasts until its extra data is in flight or a loss shows
  // the path is full.
  if (pacing_gain_ > 1.0f && !has_losses &&
      prior_in_flight < GetTargetCongestionWindow(pacing_gain_)) {
    should_advance_gain_cycling = false;
  }
  // The draining phase ends early once the queue is gone.
  if (pacing_gain_ < 1.0f && prior_in_flight <= GetTargetCongestionWindow(1)) {
    should_advance_gain_cycling = true;
  }
  if (should_advance_gain_cycling) {
    gain_cycle_index_ = (gain_cycle_index_ + 1) % kGainCycleLength;
    gain_cycle_start_ = now;
    pacing_gain_ = kPacingGain[gain_cycle_index_];
  }
}

void BbrSender::CheckIfFullBandwidthReached() {
  if (last_sample_is_app_limited_) return;
  // The reference moves only when the target is met, so slow growth can add up: from 1,000 the
  // target is 1,250; a round at 1,200 counts as no gain, and 1,300 in the next resets the count
  // and becomes the reference.
  QuicBandwidth target = bandwidth_at_last_round_ * kStartupGrowthTarget;
  if (BandwidthEstimate() >= target) {
    bandwidth_at_last_round_ = BandwidthEstimate();
    rounds_without_gain_ = 0;
    return;
  }
  ++rounds_without_gain_;
  if (rounds_without_gain_ >= num_startup_rtts_) full_bandwidth_reached_ = true;
}

void BbrSender::MaybeExitStartupOrDrain(QuicTime now) {
  if (mode_ == STARTUP && full_bandwidth_reached_) {
    mode_ = DRAIN;
    pacing_gain_ = kDrainGain;
    congestion_window_gain_ = kHighGain;
  }
  // Tested separately from the step above, so startup can pass through draining to bandwidth
  // probing within one event when little is in flight.
  if (mode_ == DRAIN && unacked_packets_->bytes_in_flight() <= GetTargetCongestionWindow(1)) {
    EnterProbeBandwidthMode(now);
  }
}

void BbrSender::MaybeEnterOrExitProbeRtt(QuicTime now, bool is_round_start, bool min_rtt_expired) {
  if (min_rtt_expired && !exiting_quiescence_ && mode_ != PROBE_RTT) {
    mode_ = PROBE_RTT;
    pacing_gain_ = 1;
    // The exit time doubles as a flag: zero means the data in flight has yet to drain.
    probe_rtt_exit_time_ = QuicTime::Zero();
  }
  if (mode_ == PROBE_RTT) {
    // Repeated on each event in this mode, so packets sent with the small window are marked
    // app-limited and their low rates are not taken for the path's own.
    sampler_.OnAppLimited();
    if (!probe_rtt_exit_time_.IsInitialized()) {
      // The window must have drained to the probe window before the clock starts.
      if (unacked_packets_->bytes_in_flight() <= kProbeRttExitBytesInFlight) {
        probe_rtt_exit_time_ = now + QuicTime::Delta::FromMicroseconds(kProbeRttTimeUs);
        probe_rtt_round_passed_ = false;
      }
    } else {
      if (is_round_start) probe_rtt_round_passed_ = true;
      // Both conditions are needed: drained at 10.0 s, the mode lasts until at least 10.2 s and
      // until a round has begun in a later event. Resetting the timestamp gives the minimum RTT
      // another ten seconds before it expires.
      if (now >= probe_rtt_exit_time_ && probe_rtt_round_passed_) {
        min_rtt_timestamp_ = now;
        if (!full_bandwidth_reached_) {
          EnterStartupMode();
        } else {
          EnterProbeBandwidthMode(now);
        }
      }
    }
  }
  exiting_quiescence_ = false;
}

void BbrSender::UpdateRecoveryState(QuicPacketNumber last_acked_packet, bool has_losses,
                                    bool is_round_start) {
  // Each new loss moves the end of recovery out to the newest packet sent, so recovery ends only
  // when something sent after that point is acknowledged without fresh losses.
  if (has_losses) end_recovery_at_ = last_sent_packet_;
  switch (recovery_state_) {
    case NOT_IN_RECOVERY:
      if (has_losses) {
        recovery_state_ = CONSERVATION;
        if (FLAGS_quic_reloadable_flag_quic_bbr_fix_conservation2) {
          // Zero is a marker that CalculateRecoveryWindow, later in the same event, replaces with
          // a window based on bytes in flight.
          recovery_window_ = 0;
          QUIC_VLOG(1) << "FLAG_quic_reloadable_flag_quic_bbr_fix_conservation2: "
                       << FLAGS_quic_reloadable_flag_quic_bbr_fix_conservation2;
        }
        // Conservation lasts at least one full round.
        current_round_trip_end_ = last_sent_packet_;
      }
      break;
    case CONSERVATION:
      if (is_round_start) recovery_state_ = GROWTH;
      [[fallthrough]];
    case GROWTH:
      if (!has_losses && last_acked_packet > end_recovery_at_) {
        recovery_state_ = NOT_IN_RECOVERY;
        break;
      }
      if (FLAGS_quic_reloadable_flag_quic_bbr_extra_conservation && mode_ == PROBE_BW) {
        // In bandwidth probing the state follows the gain cycle: growth in the probing phase and
        // in the phase just before it, conservation in the others. This overrides the move made
        // above.
        recovery_state_ = (gain_cycle_index_ == 0 || gain_cycle_index_ == kGainCycleLength - 1)
                              ? GROWTH
                              : CONSERVATION;
      }
      break;
  }
}

// Half the smoothed RTT with a floor of 5 ms: 40 ms gives 20 ms, 8 ms gives 5 ms.
QuicTime::Delta BbrSender::RecentlyAckedHistoryWindow() const {
  return std::max(QuicTime::Delta::FromMicroseconds(kMinAckHistoryUs),
                  QuicTime::Delta::FromMicroseconds(
                      std::llround(rtt_stats_->smoothed_rtt().ToMicroseconds() * 0.5)));
}

// Keeps bytes_recently_acked_ in step with the sum of the listed entries. It is const because
// TimeUntilSend reaches it, so the list and the sum are mutable members; passing 0 bytes only
// expires old entries.
void BbrSender::UpdateRecentlyAcked(QuicTime new_ack_time, QuicByteCount newly_acked_bytes) const {
  const QuicTime::Delta history = RecentlyAckedHistoryWindow();
  while (!recently_acked_.empty() && recently_acked_.front().timestamp + history < new_ack_time) {
    QUIC_DCHECK_GE(bytes_recently_acked_, recently_acked_.front().acked_bytes);
    bytes_recently_acked_ -= std::min(bytes_recently_acked_, recently_acked_.front().acked_bytes);
    recently_acked_.pop_front();
  }
  if (newly_acked_bytes > 0) {
    recently_acked_.push_back(DataDelivered{new_ack_time, newly_acked_bytes});
    bytes_recently_acked_ += newly_acked_bytes;
  }
}

bool BbrSender::SlowDeliveryAllowsSending(QuicTime now, QuicByteCount bytes_in_flight) const {
  if (mode_ != PROBE_BW) return false;
  UpdateRecentlyAcked(now, 0);
  // A hard limit on the extra data, which holds even when nothing is being acknowledged.
  if (static_cast<float>(bytes_in_flight) >=
      slow_delivery_cwnd_gain_ * static_cast<float>(GetCongestionWindow())) {
    return false;
  }
  if (recently_acked_.empty()) return true;
  // Compares delivery with the model: at 1,000,000 bytes per second over 20 ms, 20,000 bytes are
  // expected; with 8,000 acknowledged and a multiplier of 2, 20,000 exceeds 16,000 and sending
  // beyond the window is allowed.
  const QuicTime::Delta interval =
      std::max(now - recently_acked_.front().timestamp, RecentlyAckedHistoryWindow());
  const QuicByteCount expected = BandwidthEstimate().ToBytesPerPeriod(interval);
  return static_cast<float>(expected) >
         static_cast<float>(bytes_recently_acked_) * slow_delivery_threshold_multiplier_;
}

void BbrSender::UpdateAckAggregationBytes(QuicTime ack_time, QuicByteCount newly_acked_bytes) {
  const QuicByteCount expected_bytes_acked =
      max_bandwidth_.GetBest().ToBytesPerPeriod(ack_time - aggregation_epoch_start_);
  // An epoch ends once the estimate has caught up with it. At 1,000,000 bytes per second, an epoch
  // opened with 10,000 bytes expects 5,000 after 5 ms and so continues; 8,000 more bytes make
  // 18,000, and the excess of 13,000 goes to the filter.
  if (aggregation_epoch_bytes_ <= expected_bytes_acked) {
    aggregation_epoch_bytes_ = newly_acked_bytes;
    aggregation_epoch_start_ = ack_time;
    return;
  }
  aggregation_epoch_bytes_ += newly_acked_bytes;
  max_ack_aggregation_bytes_.Update(aggregation_epoch_bytes_ - expected_bytes_acked,
                                    round_trip_counter_);
}

void BbrSender::CalculatePacingRate() {
  if (BandwidthEstimate().IsZero()) return;
  QuicBandwidth target_rate = BandwidthEstimate() * pacing_gain_;
  if (full_bandwidth_reached_) {
    pacing_rate_ = target_rate;
    return;
  }
  // The first rate is the initial window over the measured RTT, without the gain; later events may
  // raise it.
  if (pacing_rate_.IsZero() && !rtt_stats_->min_rtt().IsZero()) {
    pacing_rate_ =
        QuicBandwidth::FromBytesAndTimeDelta(initial_congestion_window_, rtt_stats_->min_rtt());
    return;
  }
  // The rate never falls during startup.
  pacing_rate_ = std::max(pacing_rate_, target_rate);
}

void BbrSender::CalculateCongestionWindow(QuicByteCount bytes_acked) {
  if (mode_ == PROBE_RTT) return;
  QuicByteCount target_window = GetTargetCongestionWindow(congestion_window_gain_);
  // The RTT variation allowance and the ack aggregation allowance are alternatives: the second is
  // used only when the first does not apply.
  if (rtt_variation_weight_ > 0.f && !BandwidthEstimate().IsZero()) {
    target_window += BandwidthEstimate().ToBytesPerPeriod(QuicTime::Delta::FromMicroseconds(
        std::llround(static_cast<double>(rtt_stats_->mean_deviation().ToMicroseconds()) *
                     static_cast<double>(rtt_variation_weight_))));
  } else if (FLAGS_quic_reloadable_flag_quic_bbr_ack_aggregation_bytes && full_bandwidth_reached_) {
    QUIC_VLOG(1) << "FLAG_quic_reloadable_flag_quic_bbr_ack_aggregation_bytes: "
                 << FLAGS_quic_reloadable_flag_quic_bbr_ack_aggregation_bytes;
    target_window += max_ack_aggregation_bytes_.GetBest();
  }
  if (FLAGS_quic_reloadable_flag_quic_bbr_add_tso_cwnd) {
    // The allowance is a few segments at low rates and three times one millisecond of data at
    // higher ones: 24,000 kbit/s is 3,000 bytes per millisecond and adds 9,000; the cap holds the
    // addition to 196,608.
    if (pacing_rate_ < QuicBandwidth::FromKBitsPerSecond(1200)) {
      target_window += 3 * kMaxSegmentSize;
    } else if (pacing_rate_ < QuicBandwidth::FromKBitsPerSecond(24000)) {
      target_window += 6 * kMaxSegmentSize;
    } else {
      target_window +=
          3 * std::min<QuicByteCount>(
                  pacing_rate_.ToBytesPerPeriod(QuicTime::Delta::FromMilliseconds(1)), 64 * 1024);
    }
  }
  if (full_bandwidth_reached_) {
    // Growth is limited by what was acknowledged, while a cut is immediate: at 60,000 with 5,000
    // acknowledged, a target of 100,000 gives 65,000 and a target of 50,000 gives 50,000.
    congestion_window_ = std::min(target_window, congestion_window_ + bytes_acked);
  } else if (congestion_window_ < target_window ||
             sampler_.total_bytes_acked() < initial_congestion_window_) {
    // No cap by the target in startup.
    congestion_window_ = congestion_window_ + bytes_acked;
  }
  congestion_window_ = std::max(congestion_window_, kMinimumCongestionWindow);
  congestion_window_ = std::min(congestion_window_, max_congestion_window_);
}

void BbrSender::CalculateRecoveryWindow(QuicByteCount bytes_acked, QuicByteCount bytes_lost) {
  const QuicByteCount bytes_in_flight = unacked_packets_->bytes_in_flight();
  if (FLAGS_quic_reloadable_flag_quic_bbr_fix_conservation2) {
    if (recovery_state_ == NOT_IN_RECOVERY) return;
    QUIC_VLOG(1) << "FLAG_quic_reloadable_flag_quic_bbr_fix_conservation2: "
                 << FLAGS_quic_reloadable_flag_quic_bbr_fix_conservation2;
    // First calculation of a recovery: the window is set from the data in flight, and this event's
    // losses are not subtracted.
    if (recovery_window_ == 0) {
      recovery_window_ = std::max(bytes_in_flight + bytes_acked, kMinimumCongestionWindow);
      return;
    }
    recovery_window_ =
        recovery_window_ >= bytes_lost ? recovery_window_ - bytes_lost : kMaxSegmentSize;
    if (recovery_state_ == GROWTH) recovery_window_ += bytes_acked;
    recovery_window_ =
        std::max({recovery_window_, bytes_in_flight + bytes_acked, kMinimumCongestionWindow});
    return;
  }
  switch (recovery_state_) {
    case CONSERVATION:
      // Conservation allows one byte for each byte acknowledged, growth two: with 40,000 in flight
      // and 3,000 acknowledged the windows are 43,000 and 46,000.
      recovery_window_ = bytes_in_flight + bytes_acked;
      break;
    case GROWTH:
      recovery_window_ = bytes_in_flight + 2 * bytes_acked;
      break;
    case NOT_IN_RECOVERY:
      break;
  }
  recovery_window_ = std::max(recovery_window_, kMinimumCongestionWindow);
}

void BbrSender::OnApplicationLimited(QuicByteCount bytes_in_flight) {
  // With a full window the application is not what limits sending, so samples need no app-limited
  // mark.
  if (bytes_in_flight >= GetCongestionWindow()) return;
  sampler_.OnAppLimited();
  QUIC_VLOG(2) << "Becoming application limited. Last sent packet: " << last_sent_packet_
               << ", CWND: " << GetCongestionWindow();
}

void BbrSender::ResumeConnectionState(const CachedNetworkParameters& cached_network_params,
                                      bool max_bandwidth_resumption) {
  if (!FLAGS_quic_reloadable_flag_quic_bbr_bandwidth_resumption) return;
  QUIC_VLOG(1) << "FLAG_quic_reloadable_flag_quic_bbr_bandwidth_resumption: "
               << FLAGS_quic_reloadable_flag_quic_bbr_bandwidth_resumption;
  QuicBandwidth bandwidth = QuicBandwidth::FromBytesPerSecond(
      max_bandwidth_resumption ? cached_network_params.max_bandwidth_estimate_bytes_per_second()
                               : cached_network_params.bandwidth_estimate_bytes_per_second());
  max_bandwidth_.Update(bandwidth, round_trip_counter_);
  // A negative value would turn every window computation upside down.
  const int64_t rtt_ms = cached_network_params.min_rtt_ms();
  // The cached RTT is taken only when positive, and only if it lowers the minimum or none exists;
  // the comparison is in microseconds, so 50 ms is tested as 50,000.
  if (rtt_ms > 0 && (min_rtt_.IsZero() || rtt_ms * 1000 < min_rtt_.ToMicroseconds())) {
    min_rtt_ = QuicTime::Delta::FromMilliseconds(rtt_ms);
  }
}

std::string BbrSender::GetDebugState() const {
  std::ostringstream stream;
  stream << ExportDebugState();
  return stream.str();
}

std::string ModeToString(BbrSender::Mode mode) {
  switch (mode) {
    case BbrSender::STARTUP:
      return "STARTUP";
    case BbrSender::DRAIN:
      return "DRAIN";
    case BbrSender::PROBE_BW:
      return "PROBE_BW";
    case BbrSender::PROBE_RTT:
      return "PROBE_RTT";
  }
  return "???";
}

std::ostream& operator<<(std::ostream& os, const BbrSender::Mode& mode) {
  return os << ModeToString(mode);
}

std::ostream& operator<<(std::ostream& os, const BbrSender::DebugState& state) {
  os << "Mode: " << ModeToString(state.mode) << std::endl;
  os << "Maximum bandwidth: " << state.max_bandwidth.ToDebugValue() << std::endl;
  os << "Round trip counter: " << state.round_trip_counter << std::endl;
  os << "Gain cycle index: " << state.gain_cycle_index << std::endl;
  os << "Congestion window: " << state.congestion_window << " bytes" << std::endl;
  // These two values drive CheckIfFullBandwidthReached and stop changing once full bandwidth has
  // been reached.
  if (state.mode == BbrSender::STARTUP) {
    os << "(startup) Bandwidth at last round: " << state.bandwidth_at_last_round.ToDebugValue()
       << std::endl;
    os << "(startup) Rounds without gain: " << state.rounds_without_gain << std::endl;
  }
  os << "Minimum RTT: " << state.min_rtt.ToDebugValue() << std::endl;
  os << "Minimum RTT timestamp: " << state.min_rtt_timestamp.ToDebuggingValue() << std::endl;
  os << "Last sample is app-limited: " << (state.last_sample_is_app_limited ? "yes" : "no");
  return os;
}

}  // namespace net
