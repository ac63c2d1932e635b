#include "quic/core/fec/general_loss_prediction_algorithm.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "quic/base/logging.h"
#include "quic/core/congestion_control/rtt_stats.h"

namespace net {

namespace {
// The success burst that must be exceeded before the order drops by one.
constexpr uint64_t kOrderDecayThreshold[] = {16, 14, 12, 10, 8, 6, 4, 4, 4, 4, 0};
constexpr int32_t kMaxOrder = 10;
constexpr int64_t kMinWaitingTimeUs = 5000;

template <typename Record>
auto LowerBound(Record& packets, QuicPacketNumber packet_number) {
  return std::lower_bound(
      packets.begin(), packets.end(), packet_number,
      [](const auto& entry, QuicPacketNumber number) { return entry.number < number; });
}

template <typename Record>
void Insert(Record* packets, QuicPacketNumber packet_number, QuicTime sent_time) {
  // Numbers are sent in rising order: the new one nearly always goes at the back.
  if (packets->empty() || packets->back().number < packet_number) {
    packets->push_back({packet_number, sent_time});
  } else {
    auto at = LowerBound(*packets, packet_number);
    if (at->number != packet_number) packets->insert(at, {packet_number, sent_time});
  }
}

template <typename Record>
void EraseAcked(Record* packets, const QuicAckFrame& ack_frame) {
  for (const auto& interval : ack_frame.packets) {
    if (packets->empty()) return;
    packets->erase(LowerBound(*packets, interval.min()), LowerBound(*packets, interval.max()));
  }
}
}  // namespace

GeneralLossPredictionAlgorithm::GeneralLossPredictionAlgorithm()
    : _total_sent_packet_count(0),
      _acked_current_packet_number(0),
      _acked_last_packet_number(0),
      _last_loss_packet_number(0),
      _length_loss_burst(0),
      _max_real_loss_burst(0),
      _real_loss_rate(0),
      _length_success_burst(0),
      _ack_based_order(0),
      _time_length_loss_burst{},
      _lost_packet_count{},
      _lost_gap{},
      _max_lost_gap{},
      _first_sent_packet_number(0) {}

void GeneralLossPredictionAlgorithm::on_packet_sent(QuicPacketNumber packet_number,
                                                    QuicTime sent_time) {
  ++_total_sent_packet_count;
  for (auto& policy_packets : _policy_sent_packets) {
    Insert(&policy_packets, packet_number, sent_time);
  }
  Insert(&_unacked_packets, packet_number, sent_time);
  if (_first_sent_packet_number == 0) _first_sent_packet_number = packet_number;
}

void GeneralLossPredictionAlgorithm::on_ack_received(const QuicAckFrame& ack_frame) {
  // An ack may name no packet (a first block of length 0): without a top range there is no
  // largest acknowledged packet for the order and the policy prefixes; the real loss still
  // follows the ack's largest observed.
  if (!ack_frame.packets.Empty()) TakeAcknowledgedRanges(ack_frame);
  uint64_t count = 0;
  uint64_t longest_run = 0;
  uint64_t run = 0;
  QuicPacketNumber previous = 0;
  for (const SentPacket& entry : _unacked_packets) {
    if (entry.number > ack_frame.largest_observed) break;
    ++count;
    run = (run > 0 && entry.number == previous + 1) ? run + 1 : 1;
    longest_run = std::max(longest_run, run);
    previous = entry.number;
  }
  _max_real_loss_burst = longest_run;
  _real_loss_rate = static_cast<float>(static_cast<double>(count) /
                                       (static_cast<double>(ack_frame.largest_observed) + 0.01));
}

void GeneralLossPredictionAlgorithm::TakeAcknowledgedRanges(const QuicAckFrame& ack_frame) {
  auto top = ack_frame.packets.rbegin();
  const QuicPacketNumber largest_acked = top->max() - 1;
  QuicPacketNumber loss_candidate = _last_loss_packet_number;
  auto next = std::next(top);
  if (next != ack_frame.packets.rend()) {
    loss_candidate = top->min() - 1;
    _length_loss_burst = top->min() - next->max();
    _acked_last_packet_number = next->max() - 1;
  }

  if (loss_candidate == _last_loss_packet_number) {
    if (largest_acked > _acked_current_packet_number && _ack_based_order > 0 &&
        _length_success_burst > kOrderDecayThreshold[_ack_based_order]) {
      --_ack_based_order;
    }
  } else if (_length_loss_burst > static_cast<uint64_t>(_ack_based_order)) {
    _ack_based_order = static_cast<int32_t>(
        std::min<uint64_t>(_length_loss_burst, static_cast<uint64_t>(kMaxOrder)));
  }
  _last_loss_packet_number = loss_candidate;
  _acked_current_packet_number = largest_acked;
  _length_success_burst = largest_acked - loss_candidate;
  QUIC_VLOG(1) << "on_ack_received: largest_observed: " << ack_frame.largest_observed
               << " packets: " << ack_frame.packets.intervals()
               << " acked_current_packet_number: " << _acked_current_packet_number
               << " acked_last_packet_number: " << _acked_last_packet_number
               << " last_loss_packet_number: " << _last_loss_packet_number
               << " length_loss_burst: " << _length_loss_burst
               << " length_success_burst: " << _length_success_burst
               << " ack_based_order: " << _ack_based_order;

  for (int policy = 0; policy < kNumPolicies - 1; ++policy) {
    auto& packets = _policy_sent_packets[policy];
    auto found = LowerBound(packets, largest_acked);
    if (found != packets.end() && found->number == largest_acked) {
      packets.erase(packets.begin(), std::next(found));
    }
  }
  EraseAcked(&_policy_sent_packets[kNumPolicies - 1], ack_frame);
  EraseAcked(&_unacked_packets, ack_frame);
}

int64_t GeneralLossPredictionAlgorithm::WaitingTimeUs(int policy, const RttStats& rtt_stats) {
  const int64_t latest = rtt_stats.latest_rtt().ToMicroseconds();
  const int64_t max_rtt = rtt_stats.max_rtt().ToMicroseconds();
  const int64_t previous = rtt_stats.previous_srtt().ToMicroseconds();
  int64_t waiting_time = 0;
  switch (policy) {
    case 0:
      waiting_time = std::max(latest, previous);
      break;
    case 1:
      waiting_time = std::max(max_rtt, previous);
      break;
    case 2:
      waiting_time = std::llround(static_cast<double>(std::min(latest, previous)) * 1.5);
      break;
    case 3:
      waiting_time = std::llround(static_cast<double>(std::max(latest, previous)) * 1.25);
      break;
    default:
      waiting_time = std::max(latest, previous) * 4;
      break;
  }
  return std::max(waiting_time, kMinWaitingTimeUs);
}

void GeneralLossPredictionAlgorithm::predict_losses(QuicTime now, const RttStats& rtt_stats,
                                                    PredictedLossInfo* info) {
  PredictedLossInfo policy_info[kNumPolicies];
  for (int policy = 0; policy < kNumPolicies; ++policy) {
    RunPolicy(policy, WaitingTimeUs(policy, rtt_stats), now, &policy_info[policy]);
  }
  info->packet_lost_rate = policy_info[2].packet_lost_rate;
  info->lost_gap = policy_info[2].lost_gap;
  info->max_lost_gap = policy_info[2].max_lost_gap;
  info->ack_based_order = _ack_based_order;
}

void GeneralLossPredictionAlgorithm::RunPolicy(int policy, int64_t waiting_time_us, QuicTime now,
                                               PredictedLossInfo* info) {
  auto& packets = _policy_sent_packets[policy];
  const QuicTime::Delta waiting_time = QuicTime::Delta::FromMicroseconds(waiting_time_us);
  uint64_t run = 0;
  bool has_previous = false;
  QuicPacketNumber previous = 0;
  auto record_run = [this, policy](uint64_t length) {
    _max_lost_gap[policy] = std::max(_max_lost_gap[policy], static_cast<float>(length));
    _lost_gap[policy] = 0.125f * _lost_gap[policy] + 0.875f * static_cast<float>(length);
    _time_length_loss_burst[policy] = length;
  };
  // Kept entries move up over the expired ones, in order, in one pass.
  auto kept = packets.begin();
  for (auto it = packets.begin(); it != packets.end(); ++it) {
    if (it->sent_time + waiting_time > now) {
      *kept++ = *it;
      continue;
    }
    ++_lost_packet_count[policy];
    const QuicPacketNumber packet_number = it->number;
    if (!has_previous || packet_number == previous + 1) {
      ++run;
      record_run(run);
    } else {
      record_run(run);
      run = 1;
    }
    has_previous = true;
    previous = packet_number;
  }
  packets.erase(kept, packets.end());
  info->packet_lost_rate =
      static_cast<float>(_lost_packet_count[policy]) / static_cast<float>(_total_sent_packet_count);
  info->lost_gap = _lost_gap[policy];
  info->max_lost_gap = 0.875f * _lost_gap[policy] + 0.125f * _max_lost_gap[policy];
  QUIC_VLOG(1) << "predict_losses policy: " << policy << " waiting_time_us: " << waiting_time_us
               << " lost_packet_count: " << _lost_packet_count[policy]
               << " total_sent_packet_count: " << _total_sent_packet_count
               << " packet_lost_rate: " << info->packet_lost_rate << " lost_gap: " << info->lost_gap
               << " max_lost_gap: " << info->max_lost_gap
               << " time_length_loss_burst: " << _time_length_loss_burst[policy];
}

void GeneralLossPredictionAlgorithm::get_real_lost_info(RealUpLossInfo& info) {
  info.loss_rate = _real_loss_rate;
  info.max_loss_burst = static_cast<int32_t>(static_cast<uint32_t>(_max_real_loss_burst));
}

void GeneralLossPredictionAlgorithm::clear_recorded_sent_packets() {
  _max_real_loss_burst = 0;
  _real_loss_rate = 0;
  _unacked_packets.clear();
}

void GeneralLossPredictionAlgorithm::get_real_sent_packet_lost(float& rate, std::string& pattern) {
  uint64_t count = 0;
  // The connection takes no acknowledgement above what it sent, so this runs over sent packets.
  const uint64_t last = _acked_current_packet_number;
  auto unacked = _unacked_packets.begin();
  for (uint64_t n = _first_sent_packet_number; n <= last; ++n) {
    while (unacked != _unacked_packets.end() && unacked->number < n) ++unacked;
    if (unacked != _unacked_packets.end() && unacked->number == n) {
      pattern.append("1");
      ++count;
    } else {
      pattern.append("0");
    }
  }
  rate = static_cast<float>(static_cast<double>(count) /
                            (static_cast<double>(_total_sent_packet_count) + 0.01));
  QUIC_VLOG(1) << "get_real_sent_packet_lost: loss_pattern: " << pattern << " lost rate: " << rate;
}

void GeneralLossPredictionAlgorithm::get_real_sent_packet_lost_interval(
    IntervalSet<QuicPacketNumber>& intervals) {
  for (const SentPacket& entry : _unacked_packets) intervals.Add(entry.number, entry.number + 1);
}

}  // namespace net
