/*
 * Keeps per-connection counters and turns them into loss figures and a one-line text dump.
 * Received packet numbers gather in an interval set, and the loss methods find the holes in it on
 * demand, so no running loss counter has to be kept in step. The dump operator calls that loss
 * walk once, derives its rates from the raw counters and passes the recorded samples to the sample
 * operator, which prints a shorter form when nothing went wrong.
 */
#include "quic/core/quic_connection_stats.h"

#include <algorithm>
#include <iomanip>
#include <iterator>

namespace net {

// Leaves largest_received_packet_number untouched. Whoever records a packet must raise that field
// as well, because down_loss_runs takes it as the upper end of its walk.
void QuicConnectionStats::RecordReceivedPacketNumber(QuicPacketNumber packet_number) {
  // Intervals are half-open, so packet 7 is stored as [7, 8) and joins a neighbouring [5, 7) into
  // [5, 8). Adding a number twice changes nothing.
  received_packet_numbers.Add(packet_number, packet_number + 1);
}

// Walks the gaps between received intervals in ascending order. With 1, 2, 5 and 9 received and 9
// the largest, the intervals are [1,3), [5,6) and [9,10): the gap 3-4 adds 2, the tail 6-8 adds 3,
// and the result is {5, 3}. With nothing received the largest is 0 and the result is {0, 0}.
std::pair<uint64_t, uint64_t> QuicConnectionStats::down_loss_runs() const {
  uint64_t missing = 0;
  uint64_t longest = 0;
  QuicPacketNumber next_expected = 1;
  for (const auto& interval : received_packet_numbers) {
    // Stopping here leaves the gap in front of the largest packet to the check after the loop, so
    // it is counted once.
    if (interval.min() >= largest_received_packet_number) break;
    if (interval.min() > next_expected) {
      const uint64_t gap = interval.min() - next_expected;
      missing += gap;
      longest = std::max(longest, gap);
    }
    // The interval's max is one past its last number, which makes it the next number expected.
    next_expected = std::max<QuicPacketNumber>(next_expected, interval.max());
  }
  // If the last interval visited already contains the largest number, next_expected lies beyond it
  // and the unsigned subtraction is not reached.
  if (largest_received_packet_number > next_expected) {
    const uint64_t gap = largest_received_packet_number - next_expected;
    missing += gap;
    longest = std::max(longest, gap);
  }
  return {missing, longest};
}

uint64_t QuicConnectionStats::down_loss_packet_count() const { return down_loss_runs().first; }

// Prints colon-separated fields whose number depends on the sample: srtt alone, seven fields, or
// eleven when there was an RTO or head blocking. An srtt of 40 with an up loss rate of 0.25, a
// burst of 3 and one TLP gives 40:0.25:3:0.00:0:0:1.
std::ostream& operator<<(std::ostream& os, const ConnectionSample& s) {
  os << s.srtt_ms;
  if (s.up_loss_rate == 0 && s.down_loss_rate == 0 && s.crypto_retransmit_count == 0 &&
      s.tlp_count == 0 && s.rto_count == 0 && s.largest_heading_block_time_ms == 0) {
    return os;
  }
  // Fixed notation and precision are sticky on a stream, so both are put back for whatever the
  // caller prints next.
  const std::ios_base::fmtflags flags = os.flags();
  const std::streamsize precision = os.precision();
  os << std::fixed << std::setprecision(2) << ":" << s.up_loss_rate << ":" << s.up_max_loss_burst
     << ":" << s.down_loss_rate << ":" << s.down_max_loss_burst << ":" << s.crypto_retransmit_count
     << ":" << s.tlp_count;
  os.flags(flags);
  os.precision(precision);
  if (s.rto_count != 0 || s.largest_heading_block_time_ms != 0) {
    os << ":" << s.largest_heading_block_time_ms << ":" << s.smoothed_heading_block_time_ms << ":"
       << s.max_consecutive_rto_count << ":" << s.rto_count;
  }
  return os;
}

std::ostream& operator<<(std::ostream& os, const QuicConnectionStats& s) {
  // Kept in a local because each call walks the whole interval set and the value is printed twice,
  // as a count and as a rate.
  const uint64_t down_lost = s.down_loss_packet_count();
  // Held as double so that the block rates below divide in floating point rather than as integers.
  const double a = s.acked_block_count;
  const double f = s.acked_fec_block_count;
  const double r = s.acked_retransmission_count;
  // With 300 FEC bytes sent, 100 cancelled, 1000 data bytes and 50 retransmitted, the extra is
  // 200, the total without FEC is 1150 and the cost rate is about 0.17.
  const uint64_t fec_extra = s.fec_block_bytes_sent - s.bytes_cancelled_by_fec;
  const uint64_t if_no_fec =
      s.bytes_cancelled_by_fec + s.data_block_bytes_sent + s.retransmitted_block_bytes;
  // The 0.01 in the denominators keeps a fresh connection from dividing by zero and forces
  // floating-point division, at the price of a slight understatement: 5 lost of 100 sent prints as
  // 0.049995.
  os << "{ bytes_sent: " << s.bytes_sent << " packets_sent: " << s.packets_sent
     << " stream_bytes_sent: " << s.stream_bytes_sent
     << " packets_discarded: " << s.packets_discarded << " bytes_received: " << s.bytes_received
     << " packets_received: " << s.packets_received << " packets_processed: " << s.packets_processed
     << " stream_bytes_received: " << s.stream_bytes_received
     << " bytes_retransmitted: " << s.bytes_retransmitted
     << " packets_retransmitted: " << s.packets_retransmitted
     << " bytes_spuriously_retransmitted: " << s.bytes_spuriously_retransmitted
     << " packets_spuriously_retransmitted: " << s.packets_spuriously_retransmitted
     << " up_packets_lost: " << s.up_packets_lost << " down_packets_lost: " << down_lost
     << " down_lost_rate: " << down_lost / (s.largest_received_packet_number + 0.01)
     << " packets_dropped: " << s.packets_dropped
     << " crypto_retransmit_count: " << s.crypto_retransmit_count
     << " loss_timeout_count: " << s.loss_timeout_count << " tlp_count: " << s.tlp_count
     << " rto_count: " << s.rto_count << " min_rtt_us: " << s.min_rtt_us
     << " max_rtt_us: " << s.max_rtt_us << " srtt_us: " << s.srtt_us
     << " max_packet_size: " << s.max_packet_size
     << " max_received_packet_size: " << s.max_received_packet_size
     << " estimated_bandwidth: " << s.estimated_bandwidth.ToDebugValue()
     << " packets_reordered: " << s.packets_reordered
     << " max_sequence_reordering: " << s.max_sequence_reordering
     << " max_time_reordering_us: " << s.max_time_reordering_us << " connection_creation_time: "
     << (s.connection_creation_time - QuicTime::Zero()).ToMicroseconds()
     << " blocked_frames_received: " << s.blocked_frames_received
     << " blocked_frames_sent: " << s.blocked_frames_sent
     << " data_block_bytes_sent: " << s.data_block_bytes_sent
     << " retransmitted_block_bytes: " << s.retransmitted_block_bytes
     << " fec_block_bytes_sent: " << s.fec_block_bytes_sent
     << " bytes_cancelled_by_fec: " << s.bytes_cancelled_by_fec
     << " blocks_cancelled_by_fec: " << s.blocks_cancelled_by_fec
     << " addition_bytes: " << fec_extra << " data_block_sent: " << s.data_block_sent
     << " fec_block_sent: " << s.fec_block_sent
     << " retransmitted_data_blocks: " << s.retransmitted_data_blocks
     << " P0_block_handled: " << s.P0_block_handled << " acked_block_count: " << s.acked_block_count
     << " acked_fec_block_count: " << s.acked_fec_block_count
     << " acked_retransmission_count: " << s.acked_retransmission_count
     << " total_packets_sent: " << s.packets_sent
     << " sent_predict_lost_count: " << s.sent_predict_lost_count << " predict_packet_lost_rate: "
     << static_cast<float>(s.sent_predict_lost_count / (s.packets_sent + 0.01))
     << " real_packet_lost_rate: "
     << static_cast<float>(s.up_packets_lost / (s.packets_sent + 0.01))
     << " block_lost_rate: " << (r + f) / (r + f + a + 0.01)
     << " fec_efficiency_rate(in count): " << static_cast<float>(f / (s.fec_block_sent + 0.01))
     << " fec_recovery_rate(in count): " << f / (f + r + 0.01)
     << " fec_estimated_bandwidth_cost_rate: " << fec_extra / (if_no_fec + 0.01)
     << " fec_extra_bytes: " << fec_extra << " if_no_fec_total_bytes: " << if_no_fec
     << " delay_by_pacing_count: " << s.delay_by_pacing_count
     << " delay_by_flow_control_count: " << s.delay_by_flow_control_count
     << " required_bandwidth: " << s.required_bandwidth.ToDebugValue() << " recorded_rtt: [";
  for (const ConnectionSample& sample : s.recorded_rtt) os << sample << " ";
  os << "] recorded_pending_delay: [";
  for (const auto& entry : s.recorded_pending_delay) {
    os << entry.first << ":" << entry.second << " ";
  }
  return os << "] }";
}

}  // namespace net
