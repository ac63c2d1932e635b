// The statistics record of one connection. The sent and received packet
// managers keep their counters in it; the connection owns it.
#ifndef QUIC_CORE_QUIC_CONNECTION_STATS_H_
#define QUIC_CORE_QUIC_CONNECTION_STATS_H_

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "quic/core/congestion_control/quic_bandwidth.h"
#include "quic/core/interval_set.h"
#include "quic/core/quic_time.h"
#include "quic/core/quic_types.h"

namespace net {

// One entry of the recorded history. The stream operator prints it, choosing its short or long
// form from the loss, retransmit and blocking fields.
struct ConnectionSample {
  // Not printed by the stream operator, so a dumped sample shows no time of its own.
  QuicTime::Delta elapsed_time;
  int64_t srtt_ms = 0;
  float up_loss_rate = 0;
  int32_t up_max_loss_burst = 0;
  float down_loss_rate = 0;
  uint32_t down_max_loss_burst = 0;
  uint32_t crypto_retransmit_count = 0;
  uint32_t tlp_count = 0;
  // Printed after the largest value although declared before it; a parser of the dump must follow
  // the printed order.
  int64_t smoothed_heading_block_time_ms = 0;
  int64_t largest_heading_block_time_ms = 0;
  uint32_t max_consecutive_rto_count = 0;
  uint32_t rto_count = 0;
};

std::ostream& operator<<(std::ostream& os, const ConnectionSample& s);

// Plain public data with no locking or cross-checks. Rates are not stored; they are worked out
// from these counters when the record is printed.
struct QuicConnectionStats {
  // Packet numbers from 1 below the largest received that never arrived.
  uint64_t down_loss_packet_count() const;
  // The same count and the longest run of missing numbers.
  std::pair<uint64_t, uint64_t> down_loss_runs() const;
  // Adds one received packet number to `received_packet_numbers`.
  void RecordReceivedPacketNumber(QuicPacketNumber packet_number);

  uint64_t bytes_sent = 0;
  uint64_t packets_sent = 0;
  uint64_t stream_bytes_sent = 0;
  uint64_t packets_discarded = 0;
  uint64_t bytes_received = 0;
  uint64_t packets_received = 0;
  uint64_t packets_processed = 0;
  uint64_t stream_bytes_received = 0;
  uint64_t bytes_retransmitted = 0;
  uint64_t packets_retransmitted = 0;
  uint64_t bytes_spuriously_retransmitted = 0;
  uint64_t packets_spuriously_retransmitted = 0;
  uint64_t up_packets_lost = 0;
  IntervalSet<QuicPacketNumber> lost_packet_intervals;
  // Half-open intervals of packet numbers, the source for both loss methods.
  IntervalSet<QuicPacketNumber> received_packet_numbers;
  // Upper bound for the loss walk and divisor of the down loss rate. It has to advance together
  // with received_packet_numbers, or losses near the end are missed.
  uint64_t largest_received_packet_number = 0;
  uint64_t packets_dropped = 0;
  size_t crypto_retransmit_count = 0;
  size_t loss_timeout_count = 0;
  size_t tlp_count = 0;
  size_t rto_count = 0;
  // Zero until a value is stored, so a plain minimum taken against the initial value would stay at
  // zero.
  int64_t min_rtt_us = 0;
  int64_t max_rtt_us = 0;
  int64_t srtt_us = 0;
  uint64_t max_packet_size = 0;
  uint64_t max_received_packet_size = 0;
  QuicBandwidth estimated_bandwidth = QuicBandwidth::Zero();
  uint64_t packets_reordered = 0;
  uint64_t max_sequence_reordering = 0;
  int64_t max_time_reordering_us = 0;
  QuicTime connection_creation_time;
  uint64_t blocked_frames_received = 0;
  uint64_t blocked_frames_sent = 0;
  uint64_t data_block_bytes_sent = 0;
  uint64_t fec_block_bytes_sent = 0;
  uint64_t retransmitted_block_bytes = 0;
  // Subtracted from fec_block_bytes_sent to get the extra cost of FEC, and added to the data and
  // retransmitted bytes to estimate the traffic without it.
  uint64_t bytes_cancelled_by_fec = 0;
  uint32_t blocks_cancelled_by_fec = 0;
  uint32_t data_block_sent = 0;
  uint32_t fec_block_sent = 0;
  uint32_t retransmitted_data_blocks = 0;
  uint32_t P0_block_handled = 0;
  // This and the next two counters are the parts of the block loss rate: with 90, 4 and 6 it is 10
  // out of 100, and the FEC recovery rate is 4 out of 10.
  uint32_t acked_block_count = 0;
  uint32_t acked_fec_block_count = 0;
  uint32_t acked_retransmission_count = 0;
  uint64_t sent_predict_lost_count = 0;
  uint32_t delay_by_pacing_count = 0;
  uint32_t delay_by_flow_control_count = 0;
  QuicBandwidth required_bandwidth = QuicBandwidth::Zero();
  std::vector<ConnectionSample> recorded_rtt;
  // Dumped as first:second pairs, in the order they were appended.
  std::vector<std::pair<uint32_t, int64_t>> recorded_pending_delay;
  // This and the next field are durations and do not appear in the dump; samples carry the
  // like-named values as milliseconds.
  QuicTime::Delta smoothed_heading_block_time;
  QuicTime::Delta largest_heading_block_time;
};

std::ostream& operator<<(std::ostream& os, const QuicConnectionStats& s);

}  // namespace net

#endif  // QUIC_CORE_QUIC_CONNECTION_STATS_H_
