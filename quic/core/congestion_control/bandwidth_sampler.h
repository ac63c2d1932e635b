// Delivery-rate samples from sent and acknowledged packets.
#ifndef QUIC_CORE_CONGESTION_CONTROL_BANDWIDTH_SAMPLER_H_
#define QUIC_CORE_CONGESTION_CONTROL_BANDWIDTH_SAMPLER_H_

#include "quic/base/linked_hash_map.h"
#include "quic/core/congestion_control/packet_number_indexed_queue.h"
#include "quic/core/congestion_control/quic_bandwidth.h"
#include "quic/core/congestion_control/send_algorithm_interface.h"
#include "quic/core/quic_time.h"
#include "quic/core/quic_types.h"

namespace net {

// Result of one acknowledgement. When no rate could be computed the bandwidth stays zero, which
// callers must expect.
struct BandwidthSample {
  QuicBandwidth bandwidth = QuicBandwidth::Zero();
  QuicTime::Delta rtt;
  bool is_app_limited = false;
};

// Call OnPacketSent in sending order, with bytes_in_flight as it was before that packet, since
// zero marks a start from idle. A tracked packet is then settled by an acknowledgement or a loss,
// and RemoveObsoletePackets keeps leftovers from piling up.
class BandwidthSampler {
 public:
  BandwidthSampler();
  BandwidthSampler(const BandwidthSampler&) = delete;
  BandwidthSampler& operator=(const BandwidthSampler&) = delete;

  void OnPacketSent(QuicTime sent_time, QuicPacketNumber packet_number, QuicByteCount bytes,
                    QuicByteCount bytes_in_flight, HasRetransmittableData has_retransmittable_data);
  BandwidthSample OnPacketAcknowledged(QuicTime ack_time, QuicPacketNumber packet_number);
  void OnPacketLost(QuicPacketNumber packet_number);
  void OnAppLimited();
  void RemoveObsoletePackets(QuicPacketNumber least_unacked);

  QuicByteCount total_bytes_acked() const { return total_bytes_acked_; }
  bool is_app_limited() const { return is_app_limited_; }
  QuicPacketNumber end_of_app_limited_phase() const { return end_of_app_limited_phase_; }
  size_t tracked_packet_count() const;

  // Sampler state frozen when a packet is sent: the send rate comes from these fields alone, the
  // ack rate also from the totals at acknowledgement time.
  struct ConnectionStateOnSentPacket {
    ConnectionStateOnSentPacket() = default;
    ConnectionStateOnSentPacket(QuicTime sent_time, QuicByteCount size,
                                const BandwidthSampler& sampler);
    QuicTime sent_time;
    QuicByteCount size = 0;
    QuicByteCount total_bytes_sent = 0;
    QuicByteCount total_bytes_sent_at_last_acked_packet = 0;
    // Uninitialized if no reference point existed at sending, in which case the packet yields no
    // sample.
    QuicTime last_acked_packet_sent_time;
    QuicTime last_acked_packet_ack_time;
    QuicByteCount total_bytes_acked_at_the_last_acked_packet = 0;
    bool is_app_limited = false;
  };

 private:
  BandwidthSample OnPacketAcknowledgedInner(QuicTime ack_time, QuicPacketNumber packet_number,
                                            const ConnectionStateOnSentPacket& sent_packet);

  // Counts only packets with retransmittable data, and is not reduced by losses.
  QuicByteCount total_bytes_sent_;
  QuicByteCount total_bytes_acked_;
  // This and the two times below form the reference point for new packets; they change together,
  // on an acknowledgement or on a send from idle.
  QuicByteCount total_bytes_sent_at_last_acked_packet_;
  QuicTime last_acked_packet_sent_time_;
  QuicTime last_acked_packet_ack_time_;
  QuicPacketNumber last_sent_packet_;
  bool is_app_limited_;
  QuicPacketNumber end_of_app_limited_phase_;
  linked_hash_map<QuicPacketNumber, ConnectionStateOnSentPacket> connection_state_map_;
  PacketNumberIndexedQueue<ConnectionStateOnSentPacket> connection_state_queue_;
  // Constant, because switching containers midway would strand the packets already stored.
  const bool use_indexed_queue_;
};

}  // namespace net

#endif  // QUIC_CORE_CONGESTION_CONTROL_BANDWIDTH_SAMPLER_H_
