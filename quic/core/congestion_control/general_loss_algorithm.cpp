/*
 * Decides which in-flight packets count as lost after an acknowledgement, by packet-number gap,
 * elapsed time or both, depending on the loss type. DetectLosses walks the unacked packets from
 * the oldest, appends lost ones to the caller's list and records a deadline when a packet needs
 * more time. The wait depends on reordering_shift_, which SpuriousRetransmitDetected lowers in
 * adaptive mode so that later DetectLosses calls are more patient.
 */
#include "quic/core/congestion_control/general_loss_algorithm.h"

#include <algorithm>

#include "quic/base/logging.h"
#include "quic/core/congestion_control/rtt_stats.h"
#include "quic/core/quic_flags.h"
#include "quic/core/quic_unacked_packet_map.h"

namespace net {

namespace {
constexpr QuicPacketCount kNumberOfNacksBeforeRetransmission = 3;
// The shift divides the RTT to give the extra wait: 2 adds a quarter and 4 a sixteenth, so a
// smaller shift waits longer.
constexpr int kDefaultLossDelayShift = 2;
constexpr int kDefaultAdaptiveLossDelayShift = 4;
constexpr int64_t kMinLossDelayUs = 5000;

// Taking the larger value lets an RTT rise lengthen the wait at once, while one low sample can't
// shorten it.
QuicTime::Delta MaxRtt(const RttStats& rtt_stats) {
  return std::max(rtt_stats.previous_srtt(), rtt_stats.latest_rtt());
}
}  // namespace

GeneralLossAlgorithm::GeneralLossAlgorithm() : GeneralLossAlgorithm(LOSS_DETECTION_FACK) {}

GeneralLossAlgorithm::GeneralLossAlgorithm(LossDetectionType loss_type)
    : largest_sent_on_spurious_retransmit_(0),
      loss_type_(loss_type),
      reordering_shift_(loss_type == LOSS_DETECTION_ADAPTIVE_TIME ? kDefaultAdaptiveLossDelayShift
                                                                  : kDefaultLossDelayShift),
      largest_previously_acked_(0) {}

// Also discards a pending deadline and any widening learned so far.
void GeneralLossAlgorithm::SetLossDetectionType(LossDetectionType loss_type) {
  loss_detection_timeout_ = QuicTime::Zero();
  largest_sent_on_spurious_retransmit_ = 0;
  loss_type_ = loss_type;
  reordering_shift_ = loss_type == LOSS_DETECTION_ADAPTIVE_TIME ? kDefaultAdaptiveLossDelayShift
                                                                : kDefaultLossDelayShift;
  largest_previously_acked_ = 0;
}

// The map is read-only here, so a reported packet stays in flight until the caller updates it, and
// would be reported again otherwise.
void GeneralLossAlgorithm::DetectLosses(const QuicUnackedPacketMap& unacked_packets, QuicTime time,
                                        const RttStats& rtt_stats,
                                        QuicPacketNumber largest_newly_acked,
                                        SendAlgorithmPacketList* packets_lost) {
  loss_detection_timeout_ = QuicTime::Zero();
  const QuicTime::Delta max_rtt = MaxRtt(rtt_stats);
  // With max_rtt at 100,000 us, shift 2 gives 125,000 us and shift 4 gives 106,250 us. At 2,000 us
  // the 5,000 us floor applies.
  const QuicTime::Delta loss_delay = std::max(
      QuicTime::Delta::FromMicroseconds(kMinLossDelayUs),
      max_rtt + QuicTime::Delta::FromMicroseconds(max_rtt.ToMicroseconds() >> reordering_shift_));

  const QuicTransmissionInfo* largest_info =
      unacked_packets.IsInMap(largest_newly_acked)
          ? unacked_packets.GetTransmissionInfo(largest_newly_acked)
          : nullptr;
  // The number must advance in step with the iterator, or losses would be reported under the wrong
  // packet.
  QuicPacketNumber packet_number = unacked_packets.GetLeastUnacked();
  for (auto it = unacked_packets.begin();
       it != unacked_packets.end() && packet_number <= largest_newly_acked; ++it, ++packet_number) {
    if (!it->in_flight) continue;

    if (loss_type_ == LOSS_DETECTION_FACK) {
      // If 10 is newly acked, 7 is lost but 8 isn't yet. The loop bound keeps this subtraction
      // from going below zero.
      if (largest_newly_acked - packet_number >= kNumberOfNacksBeforeRetransmission) {
        packets_lost->push_back(std::make_pair(packet_number, it->bytes_sent));
        continue;
      }
    } else if (loss_type_ == LOSS_DETECTION_LAZY_FACK) {
      // Two acknowledgements in a row must point past the packet.
      if (largest_newly_acked > largest_previously_acked_ &&
          largest_previously_acked_ > packet_number &&
          largest_previously_acked_ - packet_number >= kNumberOfNacksBeforeRetransmission - 1) {
        // With 7 acked before and 8 now, packet 5 is lost (7 - 5 = 2) and 6 is not.
        packets_lost->push_back(std::make_pair(packet_number, it->bytes_sent));
        continue;
      }
    }

    // When no newer retransmittable packet is outstanding, the gap may never reach the threshold,
    // so time decides instead.
    const bool early_retransmit =
        !it->retransmittable_frames.empty() &&
        unacked_packets.largest_sent_retransmittable_packet() <= largest_newly_acked;
    if (early_retransmit || loss_type_ == LOSS_DETECTION_TIME ||
        loss_type_ == LOSS_DETECTION_ADAPTIVE_TIME) {
      QuicTime when_lost = it->sent_time + loss_delay;
      if (time < when_lost) {
        // Later packets were sent later and share the same delay, so the first unexpired one gives
        // the earliest deadline.
        loss_detection_timeout_ = when_lost;
        break;
      }
      packets_lost->push_back(std::make_pair(packet_number, it->bytes_sent));
      continue;
    }

    // A reordering window of one smoothed RTT.
    if (largest_info != nullptr &&
        it->sent_time + rtt_stats.smoothed_rtt() < largest_info->sent_time) {
      packets_lost->push_back(std::make_pair(packet_number, it->bytes_sent));
    }
  }
  // Updated after the loop, because the lazy check needs the previous call's value.
  largest_previously_acked_ = largest_newly_acked;
}

void GeneralLossAlgorithm::SpuriousRetransmitDetected(const QuicUnackedPacketMap& unacked_packets,
                                                      QuicTime time, const RttStats& rtt_stats,
                                                      QuicPacketNumber spurious_retransmission) {
  if (loss_type_ != LOSS_DETECTION_ADAPTIVE_TIME || reordering_shift_ == 0) return;
  const QuicTransmissionInfo* info = unacked_packets.GetTransmissionInfo(spurious_retransmission);
  if (info == nullptr) return;
  const QuicTime::Delta extra_time_needed = time - info->sent_time;
  const QuicTime::Delta max_rtt = MaxRtt(rtt_stats);

  if (FLAGS_quic_reloadable_flag_quic_fix_adaptive_time_loss) {
    QUIC_VLOG(1) << "FLAG_quic_reloadable_flag_quic_fix_adaptive_time_loss: "
                 << FLAGS_quic_reloadable_flag_quic_fix_adaptive_time_loss;
    // With max_rtt at 100,000 us and 20,000 us needed, shift 4 gives 6,250, 3 gives 12,500 and 2
    // gives 25,000, so it stops at 2.
    while (reordering_shift_ > 0 &&
           QuicTime::Delta::FromMicroseconds(max_rtt.ToMicroseconds() >> reordering_shift_) <=
               extra_time_needed) {
      --reordering_shift_;
    }
    return;
  }

  if (spurious_retransmission <= largest_sent_on_spurious_retransmit_) return;
  largest_sent_on_spurious_retransmit_ = unacked_packets.largest_sent_packet();
  // Widens the window at least one step, at most once per flight.
  QuicTime::Delta proposed_extra_time;
  // The shift drops after each proposal, so the same figures end at 1, one step beyond the
  // proposal that sufficed.
  do {
    proposed_extra_time =
        QuicTime::Delta::FromMicroseconds(max_rtt.ToMicroseconds() >> reordering_shift_);
    --reordering_shift_;
  } while (proposed_extra_time < extra_time_needed && reordering_shift_ > 0);
}

}  // namespace net
